/*
 * Gives the opening and head scenes empty bodies: no slot is filled, nothing drawn.
 */
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

void LoadOpeningScene(Show&)
{
}

void DrawOpeningScene(Show&, SDL_Surface*, double, double)
{
}

void LoadHeadScene(Show&)
{
}

void DrawHeadScene(Show&, SDL_Surface*, double, double)
{
}
