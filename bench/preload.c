/* Loaded into the show (LD_PRELOAD) by the whole-process measurements:
 *   VORNAK_BENCH_STOP=video   ends the process right after SDL_SetVideoMode
 *   VORNAK_BENCH_STOP=frame   ends it right after the first SDL_Flip
 *   VORNAK_BENCH_FLIPS=FILE   writes the number of flips to FILE at exit
 * Every call is passed on to SDL unchanged. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef SDL_Surface* (*SetVideoModeFn)(int, int, int, Uint32);
typedef int (*FlipFn)(SDL_Surface*);

static unsigned long flips;

static int StopAt(const char* point)
{
    const char* stop = getenv("VORNAK_BENCH_STOP");
    return stop != NULL && strcmp(stop, point) == 0;
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    SetVideoModeFn real = (SetVideoModeFn)dlsym(RTLD_NEXT, "SDL_SetVideoMode");
    SDL_Surface* screen = real(width, height, bpp, flags);
    if (StopAt("video"))
        _exit(0);
    return screen;
}

int SDL_Flip(SDL_Surface* screen)
{
    static FlipFn real;
    if (real == NULL)
        real = (FlipFn)dlsym(RTLD_NEXT, "SDL_Flip");
    int result = real(screen);
    ++flips;
    if (StopAt("frame"))
        _exit(0);
    return result;
}

__attribute__((destructor)) static void WriteFlips(void)
{
    const char* path = getenv("VORNAK_BENCH_FLIPS");
    if (path == NULL)
        return;
    FILE* out = fopen(path, "w");
    if (out == NULL)
        return;
    fprintf(out, "%lu\n", flips);
    fclose(out);
}
