#include "sync/choreography.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

namespace {

constexpr float kBeatTimes[] = {
    0.65f, 1.94f, 3.23f, 4.52f, 5.82f, 7.11f, 8.40f, 9.70f, 10.99f, 12.28f, 13.57f, 14.87f,
    16.16f, 17.45f, 18.75f, 20.04f, 21.33f, 22.62f, 23.92f, 25.21f, 26.50f, 27.80f, 29.09f,
};
constexpr float kSpiralEnd = 20.68f;  // the creature rests at the centre from then on
constexpr float kBeatShake = 0.15f;

struct Hit {
    float start, end;
};
constexpr Hit kCymbalHits[] = {
    {0.00f, 0.15f}, {1.29f, 1.44f}, {2.26f, 2.41f}, {2.59f, 2.74f}, {3.88f, 4.03f}, {4.85f, 5.00f},
    {5.17f, 5.32f}, {6.46f, 6.61f}, {7.43f, 7.58f}, {7.76f, 7.91f}, {8.89f, 9.04f}, {9.21f, 9.36f},
};
constexpr Hit kSmallDrumHits[] = {{9.37f, 9.52f}};
constexpr Hit kMiddleDrumHits[] = {
    {0.65f, 0.80f}, {1.94f, 2.09f}, {3.23f, 3.38f}, {4.52f, 4.67f}, {5.01f, 5.16f},
    {5.82f, 5.97f}, {7.11f, 7.26f}, {8.40f, 8.55f}, {9.70f, 9.85f},
};
constexpr Hit kLargeDrumHits[] = {
    {0.00f, 0.15f}, {0.32f, 0.47f}, {1.29f, 1.44f}, {1.78f, 1.93f}, {2.59f, 2.74f}, {2.91f, 3.06f},
    {3.88f, 4.03f}, {4.36f, 4.51f}, {5.17f, 5.32f}, {5.49f, 5.64f}, {6.46f, 6.61f}, {6.95f, 7.10f},
    {7.76f, 7.91f}, {8.08f, 8.23f}, {9.05f, 9.20f}, {9.37f, 9.52f}, {9.70f, 9.85f},
};

struct Kit {
    const Hit* hits;
    int count;
};
constexpr Kit kKit[kInstrumentCount] = {
    {kCymbalHits, static_cast<int>(std::size(kCymbalHits))},
    {kSmallDrumHits, static_cast<int>(std::size(kSmallDrumHits))},
    {kMiddleDrumHits, static_cast<int>(std::size(kMiddleDrumHits))},
    {kLargeDrumHits, static_cast<int>(std::size(kLargeDrumHits))},
};

constexpr int kNoKey = -1;
struct Step {
    float start;
    int first, second;
    bool black;
};
constexpr Step kMelody[] = {
    {0.00f, 3, kNoKey, false},  {0.32f, kNoKey, kNoKey, true}, {0.97f, 5, kNoKey, false},
    {2.59f, 7, kNoKey, false},  {3.56f, 13, kNoKey, false},    {4.20f, 7, kNoKey, false},
    {4.52f, 9, kNoKey, false},  {5.82f, 12, kNoKey, false},    {6.46f, 1, kNoKey, false},
    {7.11f, 7, kNoKey, false},  {7.43f, 8, 9, false},          {8.08f, 10, kNoKey, false},
    {8.73f, 9, kNoKey, false},  {9.37f, 5, kNoKey, false},     {9.70f, 7, kNoKey, false},
};

constexpr int kSceneEnds[] = {31, 41, 62, 72, 82, 124, 134, 155, 165, 186, 196, 227, 238, 258};

std::string Name(const char* what, double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s@%.2f", what, seconds);
    return text;
}

int KeyBit(int key)
{
    return key == kNoKey ? 0 : 1 << key;
}

}  // namespace

std::vector<ShowEvent> Choreography(double untilSeconds)
{
    std::vector<ShowEvent> events;
    double previousBeatEnd = kSpiralEnd;
    for (float beat : kBeatTimes) {
        if (beat > kSpiralEnd) {
            ShowEvent e{EventKind::kBeat, beat, Name("beat", beat)};
            e.restSince = previousBeatEnd;
            events.push_back(e);
        }
        previousBeatEnd = std::max<double>(kSpiralEnd, beat + kBeatShake);
    }
    // Drum hits by start: the instruments starting together, and since when all of them have rested.
    std::map<float, ShowEvent> hits;
    for (int i = 0; i < kInstrumentCount; ++i) {
        double restedSince = kDrumsStart;
        for (int h = 0; h < kKit[i].count; ++h) {
            const Hit& hit = kKit[i].hits[h];
            auto [at, fresh] = hits.try_emplace(hit.start, ShowEvent{EventKind::kDrumHit, kDrumsStart + hit.start,
                                                                     Name("drum", kDrumsStart + hit.start)});
            at->second.instruments |= 1 << i;
            at->second.restSince = fresh ? restedSince : std::max(at->second.restSince, restedSince);
            restedSince = kDrumsStart + hit.end;
        }
    }
    for (const auto& [start, e] : hits)
        events.push_back(e);
    double stepBefore = kPianoStart;
    for (const Step& s : kMelody) {
        ShowEvent e{EventKind::kPianoStep, kPianoStart + s.start, Name("piano", kPianoStart + s.start)};
        e.litKeys = KeyBit(s.first) | KeyBit(s.second);
        e.blackKey = s.black;
        e.restSince = stepBefore;
        stepBefore = e.musicSeconds;
        events.push_back(e);
    }
    for (int scene = 0; scene < static_cast<int>(std::size(kSceneEnds)); ++scene) {
        ShowEvent e{EventKind::kSceneChange, static_cast<double>(kSceneEnds[scene]),
                    Name("change", kSceneEnds[scene])};
        e.sceneAfter = scene + 1;
        e.restSince = scene == 0 ? 0 : kSceneEnds[scene - 1];
        events.push_back(e);
    }
    events.erase(std::remove_if(events.begin(), events.end(),
                                [untilSeconds](const ShowEvent& e) { return e.musicSeconds >= untilSeconds; }),
                 events.end());
    std::stable_sort(events.begin(), events.end(),
                     [](const ShowEvent& a, const ShowEvent& b) { return a.musicSeconds < b.musicSeconds; });
    return events;
}
