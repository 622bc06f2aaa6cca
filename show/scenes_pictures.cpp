/*
 * Gives the picture, piano and bed scenes empty bodies: loading fills no slot and drawing leaves
 * the screen untouched.
 */
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

void LoadPictureScene(Show&)
{
}

void DrawPictureScene(Show&, SDL_Surface*, double, double)
{
}

void LoadPianoScene(Show&)
{
}

void DrawPianoScene(Show&, SDL_Surface*, double, double)
{
}

void LoadBedScene(Show&)
{
}

void DrawBedScene(Show&, SDL_Surface*, double, double)
{
}
