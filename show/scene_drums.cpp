#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

void LoadDrumsScene(Show&)
{
}

void DrawDrumsScene(Show&, SDL_Surface*, double, double)
{
}
