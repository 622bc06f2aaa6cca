// The show's timeline: what its tables must satisfy for the scenes that draw
// from them (order, lengths, windows inside their scenes), and the track's
// score reading the very same tables from it.
// Needs Linux: the score's reader runs in Python; the tables are the same on every platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "show/schedule.h"
#include "show/timeline.h"

namespace {

// Checks the show's timing tables against the scene bounds from the schedule, then against what a
// Python script reads. The table tests hand spans of windows to two shared helpers, one for order
// and bounds and one for length. The last test renders the C++ tables as text with ProgramsTables,
// runs the script with ScoresReading and compares the two line by line, so wording and order must
// agree on both sides. Only the length check allows the tolerance below.
constexpr double kEdge = 1e-5;   // seconds: a single-precision time's rounding, and more

// Every window of a table: a positive length, inside the scene's own time,
// and after the one before it ends (none overlaps the next).
void ExpectWindowsRiseInsideTheScene(std::span<const TimeWindow> table, int scene, const char* what)
{
    const double sceneLength = SceneEndSeconds(scene) - SceneStartSeconds(scene);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_LT(table[i].start, table[i].end) << what << " " << i;
        EXPECT_GE(table[i].start, 0.0f) << what << " " << i;
        EXPECT_LE(table[i].end, sceneLength) << what << " " << i << " ends after its scene";
        if (i > 0) {
            // Touching windows pass, since an end may equal the next start. With every length
            // positive, comparing neighbours is enough to rule out an overlap anywhere in the
            // table.
            EXPECT_LE(table[i - 1].end, table[i].start) << what << " " << i << " overlaps the one before";
        }
    }
}

void ExpectEachLasts(std::span<const TimeWindow> table, double seconds, const char* what)
{
    // Start and end are each rounded to single precision. Between 64 and 128 s neighbouring floats
    // lie about 0.0000076 apart, so a length can be out by that much, still under kEdge.
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_NEAR(table[i].end - table[i].start, seconds, kEdge) << what << " " << i;
}

TEST(Timeline, OpeningBeatsRiseAndEachJoltEndsBeforeTheNextBeatAndTheScene)
{
    for (size_t i = 0; i < std::size(BeatTimes); ++i) {
        EXPECT_GE(BeatTimes[i], 0.0f);
        const float joltEnds = BeatTimes[i] + kBeatShakeSeconds;
        // The last beat has no successor, so its limit is the scene's end as the schedule gives
        // it. No start is subtracted, so this relies on the opening scene starting at zero.
        const double next = i + 1 < std::size(BeatTimes) ? BeatTimes[i + 1] : SceneEndSeconds(kOpeningScene);
        EXPECT_LT(joltEnds, next) << "beat " << i << "'s jolt runs into the next beat or out of the scene";
    }
}

TEST(Timeline, EyesSceneWindowsEachLastOnePointTwoNineSecondsInTheCheesesOrder)
{
    const TimeWindow cheese[] = {kCheeseFadesIn, kCheeseFadesOut, kCheeseFadesInAgain};
    const TimeWindow all[] = {kCheeseFadesIn, kCheeseFadesOut, kCheeseFadesInAgain, kMouseLeapsRight,
                              kMouseLeapsLeft, kPupilsSwing};
    ExpectWindowsRiseInsideTheScene(cheese, kEyesScene, "cheese fade");
    ExpectEachLasts(all, 1.29, "eyes scene window");
    // Mouse and pupil windows may overlap the cheese's, so each goes in alone: a span of one gets
    // the length and bounds checks but no neighbour check.
    for (const TimeWindow& w : all)
        ExpectWindowsRiseInsideTheScene(std::span<const TimeWindow>(&w, 1), kEyesScene, "eyes scene window");
    EXPECT_EQ(static_cast<float>(kCheeseFadesInAgainOrigin), kCheeseFadesInAgain.start)
        << "the second fade is measured from its own window's start";
}

TEST(Timeline, EachInstrumentsHitsLastFifteenHundredthsInOrderInsideTheDrumScene)
{
    const struct {
        const char* name;
        std::span<const TimeWindow> hits;
    } kit[] = {{"cymbal", CymbalHits}, {"small drum", SmallDrumHits}, {"middle drum", MiddleDrumHits},
               {"large drum", LargeDrumHits}};
    for (const auto& instrument : kit) {
        // Both helpers pass an empty table without checking anything, so emptiness has to be
        // caught here.
        EXPECT_FALSE(instrument.hits.empty()) << instrument.name;
        ExpectWindowsRiseInsideTheScene(instrument.hits, kDrumsScene, instrument.name);
        ExpectEachLasts(instrument.hits, 0.15, instrument.name);
    }
}

// The middle drum's first four hits fall on the track's beats and its last
// four continue that grid: the opening's beat times, in the drum scene's time.
TEST(Timeline, TheMiddleDrumPlaysOnTheOpeningsBeatGrid)
{
    const size_t n = std::size(MiddleDrumHits);
    // Stops the test before n - 4 can wrap below zero, and keeps the two groups of four apart.
    // With n = 10, hits 6 to 9 are held against beats 4 to 7.
    ASSERT_GE(n, 8u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(MiddleDrumHits[i].start, BeatTimes[i]) << "hit " << i;
        EXPECT_EQ(MiddleDrumHits[n - 4 + i].start, BeatTimes[4 + i]) << "hit " << n - 4 + i;
    }
}

TEST(Timeline, MelodyStepsRiseFromZeroInsideThePianoSceneEachLightingItsKeys)
{
    constexpr int kWhiteKeys = 14;
    const double sceneLength = SceneEndSeconds(kPianoScene) - SceneStartSeconds(kPianoScene);
    ASSERT_GT(std::size(Melody), 0u);
    EXPECT_EQ(Melody[0].start, 0.0f) << "the first key lights as the scene starts";
    for (size_t i = 0; i < std::size(Melody); ++i) {
        const MelodyStep& step = Melody[i];
        EXPECT_LT(step.start, sceneLength) << "step " << i;
        if (i > 0) {
            EXPECT_GT(step.start, Melody[i - 1].start) << "step " << i;
        }
        for (int key : {step.first, step.second})
            EXPECT_TRUE(key == kNoKey || (key >= 0 && key < kWhiteKeys)) << "step " << i << " key " << key;
        // Passes when having no white key equals having the black key. Key 3 alone gives false
        // against true, which differ; key 3 with the black key gives false twice and fails, and no
        // key at all gives true twice and fails.
        EXPECT_NE(step.first == kNoKey && step.second == kNoKey, !step.blackKey)
            << "step " << i << ": white keys or the black key, never both or neither";
        EXPECT_TRUE(step.first != kNoKey || step.second == kNoKey) << "step " << i << ": the first key first";
    }
}

// The tables as the score's reader prints them: one entry a line, every time
// as the single-precision number the program holds.
std::string Number(double value)
{
    char text[32];
    // Nine significant digits tell any two floats apart, so equal text means equal floats: 1.29
    // held as a float prints as 1.28999996.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::vector<std::string> ProgramsTables()
{
    std::vector<std::string> lines;
    const struct {
        const char* name;
        int scene;
    } scenes[] = {{"kOpeningScene", kOpeningScene}, {"kEyesScene", kEyesScene}, {"kDrumsScene", kDrumsScene},
                  {"kPianoScene", kPianoScene}};
    for (const auto& s : scenes)
        lines.push_back(std::string("scene ") + s.name + " " + Number(SceneStartSeconds(s.scene)) + " " +
                        Number(SceneEndSeconds(s.scene)));
    for (float beat : BeatTimes)
        lines.push_back("beat " + Number(beat));
    const struct {
        const char* name;
        TimeWindow window;
    } windows[] = {{"kCheeseFadesIn", kCheeseFadesIn},         {"kCheeseFadesOut", kCheeseFadesOut},
                   {"kCheeseFadesInAgain", kCheeseFadesInAgain}, {"kMouseLeapsRight", kMouseLeapsRight},
                   {"kMouseLeapsLeft", kMouseLeapsLeft},       {"kPupilsSwing", kPupilsSwing}};
    for (const auto& w : windows)
        lines.push_back(std::string("window ") + w.name + " " + Number(w.window.start) + " " + Number(w.window.end));
    const struct {
        const char* name;
        std::span<const TimeWindow> hits;
    } kit[] = {{"CymbalHits", CymbalHits}, {"SmallDrumHits", SmallDrumHits}, {"MiddleDrumHits", MiddleDrumHits},
               {"LargeDrumHits", LargeDrumHits}};
    for (const auto& instrument : kit) {
        for (const TimeWindow& hit : instrument.hits)
            lines.push_back(std::string("hit ") + instrument.name + " " + Number(hit.start) + " " + Number(hit.end));
    }
    for (const MelodyStep& step : Melody) {
        // Keys 3 and 5 at time 0 give "step 0 3 5 -"; the black key alone at 1.5 gives "step 1.5 -
        // black". A dash marks what is absent.
        std::string keys;
        for (int key : {step.first, step.second}) {
            if (key != kNoKey)
                keys += (keys.empty() ? "" : " ") + std::to_string(key);
        }
        lines.push_back("step " + Number(step.start) + " " + (keys.empty() ? "-" : keys) + " " +
                        (step.blackKey ? "black" : "-"));
    }
    return lines;
}

std::vector<std::string> ScoresReading()
{
    const std::string command = "/usr/bin/python3 " VORNAK_SOURCE_DIR "/resources/music/timeline.py";
    std::vector<std::string> lines;
    // popen starts a shell, so a missing script still gives a stream and shows up as a non-zero
    // status from pclose. A null return leaves the list empty, which the caller's size check
    // reports.
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr)
        return lines;
    char line[256];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        lines.push_back(text);
    }
    EXPECT_EQ(pclose(out), 0) << command;
    return lines;
}

TEST(Timeline, TheScoresReaderReadsTheProgramsOwnTables)
{
    const std::vector<std::string> read = ScoresReading();
    const std::vector<std::string> held = ProgramsTables();
    EXPECT_EQ(read.size(), held.size());
    // Runs to the shorter length so that differing lines are still shown when the counts disagree,
    // without reading past either list.
    for (size_t i = 0; i < std::min(read.size(), held.size()); ++i)
        EXPECT_EQ(read[i], held[i]) << "line " << i + 1;
}

}  // namespace
