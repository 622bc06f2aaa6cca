// A missing or broken track: no stream, so scene 0 lasts until Space or
// Escape; a track cut short plays until it ends, and the scene playing then
// lasts until Space.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "show/schedule.h"
#include "support/resource_faults.h"
#include "support/test_support.h"

namespace {

struct TrackFault {
    const char* label;
    Fault fault;
};

void PrintTo(const TrackFault& f, std::ostream* out)
{
    *out << f.label << " (" << FaultName(f.fault) << ")";
}

const TrackFault kTrackFaults[] = {
    {"Missing", Fault::Missing},
    {"Empty", Fault::Empty},
    {"GarbledHeader", Fault::GarbledHeader},
    {"APicture", Fault::WrongKind},
};

class BrokenTrack : public ::testing::TestWithParam<TrackFault> {};

bool QuitRequested()
{
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event))
        quit = quit || event.type == SDL_QUIT;
    return quit;
}

// No stream: the clock never reaches scene 0's end, so scene 0 lasts until
// Space, which still races through every scene; Escape still quits.
TEST_P(BrokenTrack, GivesStreamZeroAndSceneZeroLastsUntilSpaceOrEscape)
{
    FaultyResources table;
    table.Break(kTrackEntry, GetParam().fault);
    StderrCapture err;
    ShowRig rig;
    EXPECT_EQ(rig.show.stream, 0u);
    for (double T = 0; T <= 300; T += 5) {
        ASSERT_TRUE(rig.Frame(T, 5000));
        EXPECT_EQ(rig.show.scene, 0) << "at T = " << T;
        EXPECT_LT(rig.show.musicTime, SceneEndSeconds(0));
    }
    rig.keys[SDLK_ESCAPE] = 1;
    QuitRequested();
    EXPECT_TRUE(rig.Frame(300));
    EXPECT_TRUE(QuitRequested()) << "Escape pushes a quit event";
    rig.keys[SDLK_ESCAPE] = 0;
    rig.keys[SDLK_SPACE] = 1;
    int updates = 0;
    while (rig.Frame(300) && updates < 100)
        ++updates;
    EXPECT_EQ(updates, kSceneCount - 1) << "Space takes one scene per update to the end";
    EXPECT_EQ(err.Text(), "") << "a broken track is not reported";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BrokenTrack, ::testing::ValuesIn(kTrackFaults),
                         [](const ::testing::TestParamInfo<TrackFault>& info) { return std::string(info.param.label); });

// A track cut short still plays; where it ends the audio library frees it,
// and the show ends there as it does at the end of the whole track.
TEST(BrokenTrack, CutShortTheShowEndsWhereTheTrackEnds)
{
    FaultyResources table;
    table.Break(kTrackEntry, Fault::Truncated);
    ShowRig rig;
    ASSERT_NE(rig.show.stream, 0u) << "half a track is still a track";
    double endedAt = -1;
    for (double T = 0; T <= 300; T += 0.5) {
        if (!rig.Frame(T, 500)) {
            endedAt = T;
            break;
        }
        ASSERT_GE(rig.show.musicTime, 0) << "a position at T = " << T;
    }
    ASSERT_GT(endedAt, 0) << "the cut track ended the show";
    EXPECT_LT(endedAt, 200) << "where the cut track ends, not on the schedule";
    EXPECT_EQ(rig.show.scene, kSceneCount);
}

}  // namespace
