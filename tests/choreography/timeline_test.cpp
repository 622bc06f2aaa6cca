// The show's timeline holds the numbers of the scenes' tables, typed in here
// entry by entry, and the track's score reads the very same tables from it.
// Needs Linux: the score's reader runs in Python; the tables are the same on every platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "show/schedule.h"
#include "show/timeline.h"

namespace {

struct Window {
    float start, end;  // seconds of scene time
    bool operator==(const Window&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Window& w)
{
    return out << "[" << w.start << ", " << w.end << ")";
}

std::vector<Window> Windows(std::span<const TimeWindow> table)
{
    std::vector<Window> out;
    for (const TimeWindow& w : table)
        out.push_back({w.start, w.end});
    return out;
}

TEST(Timeline, OpeningBeatsAreTheTwentyThreeOfTheTrack)
{
    const std::vector<float> beats = {0.65f,  1.94f,  3.23f,  4.52f,  5.82f,  7.11f,  8.40f,  9.70f,
                                      10.99f, 12.28f, 13.57f, 14.87f, 16.16f, 17.45f, 18.75f, 20.04f,
                                      21.33f, 22.62f, 23.92f, 25.21f, 26.50f, 27.80f, 29.09f};
    EXPECT_EQ(std::vector<float>(std::begin(BeatTimes), std::end(BeatTimes)), beats);
    EXPECT_EQ(kBeatShakeSeconds, 0.15f);
    EXPECT_EQ(kOpeningScene, 0);
}

TEST(Timeline, EyesSceneWindowsEachLastOnePointTwoNineSeconds)
{
    const struct {
        const char* what;
        TimeWindow held;
        Window expected;
    } windows[] = {
        {"cheese fades in", kCheeseFadesIn, {9.37f, 10.66f}},
        {"cheese fades out", kCheeseFadesOut, {11.64f, 12.93f}},
        {"cheese fades in again", kCheeseFadesInAgain, {14.54f, 15.83f}},
        {"mouse leaps right", kMouseLeapsRight, {10.34f, 11.63f}},
        {"mouse leaps left", kMouseLeapsLeft, {15.51f, 16.80f}},
        {"pupils swing", kPupilsSwing, {13.25f, 14.54f}},
    };
    for (const auto& w : windows)
        EXPECT_EQ((Window{w.held.start, w.held.end}), w.expected) << w.what;
    EXPECT_EQ(kCheeseFadesInAgainOrigin, 14.54) << "double precision";
    EXPECT_EQ(kEyesScene, 5);
    EXPECT_EQ(SceneStartSeconds(kEyesScene), 82);
}

TEST(Timeline, DrumHitsAreTheKitsTablesEntryByEntry)
{
    const std::vector<Window> cymbal = {{0.00f, 0.15f}, {1.29f, 1.44f}, {2.26f, 2.41f}, {2.59f, 2.74f},
                                        {3.88f, 4.03f}, {4.85f, 5.00f}, {5.17f, 5.32f}, {6.46f, 6.61f},
                                        {7.43f, 7.58f}, {7.76f, 7.91f}, {8.89f, 9.04f}, {9.21f, 9.36f}};
    const std::vector<Window> smallDrum = {{9.37f, 9.52f}};
    // The last four continue the beat grid of the first four.
    const std::vector<Window> middleDrum = {{0.65f, 0.80f}, {1.94f, 2.09f}, {3.23f, 3.38f},
                                            {4.52f, 4.67f}, {5.01f, 5.16f}, {5.82f, 5.97f},
                                            {7.11f, 7.26f}, {8.40f, 8.55f}, {9.70f, 9.85f}};
    const std::vector<Window> largeDrum = {{0.00f, 0.15f}, {0.32f, 0.47f}, {1.29f, 1.44f}, {1.78f, 1.93f},
                                           {2.59f, 2.74f}, {2.91f, 3.06f}, {3.88f, 4.03f}, {4.36f, 4.51f},
                                           {5.17f, 5.32f}, {5.49f, 5.64f}, {6.46f, 6.61f}, {6.95f, 7.10f},
                                           {7.76f, 7.91f}, {8.08f, 8.23f}, {9.05f, 9.20f}, {9.37f, 9.52f},
                                           {9.70f, 9.85f}};
    EXPECT_EQ(Windows(CymbalHits), cymbal);
    EXPECT_EQ(Windows(SmallDrumHits), smallDrum);
    EXPECT_EQ(Windows(MiddleDrumHits), middleDrum);
    EXPECT_EQ(Windows(LargeDrumHits), largeDrum);
    EXPECT_EQ(kDrumsScene, 8);
    EXPECT_EQ(SceneStartSeconds(kDrumsScene), 155);
}

TEST(Timeline, MelodyIsThePianosTableStepByStep)
{
    const struct {
        float start;
        int first, second;
        bool blackKey;
    } melody[] = {
        {0.00f, 3, -1, false},  {0.32f, -1, -1, true},  {0.97f, 5, -1, false}, {2.59f, 7, -1, false},
        {3.56f, 13, -1, false}, {4.20f, 7, -1, false},  {4.52f, 9, -1, false}, {5.82f, 12, -1, false},
        {6.46f, 1, -1, false},  {7.11f, 7, -1, false},  {7.43f, 8, 9, false},  {8.08f, 10, -1, false},
        {8.73f, 9, -1, false},  {9.37f, 5, -1, false},  {9.70f, 7, -1, false},
    };
    ASSERT_EQ(std::size(Melody), std::size(melody));
    for (size_t i = 0; i < std::size(melody); ++i) {
        EXPECT_EQ(Melody[i].start, melody[i].start) << "step " << i;
        EXPECT_EQ(Melody[i].first, melody[i].first) << "step " << i;
        EXPECT_EQ(Melody[i].second, melody[i].second) << "step " << i;
        EXPECT_EQ(Melody[i].blackKey, melody[i].blackKey) << "step " << i;
    }
    EXPECT_EQ(kNoKey, -1);
    EXPECT_EQ(kPianoScene, 10);
    EXPECT_EQ(SceneStartSeconds(kPianoScene), 186);
    EXPECT_EQ(SceneEndSeconds(kPianoScene), 196);
}

// The tables as the score's reader prints them: one entry a line, every time
// as the single-precision number the program holds.
std::string Number(double value)
{
    char text[32];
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
    for (size_t i = 0; i < std::min(read.size(), held.size()); ++i)
        EXPECT_EQ(read[i], held[i]) << "line " << i + 1;
}

}  // namespace
