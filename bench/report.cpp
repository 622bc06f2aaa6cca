#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "show/schedule.h"

namespace {

constexpr double kTrackSeconds = 263.35;
constexpr double kFrameMs = 1000.0 / 60;       // a 60 Hz frame
constexpr double kNsPerMs = 1e6;
constexpr double kBytesPerMb = 1024.0 * 1024.0;

// Targets.
constexpr double kFadeSpeedupAtLeast = 25;
constexpr double kFadeFloorRatioAtMost = 4;
constexpr double kSceneMedianMsAtMost = 1.5;
constexpr double kSceneFloorRatioAtMost = 30;
constexpr double kFrameMsAtMost = 3;
constexpr double kChangeMsAtMost = 8;
constexpr double kStartupExtraMsAtMost = 50;
constexpr double kRealTimeAtLeast = 20;
constexpr double kClockStepMsAtMost = 1;
constexpr double kClockDeviationMsAtMost = 1;
constexpr double kLiveCpuRatioAtMost = 1.3;
constexpr double kPeakMbAtMost = 64;
constexpr double kEscapeMsAtMost = 100;
constexpr double kHungFirstPictureMsAtMost = 2000;  // process start to the first picture, a server that never answers
constexpr double kKillStillMsAtMost = 100;          // the picture standing still around a sound server's kill
constexpr double kSyncEventMsAtMost = kFrameMs;      // every in-scene event and scene change, either way
constexpr double kSyncMedianMsAtMost = 5;
constexpr double kSyncLoadedLateMsAtMost = 45;       // under load: no event later than this

// The paths sound takes to the sink, as `vornak-measure sync` names them,
// and the path of the figures before the sync work (docs/sync-baseline.md,
// when SDL's device was the only output) each is compared with.
struct SyncPath {
    const char* name;
    const char* what;
    const char* before;      // its name among the figures before
    const char* beforeWhat;
};
constexpr SyncPath kSyncPaths[] = {
    {"pulse-pulseaudio", "the show's libpulse output on PulseAudio", "pulseaudio",
     "SDL's pulseaudio driver on PulseAudio"},
    {"pulse-pipewire", "the show's libpulse output on PipeWire's PulseAudio layer", "pipewire-pulse",
     "SDL's pulseaudio driver on PipeWire's PulseAudio layer"},
    {"sdl-pipewire", "SDL's own pipewire driver on PipeWire (VORNAK_AUDIO=sdl)", "pipewire",
     "SDL's own pipewire driver on PipeWire"},
    {"sdl-pulseaudio", "SDL's pulseaudio driver on PulseAudio (VORNAK_AUDIO=sdl)", "pulseaudio",
     "SDL's pulseaudio driver on PulseAudio"},
};
constexpr char kBefore[] = "before.";  // the prefix of the figures before
// The desktops the show is measured on besides Xvfb alone, through the
// libpulse output on PulseAudio, idle (`vornak-measure sync --desktops`).
struct SyncDesktop {
    const char* name;
    const char* what;
};
constexpr SyncDesktop kSyncDesktops[] = {
    {"picom", "a composited X11 desktop (picom, xrender back-end, on Xvfb with evilwm), the screen as picom drew it"},
    {"sway-xwayland", "sway headless through its XWayland, sway's output (wlr-screencopy, sway's time of each frame)"},
    {"sway-wayland", "sway headless on Wayland itself (SDL's wayland driver), sway's output (wlr-screencopy); "
                     "headless sway gives no presentation feedback"},
    {"weston-wayland", "weston 10 on Wayland itself (SDL's wayland driver; weston's X11 back-end in a window "
                       "filling Xvfb, with presentation feedback), the screen as weston drew it"},
};
constexpr char kDesktopPath[] = "pulse-pulseaudio";
constexpr const char* kSyncConditions[] = {"quiet", "load"};
// The page's targets.
constexpr double kBytesPerDecimalMb = 1e6;
constexpr double kWebTransferMbAtMost = 6.5;
constexpr double kWebFirstFrameMsAtMost = 1500;
constexpr double kWebWorkMedianMsAtMost = 1;
constexpr double kWebWorkP99MsAtMost = 4;
constexpr double kWebChangeFrameMsAtMost = 50;
constexpr double kWebSyncWithinAFrameAtLeast = 0.9;   // the share of frames, as the page's live test holds it
constexpr double kWebSyncMedianMsAtMost = 4;
constexpr double kWebSecondVisitBytesBelow = 50000;
constexpr double kBytesPerKb = 1000;
constexpr double kWebPaceOffAtMost = 0.01;

class Results {
public:
    explicit Results(std::istream& in) { Add(in, ""); }

    // Reads more "name value" lines, each name under `prefix`.
    void Add(std::istream& in, const std::string& prefix)
    {
        std::string line;
        while (std::getline(in, line)) {
            size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            text_[prefix + line.substr(0, space)] = line.substr(space + 1);
        }
    }

    std::optional<double> Number(const std::string& name) const
    {
        auto found = text_.find(name);
        if (found == text_.end())
            return std::nullopt;
        char* end = nullptr;
        double value = std::strtod(found->second.c_str(), &end);
        if (end == found->second.c_str() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    // Every name that starts with `prefix`, in order.
    std::vector<std::string> Names(const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (auto it = text_.lower_bound(prefix); it != text_.end() && it->first.rfind(prefix, 0) == 0; ++it)
            names.push_back(it->first);
        return names;
    }

    std::string Text(const std::string& name, const std::string& fallback = "unknown") const
    {
        auto found = text_.find(name);
        return found == text_.end() || found->second.empty() ? fallback : found->second;
    }

    // Google Benchmark's median processor time of one iteration, in
    // milliseconds: on a shared machine the time given to other processes
    // would otherwise count.
    std::optional<double> BenchMs(const std::string& benchmark) const
    {
        std::optional<double> ns = Number(benchmark + ".cpu_ns");
        if (!ns)
            return std::nullopt;
        return *ns / kNsPerMs;
    }

private:
    std::map<std::string, std::string> text_;
};

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Three significant digits, at most four decimals.
std::string Short(double value)
{
    double magnitude = std::abs(value);
    int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : magnitude >= 0.1 ? 3 : 4;
    return Fixed(value, decimals);
}

std::string Ms(double ms)
{
    return Short(ms) + " ms";
}

std::string Times(double ratio)
{
    return Short(ratio) + "×";
}

const char* Met(bool met)
{
    return met ? "**met**" : "**missed**";
}

constexpr char kNotMeasured[] = "not measured";

struct Row {
    std::string what, figure, reference, ratio, target, met;
};

void PrintRows(const std::vector<Row>& rows)
{
    std::printf("| What | Figure | Reference (same run) | Ratio | Target | Met |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %s | %s | %s | %s | %s |\n", r.what.c_str(), r.figure.c_str(), r.reference.c_str(),
                    r.ratio.c_str(), r.target.c_str(), r.met.c_str());
}

Row Missing(const std::string& what, const std::string& target)
{
    return {what, kNotMeasured, "", "", target, "—"};
}

std::string SceneName(int scene)
{
    return "BM_DrawScene/" + std::to_string(scene);
}

std::string ChangeName(int scene)
{
    return "BM_SceneChange/" + std::to_string(scene);
}

void FadeRows(const Results& r, std::vector<Row>& rows)
{
    auto ours = r.BenchMs("BM_FadeCopy");
    auto literal = r.BenchMs("BM_FadeLiteral");
    auto floor = r.BenchMs("BM_FadeMemcpyFloor");
    const std::string what = "`FadeCopy` of the 438 × 388 head";
    if (!ours || !literal) {
        rows.push_back(Missing(what, "≥ 25× faster, byte-identical output"));
    } else {
        bool identical = r.Number("BM_FadeCopy.identical").value_or(0) == 1;
        double speedup = *literal / *ours;
        rows.push_back({what, Ms(*ours) + (identical ? ", byte-identical" : ", **output differs**"),
                        "literal per-pixel version: " + Ms(*literal), Times(speedup) + " faster",
                        "≥ 25× faster, byte-identical output", Met(identical && speedup >= kFadeSpeedupAtLeast)});
    }
    if (!ours || !floor) {
        rows.push_back(Missing(what, "≤ 4× the floor"));
    } else {
        double ratio = *ours / *floor;
        rows.push_back({what, Ms(*ours), "`memcpy` of the same bytes: " + Ms(*floor), Times(ratio), "≤ 4× the floor",
                        Met(ratio <= kFadeFloorRatioAtMost)});
    }
}

void DrawRows(const Results& r, std::vector<Row>& rows)
{
    auto floor = r.BenchMs("BM_ScreenMemcpy");
    int worstMedianScene = -1, worstFrameScene = -1;
    double worstMedian = 0, worstFrame = 0;
    for (int s = 0; s < kSceneCount; ++s) {
        auto median = r.Number(SceneName(s) + ".median_ms");
        auto max = r.Number(SceneName(s) + ".max_ms");
        if (!median || !max)
            continue;
        if (worstMedianScene < 0 || *median > worstMedian)
            worstMedian = *median, worstMedianScene = s;
        if (worstFrameScene < 0 || *max > worstFrame)
            worstFrame = *max, worstFrameScene = s;
    }
    const std::string what = "Drawing one frame, every scene, 60 frames per second (per scene below)";
    const std::string target = "worst scene's median ≤ 1.5 ms and ≤ 30× the floor; no frame above 3 ms";
    if (!floor || worstMedianScene < 0) {
        rows.push_back(Missing(what, target));
        return;
    }
    double ratio = worstMedian / *floor;
    bool met = worstMedian <= kSceneMedianMsAtMost && ratio <= kSceneFloorRatioAtMost && worstFrame <= kFrameMsAtMost;
    rows.push_back({what,
                    "worst median " + Ms(worstMedian) + " (scene " + std::to_string(worstMedianScene) +
                        "); slowest frame " + Ms(worstFrame) + " (scene " + std::to_string(worstFrameScene) + ")",
                    "full-screen `memcpy` (1.92 MB): " + Ms(*floor), Times(ratio), target, Met(met)});
}

void ChangeRow(const Results& r, std::vector<Row>& rows)
{
    int worstScene = -1;
    double worst = 0;
    for (int s = 1; s < kSceneCount; ++s) {
        auto median = r.Number(ChangeName(s) + ".median_ms");
        if (median && (worstScene < 0 || *median > worst))
            worst = *median, worstScene = s;
    }
    const std::string what = "Scene change (`UnloadScene` + `LoadScene` + first draw), every scene (below)";
    const std::string target = "every change ≤ 8 ms";
    if (worstScene < 0) {
        rows.push_back(Missing(what, target));
        return;
    }
    rows.push_back({what, "slowest: " + Ms(worst) + " (into scene " + std::to_string(worstScene) + ")",
                    "a 60 Hz frame: " + Ms(kFrameMs), Times(worst / kFrameMs), target, Met(worst <= kChangeMsAtMost)});
}

void StartupRow(const Results& r, std::vector<Row>& rows)
{
    auto video = r.Number("startup.video_mode_ms");
    auto frame = r.Number("startup.first_frame_ms");
    auto shown = r.Number("startup.after_video_mode_shown_ms");
    auto drawn = r.Number("startup.after_video_mode_drawn_ms");
    const std::string what = "Start-up: process start to the first frame on the display, under Xvfb";
    const std::string target = "≤ 50 ms more than the reference";
    if (!video || !frame || !shown || !drawn) {
        rows.push_back(Missing(what, target));
        return;
    }
    rows.push_back({what,
                    Ms(*frame) + "; " + Ms(*shown) + " more, measured inside each run from the return of "
                        "`SDL_SetVideoMode`: the first frame drawn after " + Ms(*drawn) +
                        ", and SDL's first `SDL_Flip` taking the remaining " + Ms(*shown - *drawn),
                    "the same process stopping right after `SDL_SetVideoMode`: " + Ms(*video),
                    Times((*video + *shown) / *video), target, Met(*shown <= kStartupExtraMsAtMost)});
}

void OfflineRow(const Results& r, std::vector<Row>& rows)
{
    auto wall = r.Number("offline.wall_s");
    const std::string what = "Whole show offline, 60 frames per second, every frame drawn (`vornak-capture --run`)";
    const std::string target = "≥ 20× faster than real time";
    if (!wall) {
        rows.push_back(Missing(what, target));
        return;
    }
    double speed = kTrackSeconds / *wall;
    rows.push_back({what,
                    Short(*wall) + " s (processor " + Short(r.Number("offline.cpu_s").value_or(0)) +
                        " s; peak resident memory " + Short(r.Number("offline.peak_mb").value_or(0)) + " MB)",
                    "the track: " + Short(kTrackSeconds) + " s", Times(speed) + " real time", target,
                    Met(speed >= kRealTimeAtLeast)});
}

// The outputs the clock is read through, in the benchmark's order.
constexpr const char* kClockOutputs[] = {"the silent sink", "libpulse on PulseAudio", "libpulse on PipeWire's layer",
                                         "SDL's pulseaudio driver on PulseAudio", "SDL's pipewire driver on PipeWire"};

void ClockRow(const Results& r, std::vector<Row>& rows)
{
    const std::string what = "Clock: the audio stand-in's position read every millisecond for 10 s, twice, "
                             "through each output (sound servers of our own on null sinks)";
    const std::string target = "never backwards, steps ≤ 1 ms, standard deviation of (position − wall clock) ≤ 1 ms";
    std::string figure;
    bool met = true;
    for (size_t i = 0; i < std::size(kClockOutputs); ++i) {
        const std::string name = "BM_AudioClock/" + std::to_string(i) + ".";
        auto backwards = r.Number(name + "backwards");
        auto excess = r.Number(name + "max_excess_ms");
        auto deviation = r.Number(name + "sd_ms");
        if (!figure.empty())
            figure += "; ";
        figure += std::string(kClockOutputs[i]) + ": ";
        if (!backwards || !excess || !deviation) {
            figure += "not measured";
            met = false;
            continue;
        }
        met = met && *backwards == 0 && *excess <= kClockStepMsAtMost && *deviation <= kClockDeviationMsAtMost;
        const double rate = r.Number(name + "rate").value_or(0);
        figure += Fixed(*backwards, 0) + " back, steps off the wall clock's by " + Ms(*excess) + " at most (largest " +
                  Ms(r.Number(name + "max_step_ms").value_or(0)) + "), standard deviation " + Ms(*deviation) +
                  ", pace " + Fixed(rate, 4) + "×, heard after " + Ms(r.Number(name + "start_ms").value_or(0));
    }
    rows.push_back({what, figure, "the wall clock (steady clock)", "—", target, Met(met)});
}

void LiveRows(const Results& r, std::vector<Row>& rows)
{
    auto show = r.Number("live.show.cpu_s");
    auto loop = r.Number("live.loop.cpu_s");
    auto peak = r.Number("live.show.peak_mb");
    auto seconds = r.Number("live.seconds");
    const std::string what = "Live show under Xvfb, vsync on";
    if (!show || !loop || !peak || !seconds) {
        rows.push_back(Missing(what, "≤ 1.3× the loop's processor time; peak resident memory ≤ 64 MB"));
        return;
    }
    auto pacing = [&r](const std::string& who) {
        return " at " + Short(r.Number("live." + who + ".flips_per_s").value_or(0)) + " flips/s; its own work " +
               "between flips " + Ms(r.Number("live." + who + ".work_median_ms").value_or(0)) + " median, " +
               Ms(r.Number("live." + who + ".work_max_ms").value_or(0)) + " at most";
    };
    // Where the two ran at different paces, the processor time per flip
    // compares the same work; the larger of the two ratios is judged.
    double ratio = *show / *loop;
    double showFlips = r.Number("live.show.flips_per_s").value_or(0) * r.Number("live.show.wall_s").value_or(0);
    double loopFlips = r.Number("live.loop.flips_per_s").value_or(0) * r.Number("live.loop.wall_s").value_or(0);
    std::string perFlip;
    double judged = ratio;
    if (showFlips > 0 && loopFlips > 0) {
        double perFlipRatio = (*show / showFlips) / (*loop / loopFlips);
        perFlip = "; per flip " + Times(perFlipRatio) + " (" + Ms(*show / showFlips * 1000) + " against " +
                  Ms(*loop / loopFlips * 1000) + ")";
        judged = std::max(ratio, perFlipRatio);
    }
    rows.push_back({what + " for " + Short(*seconds) + " s: processor time",
                    Short(*show) + " s" + pacing("show"), "a bare fill-and-flip loop: " + Short(*loop) + " s" + pacing("loop"),
                    Times(ratio) + perFlip, "≤ 1.3×", Met(judged <= kLiveCpuRatioAtMost)});
    rows.push_back({what + ": peak resident memory", Short(*peak) + " MB",
                    "the loop: " + Short(r.Number("live.loop.peak_mb").value_or(0)) + " MB", "—", "≤ 64 MB",
                    Met(*peak <= kPeakMbAtMost)});
}

void VideoRow(const Results& r, std::vector<Row>& rows)
{
    auto decode = r.Number("video.decode_cpu_s");
    auto draw = r.Number("video.draw_cpu_s");
    auto seconds = r.Number("video.seconds");
    const std::string what = "What a viewer would use instead: playing a video of the show";
    const std::string target = "our drawing uses less processor time per second of show than decoding the video";
    if (!decode || !draw || !seconds) {
        rows.push_back(Missing(what, target));
        return;
    }
    double ours = *draw / *seconds;
    double theirs = *decode / *seconds;
    double exeMb = r.Number("video.show_stripped_bytes").value_or(0) / kBytesPerMb;
    double videoMb = r.Number("video.bytes").value_or(0) / kBytesPerMb;
    std::string live;
    if (auto show = r.Number("live.show.cpu_s"), wall = r.Number("live.show.wall_s"); show && wall)
        live = "; the live show, presenting included: " + Ms(*show / *wall * 1000) + " per second";
    rows.push_back({what,
                    "drawing the first " + Short(*seconds) + " s at 60 frames per second (`vornak-capture --run`): " +
                        Ms(ours * 1000) + " of processor per second of show" + live + "; executable " +
                        Short(exeMb) + " MB stripped, the whole show",
                    "`ffmpeg` decoding the capture tool's H.264 video of the same " + Short(*seconds) +
                        " s (`-f null`): " + Ms(theirs * 1000) + " per second; the video " + Short(videoMb) +
                        " MB (about " + Short(videoMb * kTrackSeconds / *seconds) + " MB for the whole show)",
                    Times(ours / theirs), target, Met(ours < theirs)});
}

void EscapeRow(const Results& r, std::vector<Row>& rows)
{
    auto silence = r.Number("escape.silence_median_ms");
    auto silenceMax = r.Number("escape.silence_max_ms");
    auto gone = r.Number("escape.gone_median_ms");
    auto goneMax = r.Number("escape.gone_max_ms");
    auto reference = r.Number("escape.reference_gone_median_ms");
    auto runs = r.Number("escape.runs");
    const std::string what = "Escape held at a random moment of each scene, under Xvfb, the sound through a "
                             "PulseAudio server: from the key (the X server's time of it) to silence (the last "
                             "sound the sink played, from its monitor) and to the window gone (unmapped or "
                             "destroyed, as the X server tells)";
    const std::string target = "silence and window gone ≤ 100 ms in every run, status 0";
    if (!silence || !silenceMax || !gone || !goneMax || !reference || !runs) {
        rows.push_back(Missing(what, target));
        return;
    }
    rows.push_back({what,
                    std::to_string(static_cast<int>(*runs)) + " runs, every scene: silence after " + Ms(*silence) +
                        " median, " + Ms(*silenceMax) + " at most; window gone after " + Ms(*gone) + " median, " +
                        Ms(*goneMax) + " at most. The show's loop has ended after " +
                        Ms(r.Number("escape.loop_end_median_ms").value_or(0)) + " median, the process after " +
                        Ms(r.Number("escape.exit_median_ms").value_or(0)) + " median, " +
                        Ms(r.Number("escape.exit_max_ms").value_or(0)) + " at most",
                    "the bare fill-and-flip loop on the same key: window gone after " + Ms(*reference) +
                        " median, " + Ms(r.Number("escape.reference_gone_max_ms").value_or(0)) +
                        " at most; process ended after " +
                        Ms(r.Number("escape.reference_exit_median_ms").value_or(0)) + " median",
                    Times(*gone / *reference), target,
                    Met(*silenceMax <= kEscapeMsAtMost && *goneMax <= kEscapeMsAtMost)});
}

void ServerFaultRows(const Results& r, std::vector<Row>& rows)
{
    auto hung = r.Number("faults.hung_first_picture_median_ms");
    auto hungMax = r.Number("faults.hung_first_picture_max_ms");
    auto reference = r.Number("faults.reference_first_picture_median_ms");
    const std::string hungWhat = "Start-up with a sound server that takes the connection and never answers "
                                 "(PULSE_SERVER a socket never read; the automatic output choice, no sound card), "
                                 "under Xvfb: process start to the first picture (the screen's first change after "
                                 "the window)";
    const std::string hungTarget = "≤ 2 s in every run";
    if (!hung || !hungMax || !reference) {
        rows.push_back(Missing(hungWhat, hungTarget));
    } else {
        const double noPicture = r.Number("faults.hung_no_picture_runs").value_or(0);
        rows.push_back({hungWhat,
                        Ms(*hung) + " median, " + Ms(*hungMax) + " at most" +
                            (noPicture > 0 ? "; " + Short(noPicture) + " runs without a picture in 10 s" : ""),
                        "the same start with the silent sink asked for (VORNAK_AUDIO=silent): " + Ms(*reference) +
                            " median",
                        Times(*hung / *reference), hungTarget, Met(noPicture == 0 && *hungMax <= kHungFirstPictureMsAtMost)});
    }
    auto still = r.Number("faults.kill_still_median_ms");
    auto stillMax = r.Number("faults.kill_still_max_ms");
    auto before = r.Number("faults.kill_reference_still_max_ms");
    const std::string killWhat = "The PulseAudio server the show plays through killed (SIGKILL) 20 s into the show "
                                 "and started again 1 s later, under Xvfb: the longest the picture stood still (the "
                                 "screen unchanged) from the kill to 4 s after the restart";
    const std::string killTarget = "≤ 100 ms in every run";
    if (!still || !stillMax || !before) {
        rows.push_back(Missing(killWhat, killTarget));
        return;
    }
    rows.push_back({killWhat,
                    Ms(*still) + " median, " + Ms(*stillMax) + " at most over " +
                        Short(r.Number("faults.kill_runs").value_or(0)) + " runs; no picture given to the X server for " +
                        Ms(r.Number("faults.kill_paused_max_ms").value_or(0)) + " at most",
                    "the same stretch before the kill: " + Ms(*before) + " at most",
                    Times(*stillMax / *before), killTarget, Met(*stillMax <= kKillStillMsAtMost)});
}

std::string Signed(double ms)
{
    return (ms >= 0 ? "+" : "−") + Short(std::abs(ms));
}

// "+25 ms [+13..+37], 4 of 52 within ±16.7 ms" for one group of a run; empty when not measured.
std::string SyncFigure(const Results& r, const std::string& group)
{
    auto seen = r.Number(group + "seen");
    auto expected = r.Number(group + "expected");
    auto median = r.Number(group + "median_ms");
    if (!seen || !expected || !median)
        return "";
    return Signed(*median) + " ms [" + Signed(r.Number(group + "min_ms").value_or(0)) + ".." +
           Signed(r.Number(group + "max_ms").value_or(0)) + "], " + Fixed(r.Number(group + "within").value_or(0), 0) +
           " of " + Fixed(*expected, 0) + " within ±16.7 ms" +
           (*seen < *expected ? " (" + Fixed(*expected - *seen, 0) + " not seen)" : "");
}

std::string SyncSummary(const Results& r, const std::string& run)
{
    const std::string events = SyncFigure(r, run + "events.");
    if (events.empty())
        return "not measured";
    return events + "; scene changes " + SyncFigure(r, run + "changes.");
}

void SyncRows(const Results& r, std::vector<Row>& rows)
{
    for (const SyncPath& path : kSyncPaths) {
        const std::string quiet = std::string("sync.") + path.name + ".quiet.";
        const std::string load = std::string("sync.") + path.name + ".load.";
        const std::string before = std::string(kBefore) + "sync." + path.before + ".";
        const std::string what = std::string("Picture after sound, end to end: ") + path.what +
                                 ", under Xvfb, every beat of scene 0 after 20.68 s, drum hit and piano step";
        const std::string target = "every event and scene change within ±16.7 ms, median within ±5 ms; "
                                   "under two busy loops no event more than 45 ms late";
        const std::string events = SyncFigure(r, quiet + "events.");
        if (events.empty()) {
            rows.push_back(Missing(what, target));
            continue;
        }
        const double expected = r.Number(quiet + "events.expected").value_or(0);
        const double changesExpected = r.Number(quiet + "changes.expected").value_or(0);
        bool met = r.Number(quiet + "events.within").value_or(-1) == expected &&
                   r.Number(quiet + "changes.within").value_or(-1) == changesExpected &&
                   std::abs(r.Number(quiet + "events.median_ms").value_or(1e9)) <= kSyncMedianMsAtMost;
        std::string loaded = "not measured";
        if (auto late = r.Number(load + "events.max_ms"); late && r.Number(load + "changes.max_ms")) {
            loaded = SyncSummary(r, load);
            met = met && *late <= kSyncLoadedLateMsAtMost &&
                  r.Number(load + "events.seen") == r.Number(load + "events.expected");
        } else {
            met = false;
        }
        const std::string reference =
            r.Number(before + "quiet.events.expected")
                ? std::string("before the sync work, ") + path.beforeWhat + " (docs/sync-baseline.md): quiet " +
                      SyncSummary(r, before + "quiet.") + ". Under load: " + SyncSummary(r, before + "load.")
                : "the sound as the sink's monitor recorded it, placed in the track to the sample";
        rows.push_back({what, "quiet: " + SyncSummary(r, quiet) + ". Under load: " + loaded, reference, "—", target,
                        Met(met)});
    }
}

std::string Cell(const Results& r, const std::string& name);

// Each desktop beside Xvfb alone in the same run, idle.
void DesktopSyncRows(const Results& r, std::vector<Row>& rows)
{
    const std::string alone = std::string("sync.") + kDesktopPath + ".quiet.";
    const std::string target = "every event and scene change within ±16.7 ms, median within ±5 ms, idle";
    for (const SyncDesktop& desktop : kSyncDesktops) {
        const std::string run = std::string("sync.") + desktop.name + "/" + kDesktopPath + ".quiet.";
        const std::string what = std::string("Picture after sound, end to end, on ") + desktop.what +
                                 ": the show's libpulse output on PulseAudio, every beat of scene 0 after 20.68 s, "
                                 "drum hit and piano step";
        if (!r.Number(run + "events.expected"))
            continue;
        const bool met = r.Number(run + "events.within") == r.Number(run + "events.expected") &&
                         r.Number(run + "changes.within") == r.Number(run + "changes.expected") &&
                         std::abs(r.Number(run + "events.median_ms").value_or(1e9)) <= kSyncMedianMsAtMost;
        rows.push_back({what, SyncSummary(r, run) + " (load " + Cell(r, run + "load_average") + ")",
                        "the same run on Xvfb alone: " + SyncSummary(r, alone), "—", target, Met(met)});
    }
}

std::string Cell(const Results& r, const std::string& name)
{
    auto value = r.Number(name);
    return value ? Short(*value) : "";
}

void PrintSyncTables(const Results& r)
{
    std::vector<std::string> runs;
    for (const SyncPath& path : kSyncPaths)
        for (const char* condition : kSyncConditions)
            if (r.Number(std::string("sync.") + path.name + "." + condition + ".events.expected"))
                runs.push_back(std::string(path.name) + "." + condition);
    for (const SyncDesktop& desktop : kSyncDesktops) {
        const std::string run = std::string(desktop.name) + "/" + kDesktopPath + ".quiet";
        if (r.Number("sync." + run + ".events.expected"))
            runs.push_back(run);
    }
    if (runs.empty())
        return;
    std::printf("\n## Picture and sound, end to end\n\n");
    std::printf("The real program plays the show from its start under Xvfb through a sound server of our own on a "
                "null sink, to %s s of music; the sink's monitor (libpulse) and the screen (the X server's damage "
                "events, the screen read back after each) are recorded on the monotonic clock. The recording is "
                "placed in the decoded track to the sample, which gives when each moment of the music was played; "
                "each event is found in the first picture that shows it (the creature or a drum off its rest "
                "position, the keys lit, the next scene). Offsets are picture minus sound: positive is a late "
                "picture. \"load\" runs two busy loops beside it. The runs named DESKTOP/PATH play on another "
                "desktop (the rows of the targets above say which), the screen taken where the viewer sees it. "
                "Per path and condition:\n\n",
                Short(r.Number("sync.until_s").value_or(0)).c_str());
    std::printf("| Path | Condition | In-scene events | Beats | Drum hits | Piano steps | Scene changes | Load average | "
                "Gaps in the played sound | Pictures: period |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (const std::string& run : runs) {
        const std::string p = "sync." + run + ".";
        const size_t dot = run.find('.');
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s ms |\n", run.substr(0, dot).c_str(),
                    run.substr(dot + 1).c_str(), SyncFigure(r, p + "events.").c_str(),
                    SyncFigure(r, p + "beats.").c_str(), SyncFigure(r, p + "drums.").c_str(),
                    SyncFigure(r, p + "piano.").c_str(), SyncFigure(r, p + "changes.").c_str(),
                    Cell(r, p + "load_average").c_str(), Cell(r, p + "gaps").c_str(),
                    Cell(r, p + "picture_period_ms").c_str());
    }
    std::printf("\nWhat the sound servers said in the same runs: the player's stream latency (sound queued in the "
                "server plus the sink's, median of readings every 0.5 s; PipeWire's layer reports none for SDL's "
                "native stream), and how much later the server's timing of the monitor places the sound than its "
                "arrival at the recorder (the sink renders ahead of what it plays; where the server's readings "
                "strayed by more than 10 ms, the sound is placed by its arrival plus this median):\n\n");
    std::printf("| Run | Player's latency | Monitor: server timing after arrival | Server timing used | "
                "Matched blocks of the recording |\n|---|---|---|---|---|\n");
    for (const std::string& run : runs) {
        const std::string p = "sync." + run + ".";
        const double latency = r.Number(p + "client_latency_ms").value_or(0);
        std::printf("| %s | %s | %s ms (spread %s ms) | %s | %s of %s |\n", run.c_str(),
                    latency > 0 ? Ms(latency).c_str() : "not reported", Cell(r, p + "server_shift_ms").c_str(),
                    Cell(r, p + "timing_spread_ms").c_str(),
                    r.Number(p + "server_timing_trusted").value_or(0) == 1 ? "yes" : "no",
                    Cell(r, p + "matched_blocks").c_str(), Cell(r, p + "loud_blocks").c_str());
    }
    std::printf("\nEvery event, picture after sound in ms (empty: not seen):\n\n| Event |");
    for (const std::string& run : runs)
        std::printf(" %s |", run.c_str());
    std::printf("\n|---|");
    for (size_t i = 0; i < runs.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    std::vector<std::pair<double, std::string>> events;
    for (const std::string& name : r.Names("sync." + runs.front() + ".event.")) {
        const std::string event = name.substr(name.find(".event.") + 7);
        events.push_back({std::atof(event.substr(event.find('@') + 1).c_str()), event});
    }
    for (const std::string& run : runs)
        for (const std::string& name : r.Names("sync." + run + ".event.")) {
            const std::string event = name.substr(name.find(".event.") + 7);
            if (std::none_of(events.begin(), events.end(), [&](const auto& e) { return e.second == event; }))
                events.push_back({std::atof(event.substr(event.find('@') + 1).c_str()), event});
        }
    std::stable_sort(events.begin(), events.end());
    for (const auto& [at, event] : events) {
        std::printf("| %s |", event.c_str());
        for (const std::string& run : runs)
            std::printf(" %s |", Cell(r, "sync." + run + ".event." + event).c_str());
        std::printf("\n");
    }
}

// The page in headless Chromium (bench/web_measure.mjs), beside the desktop's
// figures of the same run.
void WebTransferRow(const Results& r, std::vector<Row>& rows)
{
    auto transfer = r.Number("web.transfer_bytes");
    const std::string what = "The page: what a browser downloads (page, script, module; gzip, headers included)";
    const std::string target = "≤ 6.5 MB";
    if (!transfer) {
        rows.push_back(Missing(what, target));
        return;
    }
    double mb = *transfer / kBytesPerDecimalMb;
    std::string reference = "—";
    std::string ratio = "—";
    if (auto exe = r.Number("video.show_stripped_bytes")) {
        reference = "the desktop executable, stripped: " + Short(*exe / kBytesPerDecimalMb) + " MB";
        ratio = Times(*transfer / *exe);
    }
    rows.push_back({what,
                    Short(mb) + " MB (10⁶ bytes); the module " +
                        Short(r.Number("web.wasm_bytes").value_or(0) / kBytesPerDecimalMb) +
                        " MB before compression",
                    reference, ratio, target, Met(mb <= kWebTransferMbAtMost)});
}

void WebFirstFrameRow(const Results& r, std::vector<Row>& rows)
{
    auto first = r.Number("web.first_frame_ms");
    const std::string what = "The page: from its start to the first picture on the canvas (127.0.0.1, nothing cached, "
                             "play pressed as soon as it can be)";
    const std::string target = "≤ 1.5 s (median)";
    if (!first) {
        rows.push_back(Missing(what, target));
        return;
    }
    std::string reference = "—";
    std::string ratio = "—";
    if (auto desktop = r.Number("startup.first_frame_ms")) {
        reference = "the desktop program under Xvfb, process start to its first frame: " + Ms(*desktop);
        ratio = Times(*first / *desktop);
    }
    rows.push_back({what,
                    Ms(*first) + " median of " + Fixed(r.Number("web.first_frame_runs").value_or(0), 0) +
                        " loads, " + Ms(r.Number("web.first_frame_max_ms").value_or(0)) + " at most",
                    reference, ratio, target, Met(*first <= kWebFirstFrameMsAtMost)});
}

void WebWorkRow(const Results& r, std::vector<Row>& rows)
{
    auto median = r.Number("web.work_median_ms");
    auto p99 = r.Number("web.work_p99_ms");
    const std::string what = "The page live in headless Chromium (" + r.Text("web.chromium") + ") for " +
                             Short(r.Number("web.live_seconds").value_or(0)) +
                             " s: each frame's work (update, draw, the picture converted and put on the canvas)";
    const std::string target = "median ≤ 1 ms, 99th percentile ≤ 4 ms";
    if (!median || !p99) {
        rows.push_back(Missing(what, target));
        return;
    }
    std::string reference = "—";
    std::string ratio = "—";
    if (auto desktop = r.Number("live.show.work_median_ms")) {
        reference = "the desktop's live show under Xvfb, its work between flips: " + Ms(*desktop) + " median, " +
                    Ms(r.Number("live.show.work_max_ms").value_or(0)) + " at most";
        ratio = Times(*median / *desktop);
    }
    std::string cpu;
    if (auto cpuMedian = r.Number("web.work_cpu_median_ms"))
        cpu = "; in processor time, each frame's whole animation frame task (Chromium's traces around the scene "
              "changes, " + Fixed(r.Number("web.work_cpu_frames").value_or(0), 0) + " frames) " + Ms(*cpuMedian) +
              " median, " + Ms(r.Number("web.work_cpu_p99_ms").value_or(0)) + " at the 99th percentile";
    std::string put;
    if (auto putMedian = r.Number("web.put_median_ms"))
        put = "; the canvas's `putImageData` " + (*putMedian > 0 ? Ms(*putMedian) : std::string("0 ms")) + " median, " +
              Ms(r.Number("web.put_p99_ms").value_or(0)) + " at the 99th percentile (" +
              Fixed(r.Number("web.put_frames").value_or(0), 0) + " frames put rows that changed, the others nothing)";
    std::string dropped;
    if (auto count = r.Number("web.dropped"))
        dropped = "; " + Fixed(*count, 0) + " of " + Fixed(r.Number("web.display_frames").value_or(0), 0) +
                  " display frames without a new picture";
    rows.push_back({what,
                    Ms(*median) + " median, " + Ms(*p99) + " at the 99th percentile, " +
                        Ms(r.Number("web.work_max_ms").value_or(0)) + " at most, over " +
                        Fixed(r.Number("web.frames").value_or(0), 0) + " frames" + cpu + put + dropped +
                        "; music time against the wall clock " + Fixed(r.Number("web.pace_wall").value_or(0), 4) + "×",
                    reference, ratio, target,
                    Met(*median <= kWebWorkMedianMsAtMost && *p99 <= kWebWorkP99MsAtMost)});
}

void WebSecondVisitRow(const Results& r, std::vector<Row>& rows)
{
    auto second = r.Number("web.second_visit_bytes");
    const std::string what = "The page: a second visit, until it can play (the browser's cache; the page itself "
                             "asked again, headers included)";
    const std::string target = "< 50 kB";
    if (!second) {
        rows.push_back(Missing(what, target));
        return;
    }
    std::string reference = "—";
    std::string ratio = "—";
    if (auto first = r.Number("web.first_visit_bytes"); first && *first > 0) {
        reference = "the first visit, its cache empty: " + Short(*first / kBytesPerDecimalMb) + " MB";
        if (*second > 0)
            ratio = Times(*first / *second) + " less";
    }
    rows.push_back({what, Short(*second / kBytesPerKb) + " kB (10³ bytes)", reference, ratio, target,
                    Met(*second < kWebSecondVisitBytesBelow)});
}

// One run of bench/web_measure.mjs's paced(), named `run`: the music time
// against the sound, and the frames.
std::string PacedFigures(const Results& r, const std::string& run)
{
    auto number = [&r, &run](const std::string& name) { return r.Number("web." + run + "." + name).value_or(0); };
    double frames = number("display_frames");
    double dropped = number("dropped");
    return "each frame's music time against the sound at the speaker while it is seen: median " +
           Ms(number("sync_median_ms")) + ", " + Short(number("sync_within_a_frame") * 100) +
           " % within a frame, 99th percentile " + Ms(number("sync_p99_abs_ms")) + "; its pace " +
           Fixed(number("pace"), 4) + "× the sound's; " + Fixed(number("sound_gaps"), 0) + " gaps in the sound; " +
           Fixed(dropped, 0) + " of " + Fixed(frames, 0) + " display frames without a new picture (" +
           Short(frames > 0 ? 100 * dropped / frames : 0) + " %); each frame's work " + Ms(number("work_median_ms")) +
           " median, " + Ms(number("work_p99_ms")) + " at the 99th percentile";
}

void WebThrottledRow(const Results& r, std::vector<Row>& rows)
{
    auto pace = r.Number("web.throttled.pace");
    auto median = r.Number("web.throttled.sync_median_ms");
    auto gaps = r.Number("web.throttled.sound_gaps");
    const std::string what = "The page live with its processor slowed " +
                             Fixed(r.Number("web.throttled.rate").value_or(0), 0) +
                             "× (a phone's; `Emulation.setCPUThrottlingRate`) for " +
                             Short(r.Number("web.throttled.seconds").value_or(0)) +
                             " s of music, against its sound (the page's audio timestamps)";
    const std::string target = "the music time's pace within 1 % of the sound's, its median within ±4 ms of it, no "
                               "gap in the sound: frames dropped rather than falling behind";
    if (!pace || !median || !gaps) {
        rows.push_back(Missing(what, target));
        return;
    }
    std::string reference = "—";
    if (r.Number("web.unthrottled.pace"))
        reference = "the same, not slowed: " + PacedFigures(r, "unthrottled");
    rows.push_back({what, PacedFigures(r, "throttled"), reference, "—", target,
                    Met(std::abs(*pace - 1) <= kWebPaceOffAtMost && std::abs(*median) <= kWebSyncMedianMsAtMost &&
                        *gaps == 0)});
}

void WebChangeRow(const Results& r, std::vector<Row>& rows)
{
    auto work = r.Number("web.change_worst_ms");
    auto gap = r.Number("web.change_gap_worst_ms");
    const std::string what = "The page live: every scene change of the run";
    const std::string target = "no frame longer than 50 ms at a scene change";
    if (!work || !gap) {
        rows.push_back(Missing(what, target));
        return;
    }
    auto scene = [&r](const std::string& name) { return Fixed(r.Number(name).value_or(0), 0); };
    std::string cpu;
    if (auto worstCpu = r.Number("web.change_cpu_worst_ms"))
        cpu = "; the processor time of its task (Chromium's trace, " + scene("web.changes_traced") +
              " changes traced) at most " + Ms(*worstCpu) + " (into scene " + scene("web.change_cpu_worst_scene") + ")";
    std::string reference = "—";
    std::string ratio = "—";
    int worstScene = -1;
    double worstDesktop = 0;
    for (int s = 1; s < kSceneCount; ++s) {
        auto median = r.Number(ChangeName(s) + ".median_ms");
        if (median && (worstScene < 0 || *median > worstDesktop))
            worstDesktop = *median, worstScene = s;
    }
    if (worstScene >= 0) {
        reference = "the desktop's slowest change (`BM_SceneChange`): " + Ms(worstDesktop) + " (into scene " +
                    std::to_string(worstScene) + ")";
        ratio = Times(*work / worstDesktop);
    }
    rows.push_back({what,
                    scene("web.changes") + " changes; the slowest pass " + Ms(*work) + " (into scene " +
                        scene("web.change_worst_scene") + ")" + cpu + "; the longest frame at a change " + Ms(*gap) +
                        " (into scene " + scene("web.change_gap_worst_scene") + ")",
                    reference, ratio, target,
                    Met(*work <= kWebChangeFrameMsAtMost && *gap <= kWebChangeFrameMsAtMost)});
}

// Each frame's music time against the music the page's audio timestamps put
// at the speaker when the frame read its time (tests/web/live_test.mjs holds
// the same bounds).
void WebSyncRow(const Results& r, std::vector<Row>& rows)
{
    auto median = r.Number("web.sync_median_ms");
    auto within = r.Number("web.sync_within_a_frame");
    const std::string what = "The page live: each frame's music time against the sound at the speaker (the page's "
                             "audio timestamps)";
    const std::string target = "≥ 90 % of the frames within a frame (16.7 ms), median within ±4 ms";
    if (!median || !within) {
        rows.push_back(Missing(what, target));
        return;
    }
    std::string reference = "—";
    if (auto desktop = r.Number("sync.pulse-pulseaudio.quiet.events.median_ms"))
        reference = "the desktop's picture after sound, libpulse on PulseAudio, quiet: median " + Ms(*desktop);
    rows.push_back({what,
                    "median " + Ms(*median) + ", " + Short(*within * 100) + " % within a frame, 90th percentile " +
                        Ms(r.Number("web.sync_p90_abs_ms").value_or(0)) + ", worst " +
                        Ms(r.Number("web.sync_worst_ms").value_or(0)) + ", over " +
                        Fixed(r.Number("web.sync_frames").value_or(0), 0) + " frames",
                    reference, "—", target,
                    Met(*within >= kWebSyncWithinAFrameAtLeast && std::abs(*median) <= kWebSyncMedianMsAtMost)});
}

// The whole show through the libpulse output on both servers, idle, beside
// two busy loops and beside a build of the project (`vornak-measure sync
// --series soundload`), with the same runs of the code before the deeper
// buffer where they were recorded.
constexpr const char* kSoundLoadPaths[] = {"pulse-pulseaudio", "pulse-pipewire"};
constexpr const char* kSoundLoadConditions[] = {"quiet", "load", "compile"};
constexpr char kSoundLoadSeries[] = "soundload.";

std::string Count(double value)
{
    return Fixed(value, 0);
}

std::string SoundLoadCells(const Results& r, const std::string& p)
{
    auto figure = [&](const std::string& name, const char* unit) {
        auto value = r.Number(p + name);
        return value ? Short(*value) + unit : std::string("—");
    };
    const std::string within = r.Number(p + "events.within") ? Count(*r.Number(p + "events.within")) + " of " +
                                                                   Count(r.Number(p + "events.expected").value_or(0))
                                                             : "—";
    std::string load = figure("load_average", "");
    if (r.Number(p + "load_average_end"))
        load += " → " + figure("load_average_end", "");
    auto count = [&](const std::string& name) {
        return r.Number(p + name) ? Count(*r.Number(p + name)) : std::string("—");
    };
    const std::string graph = r.Number(p + "graph_cycles") ? count("graph_late_cycles") + "; " +
                                                                 count("graph_player_missed") + " / " +
                                                                 count("graph_recorder_missed")
                                                           : std::string("—");
    return within + " | " + figure("events.median_ms", " ms") + " | " + figure("events.max_ms", " ms") + " | " +
           count("gaps") + " | " + count("ran_dry") + " | " + graph + " | " + figure("clock_step_behind_ms", " ms") +
           " / " + figure("clock_step_ahead_ms", " ms") + " | " + load;
}

void PrintSoundUnderLoad(const Results& r)
{
    bool any = false;
    for (const char* path : kSoundLoadPaths)
        for (const char* condition : kSoundLoadConditions)
            any = any || r.Number(std::string(kSoundLoadSeries) + path + "." + condition + ".events.expected") ||
                  r.Number(std::string(kBefore) + kSoundLoadSeries + path + "." + condition + ".events.expected");
    if (!any)
        return;
    std::printf("\n## Sound under load, the whole show\n\n");
    std::printf("`sh tools/bench.sh sound-load` (also part of `make bench`): the whole show (to %s s of music) "
                "through the show's libpulse output on each server, as in the table above: quiet; beside two busy "
                "loops (load); beside a build of a copy of the project, two jobs at a time (compile). In-scene "
                "events within one 60 Hz frame, their median and latest offset (picture minus sound), the "
                "discontinuities of the played sound (the monitor's recording against the decoded track: every "
                "place where the recorded sound is not the track's next samples), what the servers said of it: "
                "how often the player's stream ran dry (the server's underflow notices, in the show's log), and on "
                "PipeWire the graph's own account of its cycles (its profiler): cycles whose driver woke late, and "
                "the periods the player's and the recorder's nodes had not finished when the next began (sound the "
                "sink may have gone without, or the recording never got), the largest step of "
                "the show's clock against the wall clock between two pictures (behind / ahead), and the one-minute "
                "load average when the show started and when it was stopped. \"before\" is the code with the 30 ms "
                "buffer (docs/sound-load-before.txt says where its figures come from).\n\n",
                Short(r.Number(std::string(kSoundLoadSeries) + "until_s")
                          .value_or(r.Number(std::string(kBefore) + kSoundLoadSeries + "until_s").value_or(0)))
                    .c_str());
    std::printf("| Path | Condition | Code | Events within a frame | Median | Latest | Discontinuities | Ran dry | "
                "Graph: late cycles; missed periods, player / recorder | Clock step behind / ahead | Load average "
                "|\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const char* path : kSoundLoadPaths)
        for (const char* condition : kSoundLoadConditions) {
            const std::string run = std::string(path) + "." + condition + ".";
            for (const char* code : {"before", "after"}) {
                const std::string p =
                    (std::string(code) == "before" ? std::string(kBefore) : std::string()) + kSoundLoadSeries + run;
                if (!r.Number(p + "events.expected") && !r.Number(p + "gaps"))
                    continue;
                std::printf("| %s | %s | %s | %s |\n", path, condition, code, SoundLoadCells(r, p).c_str());
            }
        }
    for (const char* code : {"before", "after"}) {
        const std::string p =
            (std::string(code) == "before" ? std::string(kBefore) : std::string()) + kSoundLoadSeries + "escape.";
        if (!r.Number(p + "silence_median_ms"))
            continue;
        std::printf("\nEscape at a random moment of every scene (%s runs, PulseAudio), %s: from the key to the last "
                    "sound at the sink %s median, %s at most; to the window gone %s median.\n",
                    Count(r.Number(p + "runs").value_or(0)).c_str(), code,
                    Ms(*r.Number(p + "silence_median_ms")).c_str(),
                    Ms(r.Number(p + "silence_max_ms").value_or(0)).c_str(),
                    Ms(r.Number(p + "gone_median_ms").value_or(0)).c_str());
    }
}

void PrintSceneTables(const Results& r)
{
    auto floor = r.BenchMs("BM_ScreenMemcpy");
    std::printf("\n## Drawing, per scene\n\n");
    std::printf("Every frame of the scene at 60 frames per second on the manual clock, into an 800 × 600 surface of "
                "the display's format; each frame timed on its own over %s passes and counted by its median. "
                "The floor is one full-screen `memcpy`: %s.\n\n",
                Fixed(r.Number("BM_DrawScene/0.iterations").value_or(3), 0).c_str(),
                floor ? Ms(*floor).c_str() : kNotMeasured);
    std::printf("| Scene | Frames | Median | Slowest frame | Median ÷ floor |\n|---|---|---|---|---|\n");
    for (int s = 0; s < kSceneCount; ++s) {
        auto median = r.Number(SceneName(s) + ".median_ms");
        auto max = r.Number(SceneName(s) + ".max_ms");
        if (!median || !max) {
            std::printf("| %d | | %s | | |\n", s, kNotMeasured);
            continue;
        }
        std::printf("| %d | %s | %s | %s | %s |\n", s, Fixed(r.Number(SceneName(s) + ".frames").value_or(0), 0).c_str(),
                    Ms(*median).c_str(), Ms(*max).c_str(), floor ? Times(*median / *floor).c_str() : "");
    }
    std::printf("\n## Scene changes\n\n");
    std::printf("The `Update` that frees the old scene's images and loads the new scene's, and the first `Draw` "
                "after it, repeated; the reference is a 60 Hz frame (16.7 ms). Scene 0 is its load in `Init`, "
                "part of the start-up.\n\n");
    bool web = r.Number("web.changes").has_value();
    if (web)
        std::printf("The page's columns: the live page's pass that changed scene (wall time) and the processor time "
                    "of the page's task that ran it (Chromium's trace), once each.\n\n");
    std::printf("| Into scene | Median | Slowest | Median ÷ 16.7 ms |%s\n|---|---|---|---|%s\n",
                web ? " The page: pass | The page: processor |" : "", web ? "---|---|" : "");
    for (int s = 0; s < kSceneCount; ++s) {
        std::string page;
        if (web) {
            auto pass = r.Number("web.change." + std::to_string(s) + ".work_ms");
            auto cpu = r.Number("web.change." + std::to_string(s) + ".cpu_ms");
            page = " " + (pass ? Ms(*pass) : std::string()) + " | " + (cpu ? Ms(*cpu) : std::string()) + " |";
        }
        auto median = r.Number(ChangeName(s) + ".median_ms");
        auto max = r.Number(ChangeName(s) + ".max_ms");
        if (!median || !max) {
            std::printf("| %d | %s | | |%s\n", s, kNotMeasured, page.c_str());
            continue;
        }
        std::printf("| %d | %s | %s | %s |%s\n", s, Ms(*median).c_str(), Ms(*max).c_str(),
                    Times(*median / kFrameMs).c_str(), page.c_str());
    }
}

void PrintMachine(const Results& r)
{
    std::printf("## Machine\n\n");
    std::printf("- Processor: %s; %s cores\n", r.Text("machine.cpu").c_str(), r.Text("machine.cores").c_str());
    std::printf("- Load average when the run started: %s\n", r.Text("machine.load").c_str());
    double load = std::atof(r.Text("machine.load", "0").c_str());
    double cores = std::atof(r.Text("machine.cores", "0").c_str());
    if (cores > 0 && load > cores)
        std::printf("- More runnable work than cores at the start: the figures in processor time hold, those in "
                    "wall-clock time (start-up, the clock, the live pacing) are stretched by waiting for a core\n");
    std::printf("- System: %s, kernel %s\n", r.Text("machine.os").c_str(), r.Text("machine.kernel").c_str());
    std::printf("- Libraries: %s\n", r.Text("machine.libraries").c_str());
    std::printf("- Build: %s, %s\n", r.Text("machine.build").c_str(), r.Text("machine.compiler").c_str());
    std::printf("- Run: %s, %s\n", r.Text("machine.date").c_str(), r.Text("machine.duration", "").c_str());
}

}  // namespace

bool WriteReport(const std::string& resultsPath, const std::string& beforePath, const std::string& soundLoadBeforePath)
{
    std::ifstream in(resultsPath);
    if (!in)
        return false;
    Results r(in);
    if (!beforePath.empty()) {
        std::ifstream before(beforePath);
        if (!before)
            return false;
        r.Add(before, kBefore);
    }
    if (!soundLoadBeforePath.empty()) {
        std::ifstream before(soundLoadBeforePath);
        if (before)
            r.Add(before, kBefore);
    }
    std::printf("# Benchmarks\n\n");
    std::printf("Written by `make bench` (tools/bench.sh) from one run; do not edit by hand. The machines are shared "
                "and noisy, so every figure is the median of repeated measurements and what holds is its ratio "
                "to the reference measured in the same run.\n\n");
    PrintMachine(r);
    std::printf("\n## Targets\n\n");
    std::vector<Row> rows;
    FadeRows(r, rows);
    DrawRows(r, rows);
    ChangeRow(r, rows);
    StartupRow(r, rows);
    OfflineRow(r, rows);
    ClockRow(r, rows);
    LiveRows(r, rows);
    VideoRow(r, rows);
    EscapeRow(r, rows);
    ServerFaultRows(r, rows);
    SyncRows(r, rows);
    DesktopSyncRows(r, rows);
    WebTransferRow(r, rows);
    WebSecondVisitRow(r, rows);
    WebFirstFrameRow(r, rows);
    WebWorkRow(r, rows);
    WebThrottledRow(r, rows);
    WebChangeRow(r, rows);
    WebSyncRow(r, rows);
    PrintRows(rows);
    PrintSceneTables(r);
    PrintSyncTables(r);
    PrintSoundUnderLoad(r);
    return true;
}

bool WriteSoundLoadReport(const std::string& resultsPath, const std::string& beforePath)
{
    std::ifstream in(resultsPath);
    if (!in)
        return false;
    Results r(in);
    if (!beforePath.empty()) {
        std::ifstream before(beforePath);
        if (before)
            r.Add(before, kBefore);
    }
    PrintSoundUnderLoad(r);
    return true;
}
