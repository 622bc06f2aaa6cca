#include "sync/choreography.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

#include "show/timeline.h"

namespace {

// The creature rests at the centre of scene 0 from this music time on.
constexpr float kSpiralEnd = 20.68f;

struct Kit {
    const TimeWindow* hits;
    int count;
};
// In the order of Instrument, because the row index becomes the bit in ShowEvent::instruments.
constexpr Kit kKit[kInstrumentCount] = {
    {CymbalHits, static_cast<int>(std::size(CymbalHits))},
    {SmallDrumHits, static_cast<int>(std::size(SmallDrumHits))},
    {MiddleDrumHits, static_cast<int>(std::size(MiddleDrumHits))},
    {LargeDrumHits, static_cast<int>(std::size(LargeDrumHits))},
};

constexpr double kSceneBefore = 1;  // s of the scene before the drums' or the piano's

// Entry i is the music second at which scene i gives way to scene i + 1; entries 7 and 9 must
// agree with kDrumsStart (155) and kPianoStart (186).
constexpr int kSceneEnds[] = {31, 41, 62, 72, 82, 124, 134, 155, 165, 186, 196, 227, 238, 258};

std::string Name(const char* what, double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s@%.2f", what, seconds);
    return text;
}

// Key 3 gives 8; kNoKey gives 0, so a step with a single key can still OR both of its keys.
int KeyBit(int key)
{
    return key == kNoKey ? 0 : 1 << key;
}

}  // namespace

std::vector<ShowEvent> Choreography(double untilSeconds)
{
    std::vector<ShowEvent> events;
    double previousBeatEnd = kSpiralEnd;
    for (float beat : BeatTimes) {
        if (beat > kSpiralEnd) {
            ShowEvent e{EventKind::kBeat, beat, Name("beat", beat)};
            e.restSince = previousBeatEnd;
            events.push_back(e);
        }
        previousBeatEnd = std::max<double>(kSpiralEnd, beat + kBeatShakeSeconds);
    }
    // Drum hits by start: the instruments starting together, and since when all of them have rested.
    // Before the drums' scene the kit is not on screen: the hits on its first
    // picture are looked for from the scene before, not from their own moment
    // (the show may put that picture up before the hit is heard).
    std::map<float, ShowEvent> hits;
    for (int i = 0; i < kInstrumentCount; ++i) {
        double restedSince = kDrumsStart - kSceneBefore;
        for (int h = 0; h < kKit[i].count; ++h) {
            const TimeWindow& hit = kKit[i].hits[h];
            auto [at, fresh] = hits.try_emplace(hit.start, ShowEvent{EventKind::kDrumHit, kDrumsStart + hit.start,
                                                                     Name("drum", kDrumsStart + hit.start)});
            at->second.instruments |= 1 << i;
            at->second.restSince = fresh ? restedSince : std::max(at->second.restSince, restedSince);
            restedSince = kDrumsStart + hit.end;
        }
    }
    for (const auto& [start, e] : hits)
        events.push_back(e);
    double stepBefore = kPianoStart - kSceneBefore;  // the first step, as the first hits
    for (const MelodyStep& s : Melody) {
        ShowEvent e{EventKind::kPianoStep, kPianoStart + s.start, Name("piano", kPianoStart + s.start)};
        e.litKeys = KeyBit(s.first) | KeyBit(s.second);
        e.blackKey = s.blackKey;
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
