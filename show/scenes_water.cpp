/*
 * The well and boat scenes' loaders fill no slots; their drawers leave the surface untouched.
 */
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

void LoadWellScene(Show&)
{
}

void DrawWellScene(Show&, SDL_Surface*, double, double)
{
}

void LoadBoatScene(Show&)
{
}

void DrawBoatScene(Show&, SDL_Surface*, double, double)
{
}
