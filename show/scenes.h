// Every scene's two halves: what it loads into the show's slots when it
// starts, and how it draws a frame. T is the music time and t the scene time,
// both in seconds. The schedule (schedule.h) puts them in order.
#pragma once

#include <SDL.h>

class Show;

using LoadSceneFn = void (*)(Show& show);
using DrawSceneFn = void (*)(Show& show, SDL_Surface* screen, double T, double t);

// Opening: logo, spiralling creature, loading caption; the head pulsing with the music.
void LoadOpeningScene(Show& show);
void DrawOpeningScene(Show& show, SDL_Surface* screen, double T, double t);
void LoadHeadScene(Show& show);
void DrawHeadScene(Show& show, SDL_Surface* screen, double T, double t);

// Village, solar system, room.
void LoadVillageScene(Show& show);
void DrawVillageScene(Show& show, SDL_Surface* screen, double T, double t);
void LoadSolarSystemScene(Show& show);
void DrawSolarSystemScene(Show& show, SDL_Surface* screen, double T, double t);
void LoadRoomScene(Show& show);
void DrawRoomScene(Show& show, SDL_Surface* screen, double T, double t);

// Cheese, leaping mouse, watching eyes.
void LoadEyesScene(Show& show);
void DrawEyesScene(Show& show, SDL_Surface* screen, double T, double t);

// Well and donkey; boat on the waves.
void LoadWellScene(Show& show);
void DrawWellScene(Show& show, SDL_Surface* screen, double T, double t);
void LoadBoatScene(Show& show);
void DrawBoatScene(Show& show, SDL_Surface* screen, double T, double t);

// Drum kit.
void LoadDrumsScene(Show& show);
void DrawDrumsScene(Show& show, SDL_Surface* screen, double T, double t);

// Picture, piano, bed.
void LoadPictureScene(Show& show);
void DrawPictureScene(Show& show, SDL_Surface* screen, double T, double t);
void LoadPianoScene(Show& show);
void DrawPianoScene(Show& show, SDL_Surface* screen, double T, double t);
void LoadBedScene(Show& show);
void DrawBedScene(Show& show, SDL_Surface* screen, double T, double t);

// Credits pages; the end draws nothing.
void LoadCreditsScene(Show& show);
void DrawCreditsScene(Show& show, SDL_Surface* screen, double T, double t);
void LoadSecondCreditsScene(Show& show);
void DrawSecondCreditsScene(Show& show, SDL_Surface* screen, double T, double t);
