// vornak-measure: the whole-process measurements of `make bench`, each printed
// as "name value" lines, and the report that turns all figures into
// BENCHMARKS.md. tools/bench.sh runs it. The runs that open a display start a
// private Xvfb of their own (harness/x_server.h).
//
//   vornak-measure startup --show PATH --preload LIB [--runs N]
//   vornak-measure live    --show PATH --loop PATH --preload LIB [--seconds S] [--runs N]
//   vornak-measure offline --capture PATH [--runs N]
//   vornak-measure video   --capture PATH --show PATH --dir DIR [--seconds S] [--runs N]
//   vornak-measure escape  --testbed PATH --loop PATH [--runs N]   (the show through a PulseAudio server of its own)
//   vornak-measure server-faults --show PATH [--runs N]   (a sound server that never answers; a killed PulseAudio)
//   vornak-measure sync    --show PATH --capture PATH --track FILE [--paths P,...] [--conditions quiet,load]
//                          [--until SECONDS] [--events FILE]   (bench/sync/sync_measure.h)
//                          [--series NAME] [--compile-source DIR]
//   vornak-measure report  RESULTS [BEFORE [SOUND_LOAD_BEFORE]]   (BEFORE: sync figures from before the sync
//                          work; SOUND_LOAD_BEFORE: the whole-show runs under load of the code before)
//   vornak-measure report-sound-load RESULTS [SOUND_LOAD_BEFORE]   (that section alone)
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "escape/window_watch.h"
#include "harness/damage_watch.h"
#include "harness/x_server.h"
#include "report.h"
#include "support/monitor_recorder.h"
#include "support/silent_socket.h"
#include "support/sound_server.h"
#include "show/schedule.h"
#include "sync/sync_measure.h"
#include "timed_runs.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kRunLimit = std::chrono::seconds(1800);
constexpr double kMsPerSecond = 1000.0;
constexpr double kKbPerMb = 1024.0;

struct Arguments {
    std::string command;
    std::map<std::string, std::string> values;  // --name value
    std::vector<std::string> rest;

    std::string Get(const std::string& name, const std::string& fallback = "") const
    {
        auto found = values.find(name);
        return found == values.end() ? fallback : found->second;
    }
    int GetInt(const std::string& name, int fallback) const
    {
        std::string text = Get(name);
        return text.empty() ? fallback : std::atoi(text.c_str());
    }
};

Arguments Parse(int argc, char** argv)
{
    Arguments a;
    if (argc > 1)
        a.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0 && i + 1 < argc)
            a.values[arg.substr(2)] = argv[++i];
        else
            a.rest.push_back(arg);
    }
    return a;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Print(const std::string& name, double value)
{
    std::printf("%s %.6g\n", name.c_str(), value);
    std::fflush(stdout);
}

bool Check(const ProcessRun& run, const std::string& what)
{
    if (run.started && run.status == 0)
        return true;
    std::fprintf(stderr, "vornak-measure: %s ended with status %d\n", what.c_str(), run.status);
    return false;
}

std::string TempPath(const std::string& name)
{
    return "/tmp/vornak-measure-" + std::to_string(getpid()) + "-" + name;
}

// Starts the private X server of a run that opens the display; false, with
// one line, when none could be started.
bool StartXServer(XServer& server)
{
    if (server.Start())
        return true;
    std::fprintf(stderr, "vornak-measure: no X server could be started; the runs under Xvfb are left out\n");
    return false;
}

struct Pacing {
    double flipsPerSecond = 0;  // between the first flip and the last
    double workMedianMs = 0;    // from a flip's return to the next flip's call
    double workMaxMs = 0;
};

// What the preload library wrote at the program's exit; zeros when nothing.
Pacing ReadPacing(const std::string& path)
{
    Pacing p;
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        long flips = 0;
        double seconds = 0;
        if (std::fscanf(in, "%ld %lf %lf %lf", &flips, &seconds, &p.workMedianMs, &p.workMaxMs) == 4 && flips > 1 &&
            seconds > 0)
            p.flipsPerSecond = static_cast<double>(flips - 1) / seconds;
        std::fclose(in);
    }
    return p;
}

// Process start to the end of SDL_SetVideoMode (the reference) and to the
// return of the first SDL_Flip (the first frame on the display), of the show
// under the X server, the runs alternating so that both see the same load;
// and, inside each run to the first frame, the time from the end of
// SDL_SetVideoMode to the first frame drawn and to the first frame shown,
// which pairs both ends in one process and so leaves out the noise of
// starting a process.
int Startup(const Arguments& a)
{
    const int runs = a.GetInt("runs", 15);
    XServer server;
    if (!StartXServer(server))
        return 1;
    std::map<std::string, std::vector<double>> toStop;
    std::vector<double> toDrawn, toShown;
    const std::string timesPath = TempPath("startup.times");
    for (int i = 0; i < runs; ++i) {
        for (const char* stop : {"video", "frame"}) {
            ProcessSpec spec{{a.Get("show")},
                             {"DISPLAY=" + server.Display(), "SDL_AUDIODRIVER=dummy", "LD_PRELOAD=" + a.Get("preload"),
                              std::string("VORNAK_BENCH_STOP=") + stop, "VORNAK_BENCH_TIMES=" + timesPath}};
            unlink(timesPath.c_str());
            ProcessRun run = RunToEnd(spec, 60s);
            if (!Check(run, std::string("the show stopped at ") + stop))
                return 1;
            toStop[stop].push_back(run.wallSeconds * kMsPerSecond);
            double drawn = 0, shown = 0;
            if (FILE* in = std::fopen(timesPath.c_str(), "r")) {
                if (std::fscanf(in, "%lf %lf", &drawn, &shown) == 2) {
                    toDrawn.push_back(drawn);
                    toShown.push_back(shown);
                }
                std::fclose(in);
            }
        }
    }
    unlink(timesPath.c_str());
    Print("startup.video_mode_ms", Median(toStop["video"]));
    Print("startup.first_frame_ms", Median(toStop["frame"]));
    Print("startup.after_video_mode_drawn_ms", Median(toDrawn));
    Print("startup.after_video_mode_shown_ms", Median(toShown));
    Print("startup.runs", runs);
    return 0;
}

// The live show and the bare fill-and-flip loop, side by side for the same
// time under the same X server with paced flips, so that both meet the same
// load of a shared machine.
int Live(const Arguments& a)
{
    const int runs = a.GetInt("runs", 3);
    const int seconds = a.GetInt("seconds", 30);
    const std::vector<std::string> programs = {"loop", "show"};
    XServer server;
    if (!StartXServer(server))
        return 1;
    std::map<std::string, std::vector<double>> figures;
    for (int i = 0; i < runs; ++i) {
        std::vector<ProcessSpec> specs;
        for (const std::string& who : programs)
            specs.push_back({{a.Get(who)},
                             {"DISPLAY=" + server.Display(), "SDL_AUDIODRIVER=dummy", "LD_PRELOAD=" + a.Get("preload"),
                              "VORNAK_BENCH_FLIPS=" + TempPath(who + ".flips")}});
        std::vector<ProcessRun> ran = RunTogetherFor(specs, std::chrono::seconds(seconds));
        for (size_t p = 0; p < programs.size(); ++p) {
            const std::string& who = programs[p];
            const std::string flipsPath = TempPath(who + ".flips");
            Pacing pacing = ReadPacing(flipsPath);
            unlink(flipsPath.c_str());
            if (!Check(ran[p], "the " + who + " (ended by SIGTERM)"))
                return 1;
            figures[who + ".cpu_s"].push_back(ran[p].cpuSeconds);
            figures[who + ".peak_mb"].push_back(static_cast<double>(ran[p].peakResidentKb) / kKbPerMb);
            figures[who + ".flips_per_s"].push_back(pacing.flipsPerSecond);
            figures[who + ".work_median_ms"].push_back(pacing.workMedianMs);
            figures[who + ".work_max_ms"].push_back(pacing.workMaxMs);
            figures[who + ".wall_s"].push_back(ran[p].wallSeconds);
        }
    }
    for (const auto& [name, values] : figures)
        Print("live." + name, name.find("peak") != std::string::npos || name.find("max") != std::string::npos
                                  ? *std::max_element(values.begin(), values.end())
                                  : Median(values));
    Print("live.seconds", seconds);
    Print("live.runs", runs);
    return 0;
}

// The whole show at 60 frames per second by the capture tool, writing nothing.
int Offline(const Arguments& a)
{
    const int runs = a.GetInt("runs", 3);
    std::vector<double> wall, cpu, peak;
    for (int i = 0; i < runs; ++i) {
        ProcessSpec spec{{a.Get("capture"), "--run", "--quiet"}, {"SDL_VIDEODRIVER=dummy"}};
        ProcessRun run = RunToEnd(spec, kRunLimit);
        if (!Check(run, "vornak-capture --run"))
            return 1;
        wall.push_back(run.wallSeconds);
        cpu.push_back(run.cpuSeconds);
        peak.push_back(static_cast<double>(run.peakResidentKb) / kKbPerMb);
    }
    Print("offline.wall_s", Median(wall));
    Print("offline.cpu_s", Median(cpu));
    Print("offline.peak_mb", *std::max_element(peak.begin(), peak.end()));
    Print("offline.runs", runs);
    return 0;
}

// The first seconds of the show as the capture tool's H.264 video, decoded by
// ffmpeg to nothing, against the show drawing the same seconds offline (every
// frame in memory, nothing shown, as ffmpeg decodes without showing); the
// video's size beside the show's executable.
int Video(const Arguments& a)
{
    const int runs = a.GetInt("runs", 3);
    const int seconds = a.GetInt("seconds", 30);
    std::string video = a.Get("dir", "/tmp") + "/vornak-bench-" + std::to_string(seconds) + "s.mp4";
    ProcessSpec encode{{a.Get("capture"), "--video", video, "--to", std::to_string(seconds), "--quiet"},
                       {"SDL_VIDEODRIVER=dummy"}};
    if (!Check(RunToEnd(encode, kRunLimit), "vornak-capture --video"))
        return 1;
    std::vector<double> cpu, wall, drawCpu;
    for (int i = 0; i < runs; ++i) {
        ProcessSpec decode{{"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-f", "null", "-"}};
        ProcessRun run = RunToEnd(decode, kRunLimit);
        if (!Check(run, "ffmpeg decoding the video"))
            return 1;
        cpu.push_back(run.cpuSeconds);
        wall.push_back(run.wallSeconds);
        ProcessSpec draw{{a.Get("capture"), "--run", "--to", std::to_string(seconds), "--quiet"},
                         {"SDL_VIDEODRIVER=dummy"}};
        ProcessRun drawn = RunToEnd(draw, kRunLimit);
        if (!Check(drawn, "vornak-capture --run"))
            return 1;
        drawCpu.push_back(drawn.cpuSeconds);
    }
    Print("video.decode_cpu_s", Median(cpu));
    Print("video.decode_wall_s", Median(wall));
    Print("video.draw_cpu_s", Median(drawCpu));
    Print("video.seconds", seconds);
    Print("video.bytes", static_cast<double>(FileSize(video)));
    Print("video.show_bytes", static_cast<double>(FileSize(a.Get("show"))));
    std::string stripped = TempPath("stripped");
    if (Check(RunToEnd({{"strip", "-o", stripped, a.Get("show")}}, 60s), "strip"))
        Print("video.show_stripped_bytes", static_cast<double>(FileSize(stripped)));
    unlink(stripped.c_str());
    unlink(video.c_str());
    return 0;
}

constexpr const char* kShowCaption = "Krumlo - VORNAK";
constexpr const char* kLoopCaption = "vornak-flip-loop";
constexpr auto kWindowLimit = 30000ms;
constexpr auto kEscapeLimit = 20000ms;  // longer is a hang
constexpr auto kKillGrace = 10000ms;
constexpr int kEscapeSeed = 2026;       // the same moments in every run of make bench
constexpr int kEarliestEscapeMs = 300, kLatestEscapeMs = 1500;  // after the window appears
constexpr double kEscapeRecordSeconds = 120;

using Clock = std::chrono::steady_clock;

double MonotonicMs(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// When the testbed's loop ended, in milliseconds of the monotonic clock; 0 when not written.
double LoopEndedMs(const std::string& timingPath)
{
    double at = 0;
    if (FILE* in = std::fopen(timingPath.c_str(), "r")) {
        char event[32];
        double ms = 0;
        while (std::fscanf(in, "%31s %lf", event, &ms) == 2) {
            if (std::string(event) == "loop-ended")
                at = ms;
        }
        std::fclose(in);
    }
    return at;
}

struct EscapeRun {
    bool ok = false;
    double sendMs = 0;      // xdotool's own run, the key going down somewhere inside it
    double loopEndMs = 0;   // from the key to the end of the show's loop (testbed only)
    double exitMs = 0;      // from the key to the end of the process
    double goneMs = 0;      // from the key to the window unmapped or destroyed
    double silenceMs = -1;  // from the key to the last sound the sink played; -1: none recorded
};

// The moment the sink played the last sound the recorder holds; 0 when it
// holds none.
double LastSoundMs(const MonitorRecorder& recorder)
{
    const std::vector<int16_t>& pcm = recorder.Pcm();
    for (int64_t sample = recorder.Samples() - 1; sample >= 0; --sample) {
        if (pcm[2 * sample] != 0 || pcm[2 * sample + 1] != 0)
            return recorder.SampleMs(static_cast<double>(sample + 1));
    }
    return 0;
}

// Starts the program, waits for its window and a random moment, holds Escape
// until the program ends. Times count from the key's arrival at the X server
// (its own time of the event), or from the start of xdotool where the event
// was not seen.
EscapeRun HoldEscape(const XServer& server, const ProcessSpec& spec, const std::string& caption, std::mt19937& random,
                     const std::string& timingPath, MonitorRecorder* recorder)
{
    EscapeRun result;
    const pid_t pid = server.StartWithWindow(spec, caption, kWindowLimit);
    if (pid < 0)
        return result;
    WindowWatch window;
    const bool watching = window.Start(server.Display(), caption);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(kEarliestEscapeMs, kLatestEscapeMs)(random)));
    const auto pressing = Clock::now();
    server.Xdo("keydown Escape");
    const auto sent = Clock::now();
    ProcessEnd end;
    if (WaitFor(pid, kEscapeLimit, &end) < 0)
        end = Stop(pid, SIGKILL, kKillGrace);
    const auto ended = Clock::now();
    server.Xdo("keyup Escape");
    window.Stop();
    if (recorder != nullptr)
        recorder->Stop();
    const double keyMs = watching && window.KeyDownMs() > 0 ? window.KeyDownMs() : MonotonicMs(pressing);
    result.ok = end.status == 0 && watching && window.GoneMs() > 0;
    result.sendMs = std::chrono::duration<double, std::milli>(sent - pressing).count();
    result.exitMs = MonotonicMs(ended) - keyMs;
    result.goneMs = window.GoneMs() - keyMs;
    if (recorder != nullptr && LastSoundMs(*recorder) > 0)
        result.silenceMs = LastSoundMs(*recorder) - keyMs;
    if (!timingPath.empty())
        result.loopEndMs = LoopEndedMs(timingPath) - keyMs;
    return result;
}

void PrintSpread(const std::string& name, const std::vector<double>& values)
{
    if (values.empty())
        return;
    Print(name + "_median_ms", Median(values));
    Print(name + "_max_ms", *std::max_element(values.begin(), values.end()));
}

// Escape held at a random moment of each scene, the show's testbed (the program
// started in a chosen scene, writing when its loop ended) playing through a
// PulseAudio server of our own (whose sink's monitor tells when the sound
// stopped), and the bare flip loop taking turns: from the key to silence, to
// the window gone, to the end of the show's loop and to the end of each
// process. The key is sent by xdotool; its moment is the X server's.
int Escape(const Arguments& a)
{
    const int runs = std::max(1, a.GetInt("runs", 20));
    XServer server;
    if (!StartXServer(server))
        return 1;
    SoundServer sound(SoundServerKind::kPulseAudio);
    if (!sound.Start()) {
        std::fprintf(stderr, "vornak-measure: no PulseAudio server: %s\n", sound.Error().c_str());
        return 1;
    }
    std::mt19937 random(kEscapeSeed);
    std::vector<double> loopEnd, showExit, loopExit, send, silence, gone, loopGone;
    const std::string timingPath = TempPath("escape.timing");
    for (int i = 0; i < runs; ++i) {
        unlink(timingPath.c_str());
        std::vector<std::string> env = sound.ClientEnv();
        env.push_back("VORNAK_TESTBED_SCENE=" + std::to_string(i % kSceneCount));
        env.push_back("VORNAK_TESTBED_TIMING=" + timingPath);
        ProcessSpec show{{a.Get("testbed")}, env, {"SDL_AUDIODRIVER", "VORNAK_AUDIO"}};
        MonitorRecorder recorder;
        if (!recorder.Start(sound.PulseServer(), sound.MonitorName(), kEscapeRecordSeconds)) {
            std::fprintf(stderr, "vornak-measure: the sink's monitor: %s\n", recorder.Error().c_str());
            return 1;
        }
        EscapeRun s = HoldEscape(server, show, kShowCaption, random, timingPath, &recorder);
        EscapeRun l =
            HoldEscape(server, {{a.Get("loop")}, {"SDL_AUDIODRIVER=dummy"}}, kLoopCaption, random, "", nullptr);
        if (!s.ok || !l.ok || s.loopEndMs <= 0 || s.silenceMs < 0) {
            std::fprintf(stderr, "vornak-measure: run %d: Escape did not end the %s with status 0%s\n", i + 1,
                         s.ok && s.loopEndMs > 0 ? "flip loop" : "show",
                         s.silenceMs < 0 ? " (no sound reached the sink)" : "");
            return 1;
        }
        loopEnd.push_back(s.loopEndMs);
        showExit.push_back(s.exitMs);
        loopExit.push_back(l.exitMs);
        silence.push_back(s.silenceMs);
        gone.push_back(s.goneMs);
        loopGone.push_back(l.goneMs);
        send.push_back(s.sendMs);
        send.push_back(l.sendMs);
    }
    unlink(timingPath.c_str());
    PrintSpread("escape.silence", silence);
    PrintSpread("escape.gone", gone);
    PrintSpread("escape.reference_gone", loopGone);
    PrintSpread("escape.loop_end", loopEnd);
    PrintSpread("escape.exit", showExit);
    PrintSpread("escape.reference_exit", loopExit);
    Print("escape.send_median_ms", Median(send));
    Print("escape.runs", runs);
    return 0;
}

constexpr auto kFirstPictureWait = 10s;     // a start held up by SDL's own wait takes half a minute
constexpr auto kPlayBeforeKill = 20s;       // as a viewer's server died, twenty seconds into the show
constexpr auto kServerAwayFor = 1s;         // then it is started again
constexpr auto kWatchAfterRestart = 4s;
constexpr auto kStopGrace = 5s;

// From the program's start to the screen's first change after its window
// appeared: its first picture. 0 when none came within kFirstPictureWait.
double FirstPictureMs(const XServer& server, const ProcessSpec& spec)
{
    DamageWatch screen;
    if (!screen.Start(server.Display()))
        return 0;
    const double spawnedMs = MonotonicMs(Clock::now());
    const pid_t pid = server.StartWithWindow(spec, kShowCaption, kWindowLimit);
    if (pid < 0)
        return 0;
    const double windowMs = MonotonicMs(Clock::now());
    double firstMs = 0;
    for (auto waited = 0ms; waited < kFirstPictureWait && firstMs == 0; waited += 10ms) {
        std::this_thread::sleep_for(10ms);
        firstMs = FirstReportMs(screen.ChangesMs(), windowMs);
    }
    Stop(pid, SIGKILL, kStopGrace);
    return firstMs > 0 ? firstMs - spawnedMs : 0;
}

// The longest the screen stood still, and the longest without a picture given
// to it, from a kill of the PulseAudio server the show plays through (at
// kPlayBeforeKill) to kWatchAfterRestart after it was started again
// (kServerAwayFor later); and the same in the stretch as long before the kill.
struct KillRun {
    bool ok = false;
    double stillMs = 0, pausedMs = 0, stillBeforeMs = 0;
};

KillRun WatchAKill(const XServer& server, SoundServer& sound, const std::string& show)
{
    KillRun run;
    DamageWatch screen;
    if (!screen.Start(server.Display()))
        return run;
    std::vector<std::string> env = sound.ClientEnv();
    const pid_t pid = server.StartWithWindow({{show, "--window"}, env, {"SDL_AUDIODRIVER", "VORNAK_AUDIO"}},
                                             kShowCaption, kWindowLimit);
    if (pid < 0)
        return run;
    std::this_thread::sleep_for(kPlayBeforeKill);
    const double killedMs = MonotonicMs(Clock::now());
    sound.Kill();
    std::this_thread::sleep_for(kServerAwayFor);
    const bool back = sound.Start();
    std::this_thread::sleep_for(kWatchAfterRestart);
    const double endMs = MonotonicMs(Clock::now());
    const ProcessEnd end = Stop(pid, SIGTERM, kStopGrace);
    screen.Stop();
    const std::vector<double> changes = screen.ChangesMs();
    run.ok = back && end.status == 0;
    run.stillMs = LongestStillMs(changes, killedMs, endMs);
    run.pausedMs = LongestStillMs(screen.ReportsMs(), killedMs, endMs);
    run.stillBeforeMs = LongestStillMs(changes, killedMs - (endMs - killedMs), killedMs);
    return run;
}

// The start with a sound server that takes the connection and never answers
// (the automatic choice, no sound card: the show ends on the silent sink),
// against the same start with the silent sink asked for, the runs taking
// turns; then the show through a PulseAudio server of our own killed twenty
// seconds in and started again a second later.
int ServerFaults(const Arguments& a)
{
    const int runs = std::max(1, a.GetInt("runs", 5));
    XServer server;
    if (!StartXServer(server))
        return 1;
    const std::string folder = TempPath("silent-server");
    mkdir(folder.c_str(), 0700);
    std::vector<double> hung, reference;
    {
        SilentSocket silent(folder + "/native");
        const std::vector<std::string> env = {"PULSE_SERVER=" + silent.PulseServer(), "XDG_RUNTIME_DIR=" + folder,
                                              "PIPEWIRE_RUNTIME_DIR=" + folder};
        const std::vector<std::string> unset = {"SDL_AUDIODRIVER", "VORNAK_AUDIO", "ALSA_CONFIG_PATH"};
        std::vector<std::string> silentEnv = env;
        silentEnv.push_back("VORNAK_AUDIO=silent");
        for (int i = 0; i < runs && silent.Listening(); ++i) {
            hung.push_back(FirstPictureMs(server, {{a.Get("show"), "--window"}, env, unset}));
            reference.push_back(FirstPictureMs(server, {{a.Get("show"), "--window"}, silentEnv, unset}));
        }
    }
    rmdir(folder.c_str());
    const auto none = [](double ms) { return ms <= 0; };
    if (hung.empty() || std::any_of(reference.begin(), reference.end(), none)) {
        std::fprintf(stderr, "vornak-measure: the show showed no picture without a sound server\n");
        return 1;
    }
    Print("faults.hung_first_picture_median_ms", Median(hung));
    Print("faults.hung_first_picture_max_ms", *std::max_element(hung.begin(), hung.end()));
    Print("faults.hung_no_picture_runs", static_cast<double>(std::count_if(hung.begin(), hung.end(), none)));
    Print("faults.reference_first_picture_median_ms", Median(reference));

    SoundServer sound(SoundServerKind::kPulseAudio);
    if (!sound.Start()) {
        std::fprintf(stderr, "vornak-measure: no PulseAudio server: %s\n", sound.Error().c_str());
        return 1;
    }
    std::vector<double> still, paused, stillBefore;
    const int killRuns = std::max(1, runs / 2);
    for (int i = 0; i < killRuns; ++i) {
        const KillRun run = WatchAKill(server, sound, a.Get("show"));
        if (!run.ok) {
            std::fprintf(stderr, "vornak-measure: kill run %d: the server or the show did not come through\n", i + 1);
            return 1;
        }
        still.push_back(run.stillMs);
        paused.push_back(run.pausedMs);
        stillBefore.push_back(run.stillBeforeMs);
    }
    PrintSpread("faults.kill_still", still);
    PrintSpread("faults.kill_paused", paused);
    PrintSpread("faults.kill_reference_still", stillBefore);
    Print("faults.kill_runs", killRuns);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments a = Parse(argc, argv);
    if (a.command == "startup")
        return Startup(a);
    if (a.command == "live")
        return Live(a);
    if (a.command == "offline")
        return Offline(a);
    if (a.command == "video")
        return Video(a);
    if (a.command == "escape")
        return Escape(a);
    if (a.command == "server-faults")
        return ServerFaults(a);
    if (a.command == "sync")
        return MeasureSync(a.values);
    if (a.command == "report" && !a.rest.empty() && a.rest.size() <= 3)
        return WriteReport(a.rest[0], a.rest.size() > 1 ? a.rest[1] : "", a.rest.size() > 2 ? a.rest[2] : "") ? 0 : 1;
    if (a.command == "report-sound-load" && !a.rest.empty() && a.rest.size() <= 2)
        return WriteSoundLoadReport(a.rest[0], a.rest.size() > 1 ? a.rest[1] : "") ? 0 : 1;
    std::fprintf(stderr, "usage: vornak-measure startup|live|offline|video|escape|server-faults|sync [--name value ...] | report RESULTS | report-sound-load RESULTS\n");
    return 2;
}
