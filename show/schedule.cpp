#include "show/schedule.h"

// Every scene ends on a whole second but the last, which ends with the track
// (11 613 735 samples at 44.1 kHz).
const ScheduledScene Schedule[kSceneCount] = {
    {"logo", 31, LoadOpeningScene, DrawOpeningScene},
    {"head", 41, LoadHeadScene, DrawHeadScene},
    {"village", 62, LoadVillageScene, DrawVillageScene},
    {"solar system", 72, LoadSolarSystemScene, DrawSolarSystemScene},
    {"room", 82, LoadRoomScene, DrawRoomScene},
    {"eyes", 124, LoadEyesScene, DrawEyesScene},
    {"well", 134, LoadWellScene, DrawWellScene},
    {"boat", 155, LoadBoatScene, DrawBoatScene},
    {"drums", 165, LoadDrumsScene, DrawDrumsScene},
    {"picture", 186, LoadPictureScene, DrawPictureScene},
    {"piano", 196, LoadPianoScene, DrawPianoScene},
    {"bed", 227, LoadBedScene, DrawBedScene},
    {"credits", 238, LoadCreditsScene, DrawCreditsScene},
    {"second credits", 258, LoadSecondCreditsScene, DrawSecondCreditsScene},
    {"end", 263.35, nullptr, nullptr},  // the display keeps the second credits page
};

double SceneStartSeconds(int scene)
{
    return scene == 0 ? 0.0 : Schedule[scene - 1].endSeconds;
}

double SceneEndSeconds(int scene)
{
    return Schedule[scene].endSeconds;
}

double ShowEndSeconds()
{
    return Schedule[kSceneCount - 1].endSeconds;
}
