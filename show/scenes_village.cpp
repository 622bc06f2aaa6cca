/*
 * Gives the village, solar system and room scenes empty bodies: loading fills no slot and drawing
 * leaves the screen untouched.
 */
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

void LoadVillageScene(Show&)
{
}

void DrawVillageScene(Show&, SDL_Surface*, double, double)
{
}

void LoadSolarSystemScene(Show&)
{
}

void DrawSolarSystemScene(Show&, SDL_Surface*, double, double)
{
}

void LoadRoomScene(Show&)
{
}

void DrawRoomScene(Show&, SDL_Surface*, double, double)
{
}
