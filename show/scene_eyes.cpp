#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

void LoadEyesScene(Show&)
{
}

void DrawEyesScene(Show&, SDL_Surface*, double, double)
{
}
