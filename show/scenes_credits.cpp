#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

void LoadCreditsScene(Show&)
{
}

void DrawCreditsScene(Show&, SDL_Surface*, double, double)
{
}

void LoadSecondCreditsScene(Show&)
{
}

void DrawSecondCreditsScene(Show&, SDL_Surface*, double, double)
{
}
