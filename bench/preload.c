/* Loaded into the show (LD_PRELOAD) by the whole-process measurements:
 *   VORNAK_BENCH_STOP=video   ends the process right after SDL_SetVideoMode
 *   VORNAK_BENCH_STOP=frame   ends it right after the first SDL_Flip
 *   VORNAK_BENCH_TIMES=FILE   writes to FILE, when the first SDL_Flip returns,
 *                             the milliseconds from the return of
 *                             SDL_SetVideoMode to the call of that flip (the
 *                             first frame drawn) and to its return (the first
 *                             frame on the display), measured in the process
 *   VORNAK_BENCH_FLIPS=FILE   writes to FILE at exit the number of flips, the
 *                             seconds from the first flip's return to the
 *                             last one's, and the median and largest time in
 *                             milliseconds from a flip's return to the next
 *                             flip's call: the program's own work per frame
 * Every call is passed on to SDL unchanged. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef SDL_Surface* (*SetVideoModeFn)(int, int, int, Uint32);
typedef int (*FlipFn)(SDL_Surface*);

static unsigned long flips;
static double videoModeSet; /* seconds, monotonic clock */
static double firstFlipDone, lastFlipDone;
#define MAX_GAPS 65536
static float gaps[MAX_GAPS]; /* ms from a flip's return to the next flip's call */
static unsigned long gapCount;

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int StopAt(const char* point)
{
    const char* stop = getenv("VORNAK_BENCH_STOP");
    return stop != NULL && strcmp(stop, point) == 0;
}

static void WriteTimes(double drawn, double shown)
{
    const char* path = getenv("VORNAK_BENCH_TIMES");
    if (path == NULL || videoModeSet == 0)
        return;
    FILE* out = fopen(path, "w");
    if (out == NULL)
        return;
    fprintf(out, "%.3f %.3f\n", (drawn - videoModeSet) * 1000, (shown - videoModeSet) * 1000);
    fclose(out);
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    SetVideoModeFn real = (SetVideoModeFn)dlsym(RTLD_NEXT, "SDL_SetVideoMode");
    SDL_Surface* screen = real(width, height, bpp, flags);
    videoModeSet = Now();
    if (StopAt("video"))
        _exit(0);
    return screen;
}

int SDL_Flip(SDL_Surface* screen)
{
    static FlipFn real;
    if (real == NULL)
        real = (FlipFn)dlsym(RTLD_NEXT, "SDL_Flip");
    double called = Now();
    if (flips > 0 && gapCount < MAX_GAPS)
        gaps[gapCount++] = (float)((called - lastFlipDone) * 1000);
    int result = real(screen);
    lastFlipDone = Now();
    if (++flips == 1) {
        firstFlipDone = lastFlipDone;
        WriteTimes(called, lastFlipDone);
        if (StopAt("frame"))
            _exit(0);
    }
    return result;
}

static int CompareFloats(const void* a, const void* b)
{
    float x = *(const float*)a, y = *(const float*)b;
    return (x > y) - (x < y);
}

__attribute__((destructor)) static void WriteFlips(void)
{
    const char* path = getenv("VORNAK_BENCH_FLIPS");
    if (path == NULL)
        return;
    FILE* out = fopen(path, "w");
    if (out == NULL)
        return;
    qsort(gaps, gapCount, sizeof gaps[0], CompareFloats);
    float median = gapCount > 0 ? gaps[gapCount / 2] : 0;
    float largest = gapCount > 0 ? gaps[gapCount - 1] : 0;
    fprintf(out, "%lu %.6f %.3f %.3f\n", flips, lastFlipDone - firstFlipDone, median, largest);
    fclose(out);
}
