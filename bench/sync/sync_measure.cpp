/*
 * Measures how late or early the picture is against the sound when the show is played on a real
 * sound server and desktop. MeasureSync takes the expected events from Choreography, has the
 * capture tool make still pictures once for all runs, then goes through desktops, sound paths and
 * conditions. For each combination Play records sound and screen together into a Run, and Analyse
 * finds each event in both recordings and prints the difference as "name value" lines. The
 * References are tied to the events by index, so the event list must stay unchanged between making
 * them and the last Analyse. Pictures arrive on a recorder's thread while Play waits, and are
 * analysed after the recorders have stopped. A signal sets stopRequested, which Play's waiting
 * loop polls.
 */
#include "sync/sync_measure.h"

#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "harness/desktop.h"
#include "platform/audio/output_pulse.h"
#include "support/sound_server.h"
#include "timed_runs.h"
#include "sync/choreography.h"
#include "sync/compositor_recorder.h"
#include "support/graph_profile.h"
#include "support/monitor_recorder.h"
#include "sync/screen_recorder.h"
#include "support/track_match.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 60;           // a 60 Hz frame: the ± bound of "in sync"
constexpr int kCell = 40;                          // pixels a side of a signature cell
// The 800 x 600 screen gives 20 x 15 cells. The cell size must divide both sides, or the right and
// bottom edges would be left out of the signature.
constexpr int kCellsX = 800 / kCell, kCellsY = 600 / kCell;
constexpr int kWatchThreshold = 40;                // a channel differing by more: a moved pixel
constexpr int kMovedPixels = 20;                   // a jolt of one pixel moves hundreds
constexpr double kBeatLookBack = 0.25;             // s of music before a beat searched (the fade drifts)
constexpr double kSearchAfterMs = 700;             // how late a picture is still looked for
constexpr double kChangeLookBackMs = 1500;
constexpr double kReferenceLead = 0.05;            // s before an event its still picture is taken
constexpr double kChangeReferenceSpan = 0.1;       // s either side of a change its pictures are taken
constexpr auto kRunAllowance = 120s;               // beyond the music time measured: start-up, gaps in the sound
constexpr auto kAfterEnd = 1500ms;                 // pictures kept after the end was seen
constexpr int kEndPictures = 30;                   // in a row of the scene after the last change: the end
constexpr auto kLatencyPoll = 500ms;
// The recorder's fragments on PipeWire: its graph runs at the smallest period
// any client asks for, and the measurement must not set the player's period.
constexpr int kPipeWireFragmentMs = 50;
// How long the show is given to end after SIGTERM.
constexpr auto kShowEndLimit = 15s;
constexpr int kLitBelow = 233;                     // a white key's red channel: lit 211, unlit 255
constexpr int kBlackAtMost = 30;                   // the lit black key is drawn black; unlit ones are grey

// SIGINT or SIGTERM: the run in progress ends early and everything it
// started is stopped as after a normal run.
std::atomic<bool> stopRequested{false};

// Runs as a signal handler, so it does no more than set the flag. Play sees it at its next poll,
// at most about half a second later, and still goes through its normal clean-up.
void RequestStop(int)
{
    stopRequested = true;
}

// How the show's sound reaches the server: its own output on the server's
// client library (forced, so that a failure to open it shows), or SDL's
// device through one of SDL's drivers.
struct Path {
    // What --paths selects by, and part of the name of each printed figure.
    const char* name;
    SoundServerKind server;
    const char* sdlDriver;  // null: the show's libpulse output
};
constexpr Path kPaths[] = {
    {"pulse-pulseaudio", SoundServerKind::kPulseAudio, nullptr},
    {"pulse-pipewire", SoundServerKind::kPipeWire, nullptr},
    {"sdl-pipewire", SoundServerKind::kPipeWire, "pipewire"},
    {"sdl-pulseaudio", SoundServerKind::kPulseAudio, "pulseaudio"},
};
// Each name here must be one of kPaths, because MeasureSync gives up with status 2 at a name it
// cannot find.
constexpr char kDefaultPaths[] = "pulse-pulseaudio,pulse-pipewire,sdl-pipewire,sdl-pulseaudio";

// Environment entries that pin the show to this path's output. The SDL driver is named as well, so
// that SDL does not choose one by itself.
std::vector<std::string> OutputEnv(const Path& path)
{
    if (path.sdlDriver == nullptr)
        return {"VORNAK_AUDIO=pulse"};
    return {"VORNAK_AUDIO=sdl", std::string("SDL_AUDIODRIVER=") + path.sdlDriver};
}

std::string OutputName(const Path& path)
{
    return path.sdlDriver == nullptr ? "libpulse" : std::string("SDL's ") + path.sdlDriver + " driver";
}

// Rows from the top down with no padding between them: pixel (x, y) starts at (y * width + x) * 3.
struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue
};

// Reads in libpng's two steps: the header first, then the pixels converted to 8-bit RGB whatever
// the file holds. A failure in either step gives nullopt.
std::optional<Rgb> LoadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Rgb rgb;
    rgb.width = static_cast<int>(image.width);
    rgb.height = static_cast<int>(image.height);
    // The size depends on image.format, so the format must be set before this.
    rgb.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.pixels.data(), 0, nullptr))
        return std::nullopt;
    return rgb;
}

using Signature = std::array<float, kCellsX * kCellsY * 3>;

// Mean colour of every cell; `pixel(x, y)` gives red, green, blue.
template <typename PixelAt>
Signature MakeSignature(PixelAt pixel)
{
    // Takes every second pixel in both directions, so a 40 x 40 cell is averaged over 20 x 20 =
    // 400 samples, which is the kCell * kCell / 4 divided by below. `pixel` must be valid over the
    // whole 800 x 600 area.
    Signature s{};
    for (int cy = 0; cy < kCellsY; ++cy)
        for (int cx = 0; cx < kCellsX; ++cx) {
            double sum[3] = {0, 0, 0};
            for (int y = cy * kCell; y < (cy + 1) * kCell; y += 2)
                for (int x = cx * kCell; x < (cx + 1) * kCell; x += 2) {
                    const auto [r, g, b] = pixel(x, y);
                    sum[0] += r, sum[1] += g, sum[2] += b;
                }
            // Three floats a cell, row by row: cell (cx 2, cy 1) has its red at (1 * 20 + 2) * 3 =
            // 66.
            for (int c = 0; c < 3; ++c)
                s[(cy * kCellsX + cx) * 3 + c] = static_cast<float>(sum[c] / (kCell * kCell / 4));
        }
    return s;
}

// Sum of the absolute differences over the 900 values. It has no threshold of its own; callers
// compare two distances with each other.
double Distance(const Signature& a, const Signature& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum;
}

// Turns the screen's blue, green, red order into the red, green, blue of the stills, so that
// signatures from both can be compared. Holds a reference, so the image must outlive it.
struct ScreenPixel {
    const ScreenImage& image;
    std::array<int, 3> operator()(int x, int y) const
    {
        const uint8_t* p = image.At(x, y);
        return {p[2], p[1], p[0]};
    }
};

struct RgbPixel {
    const Rgb& image;
    std::array<int, 3> operator()(int x, int y) const
    {
        const uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

// A region of the screen and what it shows at rest.
struct Watch {
    // The reference is a whole-screen still, not one cut to the box, so the same x and y index
    // both pictures.
    Box box;
    Rgb reference;
};

// Counts the pixels of the box where at least one channel differs from the still by more than
// kWatchThreshold. The result 0 therefore means "within the threshold", not identical bytes.
int MovedPixels(const Watch& w, const ScreenImage& image)
{
    int moved = 0;
    for (int y = w.box.y; y < w.box.y + w.box.h; ++y)
        for (int x = w.box.x; x < w.box.x + w.box.w; ++x) {
            const uint8_t* s = image.At(x, y);
            // The still is red first and the screen blue first, hence s[2] against r[0] and s[0]
            // against r[2] below.
            const uint8_t* r = w.reference.pixels.data() + (static_cast<size_t>(y) * w.reference.width + x) * 3;
            if (std::abs(s[2] - r[0]) > kWatchThreshold || std::abs(s[1] - r[1]) > kWatchThreshold ||
                std::abs(s[0] - r[2]) > kWatchThreshold)
                ++moved;
        }
    return moved;
}

// What is kept of one screen picture. The pixels themselves are reduced to these findings in the
// handler, so a run of minutes does not hold its full images in memory.
struct Picture {
    ScreenPicture screen;
    Signature signature;
    // In the order of References::watches, which is how Shows indexes it.
    std::vector<int> moved;  // per watch
    int litKeys = 0;
    bool blackKey = false;
};

// Reads one pixel in the middle of each white key, from x = 25 + 20 = 45 for key 0 to 25 + 41 * 13
// + 20 = 578 for key 13. It runs on every picture, whatever the scene, so the values mean
// something only where a piano step is looked for.
void ReadPiano(const ScreenImage& image, Picture& p)
{
    for (int key = 0; key < kWhiteKeys; ++key) {
        const uint8_t* s = image.At(kWhiteKeyX + kWhiteKeyWidth * key + kWhiteKeyWidth / 2, kWhiteKeySampleY);
        // Lit is a red channel from 174 to 232. The lower bound keeps dark pixels, as other scenes
        // may have there, from counting as lit keys.
        if (s[2] < kLitBelow && s[2] > kLitBelow - 60)
            p.litKeys |= 1 << key;
    }
    const uint8_t* b = image.At(kBlackKeySampleX, kBlackKeySampleY);
    p.blackKey = b[0] <= kBlackAtMost && b[1] <= kBlackAtMost && b[2] <= kBlackAtMost;
}

// What the measurement compares the screen with, made once by the capture tool.
struct References {
    // The order matters: InstrumentWatch finds the instruments by counting back from the end.
    std::vector<Watch> watches;              // the creature at rest before each beat, then the four instruments
    std::vector<int> beatWatch;              // per event index: its watch, or -1
    // Entries of events that are not scene changes stay all zero and are not compared.
    std::vector<Signature> before, after;    // per event index (scene changes)
};

// Runs the capture tool to its end for one moment of the show, with SDL's dummy video driver so
// that it needs no display. False when it did not start, failed or took longer than 300 s.
bool CaptureStill(const std::string& capture, double seconds, const std::string& out)
{
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", seconds);
    ProcessSpec spec{{capture, "--at", at, "--out", out, "--quiet"}, {"SDL_VIDEODRIVER=dummy"}};
    ProcessRun run = RunToEnd(spec, std::chrono::seconds(300));
    return run.started && run.status == 0;
}

std::optional<Rgb> Still(const std::string& capture, double seconds, const std::string& folder)
{
    // Named by the moment in milliseconds, for example still-61500.png for 61.5 s, so different
    // moments do not overwrite each other.
    const std::string out = folder + "/still-" + std::to_string(static_cast<long>(seconds * 1000)) + ".png";
    if (!CaptureStill(capture, seconds, out))
        return std::nullopt;
    return LoadPng(out);
}

// Makes the stills in a temporary folder that is removed on success and on failure alike. One
// missing still makes the whole result nullopt, since Shows relies on each beat and change having
// its reference. Piano steps need none: their keys are judged by colour.
std::optional<References> MakeReferences(const std::vector<ShowEvent>& events, const std::string& capture)
{
    char pattern[] = "/tmp/vornak-sync-refs.XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return std::nullopt;
    const std::string folder = pattern;
    References refs;
    refs.beatWatch.assign(events.size(), -1);
    refs.before.resize(events.size());
    refs.after.resize(events.size());
    bool ok = true;
    // Stops at the first still that fails, as the result is thrown away then.
    for (size_t i = 0; i < events.size() && ok; ++i) {
        const ShowEvent& e = events[i];
        if (e.kind == EventKind::kBeat) {
            auto still = Still(capture, e.musicSeconds - kReferenceLead, folder);
            ok = still.has_value();
            if (ok) {
                refs.beatWatch[i] = static_cast<int>(refs.watches.size());
                refs.watches.push_back({kCreatureRest, *still});
            }
        } else if (e.kind == EventKind::kSceneChange) {
            // For the change at 31 s these are the pictures at 30.9 s and 31.1 s, one well inside
            // each scene.
            auto before = Still(capture, e.musicSeconds - kChangeReferenceSpan, folder);
            auto after = Still(capture, e.musicSeconds + kChangeReferenceSpan, folder);
            ok = before && after;
            if (ok) {
                refs.before[i] = MakeSignature(RgbPixel{*before});
                refs.after[i] = MakeSignature(RgbPixel{*after});
            }
        }
    }
    if (ok) {
        // One still serves the four instruments. They are appended after the beats, in the order
        // of Instrument, and even when no drum hit is measured, so that the last four watches are
        // the kit in any case.
        auto kit = Still(capture, kDrumsAtRest, folder);
        ok = kit.has_value();
        for (int i = 0; ok && i < kInstrumentCount; ++i)
            refs.watches.push_back({kInstrumentHome[i], *kit});
    }
    const std::string remove = "rm -rf '" + folder + "'";
    if (std::system(remove.c_str()) != 0)
        std::fprintf(stderr, "vornak-measure: could not remove %s\n", folder.c_str());
    if (!ok)
        return std::nullopt;
    return refs;
}

// With 30 beats there are 34 watches, and instrument 0 is watch 34 - 4 + 0 = 30.
int InstrumentWatch(const References& refs, int instrument)
{
    return static_cast<int>(refs.watches.size()) - kInstrumentCount + instrument;
}

// Does the picture show the event?
bool Shows(const ShowEvent& e, size_t index, const Picture& p, const References& refs)
{
    switch (e.kind) {
    case EventKind::kBeat:
        // The creature has left its resting place by more than a few stray pixels.
        return p.moved[refs.beatWatch[index]] > kMovedPixels;
    case EventKind::kDrumHit: {
        // `starting` needs just one of the hit's instruments to have moved. `oneAtHome` looks at
        // the instruments not in the hit, so a different scene, where all the boxes differ from
        // the kit, is not taken for a jolt.
        bool starting = false, oneAtHome = false;
        for (int i = 0; i < kInstrumentCount; ++i) {
            const int moved = p.moved[InstrumentWatch(refs, i)];
            if ((e.instruments & (1 << i)) != 0)
                starting = starting || moved > kMovedPixels;
            else
                oneAtHome = oneAtHome || moved == 0;
        }
        return starting && oneAtHome;  // one instrument exactly at home: the kit is on screen
    }
    case EventKind::kPianoStep:
        // Both must match exactly: a further key lit, or one missing, is another step.
        return p.litKeys == e.litKeys && p.blackKey == e.blackKey;
    case EventKind::kSceneChange:
        // Nearer to the still after the change than to the one before it. Comparing the two
        // distances needs no fixed limit and allows for movement inside the scenes; a tie counts
        // as not yet changed.
        return Distance(p.signature, refs.after[index]) < Distance(p.signature, refs.before[index]);
    }
    return false;
}

struct Outcome {
    const ShowEvent* event;
    double soundMs = 0;
    double pictureMs = 0;
    bool placed = false;  // the sound was found in the recording
    bool seen = false;    // the picture was found on screen
};

// The first picture in the search window that shows the event after one that
// does not.
std::optional<double> FindPicture(const ShowEvent& e, size_t index, double fromMs, double toMs,
                                  const std::vector<Picture>& pictures, const References& refs)
{
    // A picture that shows the event already when the window opens says nothing about when it
    // began. With "no" at 100 ms, "no" at 117 and "yes" at 133 the answer is 133; with "yes" from
    // the first picture on it is nullopt.
    bool sawOther = false;
    for (const Picture& p : pictures) {
        if (p.screen.shownMs < fromMs)
            continue;
        // Ending the search here relies on the pictures being in order of shownMs, as they were
        // recorded.
        if (p.screen.shownMs > toMs)
            break;
        if (!Shows(e, index, p, refs))
            sawOther = true;
        else if (sawOther)
            return p.screen.shownMs;
    }
    return std::nullopt;
}

// One line of the file the show writes to the path in VORNAK_BENCH_CLOCK.
struct ClockRead {
    double atMs;          // monotonic
    double musicSeconds;  // the position the show read for its picture
};

struct Run {
    std::vector<Picture> pictures;
    MonitorRecorder recorder;
    // Whether the run can be analysed. A run may be played and still have a problem, which is then
    // reported beside its figures.
    bool played = false;
    std::string problem;
    double loadAverage = 0;     // of the last minute, when the show started
    double loadAverageEnd = 0;  // of the last minute, when it was stopped
    std::vector<ClockRead> clock;  // where the show was built to write them (vornak-clock-trace)
    bool pulseOutput = false;   // the show's own libpulse output, which logs its stream running dry
    int ranDry = 0;             // times it did
    GraphCycles graph;          // PipeWire's account of its cycles; none on PulseAudio
};

// Sorts its own copy, so the caller's order is kept. An even count gives the mean of the middle
// two: 1, 2, 3 and 10 give 2.5. An empty list gives 0.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Forks processes that each keep a processor busy until StopBusyLoops kills them. A fork that
// fails is left out, so the list can be shorter than `count`.
std::vector<pid_t> StartBusyLoops(int count)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        const pid_t parent = getpid();
        pid_t pid = fork();
        if (pid == 0) {
            // Has the kernel kill the child when its parent goes, so that no loop is left running
            // after a crash of the measurement.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have gone between the fork and the prctl, in which case the death
            // signal would not come. A changed parent shows this.
            if (getppid() != parent)
                _exit(1);
            // Volatile, so that the compiler must keep the additions.
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (pid > 0)
            pids.push_back(pid);
    }
    return pids;
}

// Each child is waited for after the kill, so none stays as a zombie or still takes processor time
// when the next run starts.
void StopBusyLoops(const std::vector<pid_t>& pids)
{
    for (pid_t pid : pids) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

// The first number of /proc/loadavg, the average of the last minute; 0 when it cannot be read.
double LoadAverage()
{
    double load = 0;
    if (FILE* in = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(in, "%lf", &load) != 1)
            load = 0;
        std::fclose(in);
    }
    return load;
}

// Reads pairs until the first that does not parse. A missing file gives an empty list, which
// PrintClockSteps leaves unreported.
std::vector<ClockRead> ReadClock(const std::string& path)
{
    std::vector<ClockRead> reads;
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        ClockRead r{};
        while (std::fscanf(in, "%lf %lf", &r.atMs, &r.musicSeconds) == 2)
            reads.push_back(r);
        std::fclose(in);
    }
    return reads;
}

// The other work of the compile condition: the project built from a copy in
// a folder of its own (configured once, before the show starts), two jobs at
// a time, cleaned and built again for as long as the show plays.
class Compile {
public:
    // The build must be stopped before its folder is removed, or it would go on writing files into
    // it.
    ~Compile()
    {
        Stop();
        if (!folder_.empty()) {
            const std::string remove = "rm -rf '" + folder_ + "'";
            if (std::system(remove.c_str()) != 0)
                std::fprintf(stderr, "vornak-measure: could not remove %s\n", folder_.c_str());
        }
    }

    bool Prepare(const std::string& source)
    {
        if (!folder_.empty())
            return true;
        char pattern[] = "/tmp/vornak-sync-compile.XXXXXX";
        if (source.empty() || mkdtemp(pattern) == nullptr)
            return false;
        folder_ = pattern;
        // Existing build folders and .git are left out of the copy, so the compile has a build of
        // its own and does not touch the project's. The single quotes keep paths with spaces whole
        // in the shell.
        const std::string copy = "tar -C '" + source + "' --exclude='./build*' --exclude=./.git -cf - . | tar -C '" +
                                 folder_ + "/' -xf - && cmake -S '" + folder_ + "' -B '" + folder_ +
                                 "/build' -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null";
        return std::system(copy.c_str()) == 0;
    }

    // Needs a Prepare that succeeded. The shell loop has no end of its own and runs until Stop.
    void Start()
    {
        const std::string build = folder_ + "/build";
        const std::string loop = "while :; do cmake --build '" + build + "' -j 2 >/dev/null 2>&1; cmake --build '" +
                                 build + "' --target clean >/dev/null 2>&1; done";
        pid_ = Spawn({{"/bin/sh", "-c", loop}, {}, {}, "", "", "", true});
    }

    // May be called again with nothing running, as the destructor does. The check also protects
    // the kill below: a pid of -1 or 0 would turn into signalling process 1 or the measurement's
    // own group.
    void Stop()
    {
        if (pid_ <= 0)
            return;
        // The negative number signals the shell's whole process group, so the cmake and compiler
        // processes it started end with it.
        kill(-pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    std::string folder_;
    pid_t pid_ = -1;
};

// Counts without overlap over the whole file, read at once; a file that cannot be opened counts 0.
// `text` must not be empty, or the search would never move forward.
int Occurrences(const std::string& path, const std::string& text)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string whole = all.str();
    int count = 0;
    for (size_t at = whole.find(text); at != std::string::npos; at = whole.find(text, at + text.size()))
        ++count;
    return count;
}

bool Contains(const std::string& path, const std::string& text)
{
    return Occurrences(path, text) > 0;
}

// Plays the show through `path` while both recorders run, until the screen
// has shown the scene that follows `lastChange` for a while (a late sound
// server stretches the show beyond its music time), or a hard limit.
void Play(const Path& path, DesktopKind desktopKind, const std::string& show, double untilSeconds, int busyLoops,
          Compile* compile, const References& refs, int lastChange, Run& run)
{
    // The sound server comes first because the recorder and the show both need its address. From
    // here on each start that fails leaves its reason in run.problem and returns with run.played
    // still false.
    SoundServer server(path.server);
    if (!server.Start()) {
        run.problem = std::string(server.Name()) + " did not start: " + server.Error();
        return;
    }
    const int fragmentMs =
        path.server == SoundServerKind::kPipeWire ? kPipeWireFragmentMs : MonitorRecorder::kSmallFragmentMs;
    // 10 s more than the longest the waiting loop below can last: 197 + 120 + 10 = 327 s for the
    // default length.
    if (!run.recorder.Start(server.PulseServer(), server.MonitorName(),
                            untilSeconds + std::chrono::duration<double>(kRunAllowance).count() + 10,
                            fragmentMs)) {
        run.problem = run.recorder.Error();
        return;
    }
    // The recording shows where sound went missing, not whether the graph
    // lost it or the player ran dry: the graph itself tells what it missed.
    GraphProfile profile;
    if (path.server == SoundServerKind::kPipeWire)
        profile.Start(server.ClientEnv(), server.Folder());
    Desktop desktop(desktopKind);
    if (!desktop.Start()) {
        run.problem = std::string(DesktopName(desktopKind)) + " did not start: " + desktop.Error();
        run.recorder.Stop();
        return;
    }
    // What the viewer sees: the X server's screen (under picom, what picom
    // drew), or the compositor's output.
    ScreenRecorder screen;
    CompositorRecorder compositor;
    // Room for 120 pictures a second, 23640 for 197 s, so that the handler seldom or never has to
    // move the list while the show plays.
    run.pictures.reserve(static_cast<size_t>(untilSeconds * 120));
    // Written by the recorder's thread and read by the loop below, hence atomic.
    std::atomic<bool> reachedEnd{false};
    std::atomic<double> endNotBeforeMs{1e300};  // the music cannot be further than the wall clock
    // Touched by the handler alone once recording has begun, so a plain int is enough.
    int afterLastChange = 0;                     // pictures in a row
    // Runs on the recorder's thread for each picture. It alone adds to run.pictures, which must
    // not be read before the recorder has been stopped.
    const auto onPicture = [&](const ScreenPicture& s, const ScreenImage& image) {
        Picture p{s, MakeSignature(ScreenPixel{image}), {}, 0, false};
        // With no scene change among the events lastChange is -1, the end is not looked for, and
        // the run goes on to its hard limit.
        if (lastChange >= 0 && s.shownMs >= endNotBeforeMs.load()) {
            const bool after = Distance(p.signature, refs.after[lastChange]) <
                               Distance(p.signature, refs.before[lastChange]);
            // A single picture nearer to the old scene starts the count again. The 30 in a row are
            // half a second at 60 pictures a second.
            afterLastChange = after ? afterLastChange + 1 : 0;
            if (afterLastChange >= kEndPictures)
                reachedEnd = true;
        }
        for (const Watch& w : refs.watches)
            p.moved.push_back(MovedPixels(w, image));
        ReadPiano(image, p);
        run.pictures.push_back(std::move(p));
    };
    // Watching begins before the show is started, so that its first pictures are not missed.
    const bool watching = desktop.ScreenIsSway() ? compositor.Start(desktop.WaylandSocket(), onPicture)
                                                 : screen.Start(desktop.XDisplay(), onPicture);
    if (!watching) {
        run.problem = desktop.ScreenIsSway() ? compositor.Error() : screen.Error();
        run.recorder.Stop();
        return;
    }
    // The load begins once both recorders are running and before the show, so the show's start-up
    // is under load too.
    const std::vector<pid_t> load = StartBusyLoops(busyLoops);
    if (compile != nullptr)
        compile->Start();
    // The process number in both names keeps two measurements at the same time from sharing files.
    const std::string log = "/tmp/vornak-sync-show-" + std::to_string(getpid()) + ".log";
    const std::string clockPath = "/tmp/vornak-sync-clock-" + std::to_string(getpid()) + ".txt";
    // A file left from an earlier run would otherwise be read as this run's clock if the show
    // writes none.
    unlink(clockPath.c_str());
    std::vector<std::string> env = server.ClientEnv();
    env.push_back("VORNAK_BENCH_CLOCK=" + clockPath);
    for (const std::string& entry : OutputEnv(path))
        env.push_back(entry);
    for (const std::string& entry : desktop.SessionEnv())
        env.push_back(entry);
    run.loadAverage = LoadAverage();
    const auto started = Clock::now();
    // Taken before the show is started, so it is the earliest the end could come: 197 000 ms from
    // now for 197 s of music. Without it a likeness to the last scene earlier in the show could
    // end the run.
    endNotBeforeMs = MonotonicNowMs() + untilSeconds * 1000;
    // Variables inherited from the caller's own session would lead the show to the wrong display.
    // An X desktop drops the Wayland ones, and Weston drops DISPLAY so that the show cannot fall
    // back to X.
    std::vector<std::string> unset;
    if (!desktop.IsWayland())
        unset = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    else if (desktopKind == DesktopKind::kWestonWayland)
        unset = {"DISPLAY"};
    const pid_t pid = Spawn({{show}, env, unset, log, log});
    const auto end = started + kRunAllowance + std::chrono::milliseconds(static_cast<long>(untilSeconds * 1000));
    bool ended = false;
    // The hard limit at first, 317 s after the start for 197 s of music; it is moved once, when
    // the end has been seen.
    auto stopAt = end;
    while (Clock::now() < stopAt && !ended && !stopRequested) {
        std::this_thread::sleep_for(kLatencyPoll);
        // One latency reading at each poll; Analyse prints their median.
        run.recorder.AskClientLatency();
        ended = WaitFor(pid, 0ms) >= 0;
        // The comparison with `end` lets this happen once. Otherwise each poll would push the stop
        // a further 1.5 s away.
        if (reachedEnd && stopAt == end)
            stopAt = Clock::now() + kAfterEnd;
    }
    // Does not make the run unplayed: the events that were recorded are still worth analysing.
    if (!reachedEnd)
        run.problem = "the screen never showed the scene after the last change measured";
    if (!ended) {
        Stop(pid, SIGTERM, kShowEndLimit);
    }
    // Read before the loops and the compile are stopped, so it still includes them.
    run.loadAverageEnd = LoadAverage();
    StopBusyLoops(load);
    if (compile != nullptr)
        compile->Stop();
    // Read after the show has been stopped, when nothing more is added to the file.
    run.clock = ReadClock(clockPath);
    unlink(clockPath.c_str());
    // Just one of the two was started; stopping both spares asking again which.
    screen.Stop();
    compositor.Stop();
    run.recorder.Stop();
    run.graph = profile.Stop();
    // The show is expected to be still playing when it is stopped. One that ended by itself
    // crashed or gave up, and this problem replaces the one about the missing scene.
    run.played = !ended;
    if (ended)
        run.problem = "the show ended by itself before " + std::to_string(untilSeconds) + " s";
    // A show without sound can go on drawing, so its log is what tells that there is nothing to
    // measure.
    if (Contains(log, "No audio output device")) {
        run.problem = "the show found no audio output through " + OutputName(path);
        run.played = false;
    }
    run.pulseOutput = path.sdlDriver == nullptr;
    run.ranDry = Occurrences(log, PulseOutput::kRanDryNotice);
    unlink(log.c_str());
}

// One figure a line, with six significant digits: 12.3456789 is printed as 12.3457.
void Print(const std::string& name, double value)
{
    std::printf("%s %.6g\n", name.c_str(), value);
}

// Offsets hold the events found in both sound and picture, so `expected` less their number is how
// many were missed.
struct Summary {
    std::vector<double> offsets;
    int expected = 0;
};

// With no offsets just `expected` and `seen` are printed: a median of 0 would look like perfect
// sync.
void PrintSummary(const std::string& prefix, const Summary& s)
{
    Print(prefix + "expected", s.expected);
    Print(prefix + "seen", static_cast<double>(s.offsets.size()));
    if (s.offsets.empty())
        return;
    Print(prefix + "median_ms", Median(s.offsets));
    Print(prefix + "min_ms", *std::min_element(s.offsets.begin(), s.offsets.end()));
    Print(prefix + "max_ms", *std::max_element(s.offsets.begin(), s.offsets.end()));
    // How many were no more than one frame, 16.67 ms, early or late.
    Print(prefix + "within",
          static_cast<double>(std::count_if(s.offsets.begin(), s.offsets.end(),
                                            [](double o) { return std::abs(o) <= kFrameMs; })));
}

// The show's clock between two reads of it (one a frame) against the wall
// clock's time between them, over the music measured: the largest lead and
// the largest lag, ms (0 for a clock that keeps the wall clock's pace), and
// the reads that went back.
void PrintClockSteps(const std::string& prefix, const std::vector<ClockRead>& reads, double untilSeconds)
{
    if (reads.size() < 2)
        return;
    double ahead = 0, behind = 0;
    int back = 0;
    for (size_t i = 1; i < reads.size(); ++i) {
        const ClockRead& a = reads[i - 1];
        const ClockRead& b = reads[i];
        // Both ends of the step are checked, so the step in which the track starts is left out as
        // well.
        if (a.musicSeconds <= 0 || b.musicSeconds > untilSeconds)
            continue;  // before the track started, or after the music measured
        if (b.musicSeconds < a.musicSeconds)
            ++back;
        // If the music went on by 16 ms while 20 ms passed, the step is -4: the clock fell behind
        // by 4 ms.
        const double stepMs = (b.musicSeconds - a.musicSeconds) * 1000 - (b.atMs - a.atMs);
        ahead = std::max(ahead, stepMs);
        behind = std::min(behind, stepMs);
    }
    Print(prefix + "clock_reads", static_cast<double>(reads.size()));
    Print(prefix + "clock_step_ahead_ms", ahead);
    // The lag is collected as a negative number and printed as a positive one.
    Print(prefix + "clock_step_behind_ms", -behind);
    Print(prefix + "clock_back", back);
}

// What a run recorded, for looking into a figure: the sound as raw 16-bit
// stereo, the matched blocks, the show's clock reads and every picture's
// findings.
void Dump(const std::string& folder, const std::string& prefix, const Run& run, const TrackMatch& match)
{
    // Without --dump nothing is written. Each file is opened by itself, so one that cannot be
    // written does not keep the others from being.
    if (folder.empty())
        return;
    const std::string base = folder + "/" + prefix;
    if (FILE* out = std::fopen((base + "sound.raw").c_str(), "wb")) {
        std::fwrite(run.recorder.Pcm().data(), sizeof(int16_t), run.recorder.Pcm().size(), out);
        std::fclose(out);
    }
    if (FILE* out = std::fopen((base + "blocks.txt").c_str(), "w")) {
        std::fprintf(out, "# server shift %.3f ms, arrival offset at 0: %.3f ms\n", run.recorder.ServerShiftMs(),
                     run.recorder.ArrivalOffsetMs());
        for (const MatchedBlock& b : match.blocks)
            std::fprintf(out, "%lld %lld %.5f\n", static_cast<long long>(b.recordSample),
                         static_cast<long long>(b.lag), b.error);
        std::fclose(out);
    }
    if (FILE* out = std::fopen((base + "timing.txt").c_str(), "w")) {
        for (const auto& r : run.recorder.Readings())
            std::fprintf(out, "reading %.3f %.3f %lld\n", r.monotonicMs, r.streamMs, static_cast<long long>(r.samplesRead));
        for (const auto& a : run.recorder.Arrivals())
            std::fprintf(out, "arrival %.3f %lld\n", a.monotonicMs, static_cast<long long>(a.endSample));
        std::fclose(out);
    }
    if (FILE* out = std::fopen((base + "clock.txt").c_str(), "w")) {
        for (const ClockRead& r : run.clock)
            std::fprintf(out, "%.3f %.6f\n", r.atMs, r.musicSeconds);
        std::fclose(out);
    }
    if (FILE* out = std::fopen((base + "pictures.txt").c_str(), "w")) {
        for (const Picture& p : run.pictures) {
            std::fprintf(out, "%.3f %.3f %.3f %d %d [%d %d %d %d] keys %x black %d moved", p.screen.shownMs,
                         p.screen.receivedMs, p.screen.readMs, p.screen.damageEvents, p.screen.changedPixels,
                         p.screen.changedLeft, p.screen.changedTop, p.screen.changedRight, p.screen.changedBottom,
                         p.litKeys, p.blackKey ? 1 : 0);
            for (int m : p.moved)
                std::fprintf(out, " %d", m);
            std::fprintf(out, "\n");
        }
        std::fclose(out);
    }
}

// Lines up the recorded sound with the track, prints how well the run went, then takes each
// event's place in the sound and its first picture. An event missing in either gets a message and
// no offset, but is still counted as expected.
void Analyse(const std::string& prefix, const std::vector<ShowEvent>& events, const References& refs, Run& run,
             const std::vector<int16_t>& track, double untilSeconds, FILE* detail, const std::string& dumpFolder)
{
    const TrackMatch match = MatchRecording(run.recorder.Pcm(), track);
    Dump(dumpFolder, prefix, run, match);
    Print(prefix + "loud_blocks", match.loudBlocks);
    Print(prefix + "matched_blocks", static_cast<double>(match.blocks.size()));
    Print(prefix + "gaps", match.Discontinuities());
    Print(prefix + "dropouts", match.dropouts);
    Print(prefix + "worst_match_error", match.worstError);
    Print(prefix + "holes", static_cast<double>(run.recorder.Holes()));
    Print(prefix + "timing_spread_ms", run.recorder.TimingSpreadMs());
    Print(prefix + "server_shift_ms", run.recorder.ServerShiftMs());
    Print(prefix + "server_timing_trusted", run.recorder.ServerTimingTrusted() ? 1 : 0);
    Print(prefix + "client_latency_ms", Median(run.recorder.ClientLatenciesMs()));
    // Left out for SDL's outputs, where a printed 0 would claim that the stream never ran dry.
    if (run.pulseOutput)
        Print(prefix + "ran_dry", run.ranDry);
    if (run.graph.cycles > 0) {
        const uint32_t recorder = run.recorder.StreamIndex();
        Print(prefix + "graph_cycles", static_cast<double>(run.graph.cycles));
        Print(prefix + "graph_late_cycles", static_cast<double>(run.graph.late));
        // The recorder is a client of the same graph, so its own misses are printed apart from the
        // player's.
        Print(prefix + "graph_player_missed", static_cast<double>(run.graph.MostMissedByOthers(recorder)));
        Print(prefix + "graph_recorder_missed", static_cast<double>(run.graph.MissedBy(recorder)));
    }
    std::vector<double> periods;
    for (size_t i = 1; i < run.pictures.size(); ++i)
        periods.push_back(run.pictures[i].screen.shownMs - run.pictures[i - 1].screen.shownMs);
    Print(prefix + "picture_period_ms", Median(periods));
    Print(prefix + "pictures", static_cast<double>(run.pictures.size()));
    Print(prefix + "load_average", run.loadAverage);
    Print(prefix + "load_average_end", run.loadAverageEnd);
    PrintClockSteps(prefix, run.clock, untilSeconds);

    std::map<EventKind, Summary> byKind;
    // Beats, drum hits and piano steps together. Scene changes are kept out, as loading the new
    // images is part of what they take.
    Summary inScene;
    for (size_t i = 0; i < events.size(); ++i) {
        const ShowEvent& e = events[i];
        Summary& kind = byKind[e.kind];
        kind.expected += 1;
        if (e.kind != EventKind::kSceneChange)
            inScene.expected += 1;
        double recorded = 0, restRecorded = 0;
        // The event's place in the track, in samples: 31 s at 44 100 Hz is sample 1 367 100.
        const auto sample = static_cast<int64_t>(std::ceil(e.musicSeconds * MonitorRecorder::kRate));
        const double lookFrom = e.kind == EventKind::kBeat ? std::max(e.restSince, e.musicSeconds - kBeatLookBack)
                                                           : e.restSince;
        // Both ends are looked up in the recording and not reckoned from the music time, because
        // gaps in the sound move later events away from where they would have been.
        if (!match.RecordedSample(sample, &recorded) ||
            !match.RecordedSample(static_cast<int64_t>(lookFrom * MonitorRecorder::kRate), &restRecorded)) {
            std::fprintf(stderr, "vornak-measure: %s%s not found in the recorded sound\n", prefix.c_str(),
                         e.name.c_str());
            continue;
        }
        // Turns the place in the recording into the monotonic clock's milliseconds, the scale the
        // pictures' shownMs is on.
        const double soundMs = run.recorder.SampleMs(recorded);
        double fromMs = run.recorder.SampleMs(restRecorded);
        // A scene can last tens of seconds, and a picture early in it could look like the next
        // one. The search starts at most 1.5 s before the change is heard.
        if (e.kind == EventKind::kSceneChange)
            fromMs = std::max(fromMs, soundMs - kChangeLookBackMs);
        auto seen = FindPicture(e, i, fromMs, soundMs + kSearchAfterMs, run.pictures, refs);
        if (!seen) {
            std::fprintf(stderr, "vornak-measure: %s%s not seen on screen\n", prefix.c_str(), e.name.c_str());
            continue;
        }
        // Positive when the picture comes after the sound: heard at 5000 ms and seen at 5012 is
        // 12.
        const double offset = *seen - soundMs;
        kind.offsets.push_back(offset);
        if (e.kind != EventKind::kSceneChange)
            inScene.offsets.push_back(offset);
        Print(prefix + "event." + e.name, offset);
        if (detail != nullptr)
            std::fprintf(detail, "%s %s %.3f %.3f %.3f\n", prefix.c_str(), e.name.c_str(), soundMs, *seen, offset);
    }
    PrintSummary(prefix + "events.", inScene);
    // Asking for a kind with no events creates an empty Summary, so its lines appear with 0
    // expected.
    PrintSummary(prefix + "beats.", byKind[EventKind::kBeat]);
    PrintSummary(prefix + "drums.", byKind[EventKind::kDrumHit]);
    PrintSummary(prefix + "piano.", byKind[EventKind::kPianoStep]);
    PrintSummary(prefix + "changes.", byKind[EventKind::kSceneChange]);
}

// Splits at commas and drops empty parts, so "a,,b" gives a and b, and an empty text gives no run
// at all.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string Get(const std::map<std::string, std::string>& options, const std::string& name,
                const std::string& fallback)
{
    auto found = options.find(name);
    return found == options.end() ? fallback : found->second;
}

// Busy loops of the "load" condition.
constexpr int kLoadLoops = 2;

// The desktops the show is measured on; Xvfb alone is the runs' default,
// and its runs keep their names.
constexpr DesktopKind kDesktops[] = {DesktopKind::kXvfb, DesktopKind::kPicom, DesktopKind::kSwayXWayland,
                                     DesktopKind::kSwayWayland, DesktopKind::kWestonWayland};

std::string RunDesktopName(DesktopKind kind)
{
    return kind == DesktopKind::kXvfb ? "xvfb" : DesktopName(kind);
}

// "PATH" on Xvfb alone, "DESKTOP/PATH" on the others.
std::string RunName(DesktopKind kind, const std::string& path)
{
    return kind == DesktopKind::kXvfb ? path : RunDesktopName(kind) + "/" + path;
}

}  // namespace

// Returns 0 when each run could be analysed, 1 when a run or the reference pictures failed or a
// signal came, and 2 for wrong options. Names are checked as their turn comes, so figures of
// earlier runs may already be printed when an unknown one ends it.
int MeasureSync(const std::map<std::string, std::string>& options)
{
    const std::string show = Get(options, "show", ""), capture = Get(options, "capture", "");
    // The default of 197 s takes in the piano scene and the change at 196 s that ends it.
    const double until = std::atof(Get(options, "until", "197").c_str());
    int rate = 0;
    const std::vector<int16_t> track = DecodeTrack(Get(options, "track", ""), &rate);
    if (show.empty() || capture.empty() || track.empty() || rate != MonitorRecorder::kRate) {
        std::fprintf(stderr, "vornak-measure sync: needs --show, --capture and a --track at 44 100 Hz\n");
        return 2;
    }
    const std::vector<ShowEvent> events = Choreography(until);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    const std::optional<References> refs = MakeReferences(events, capture);
    // The events are in music order, so the last one found is the latest change. Play waits for
    // the scene after it.
    int lastChange = -1;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == EventKind::kSceneChange)
            lastChange = static_cast<int>(i);
    if (!refs) {
        std::fprintf(stderr, "vornak-measure sync: the capture tool gave no reference pictures\n");
        return 1;
    }
    FILE* detail = nullptr;
    // Opened for appending, so several measurements can gather in one file.
    if (const std::string path = Get(options, "events", ""); !path.empty())
        detail = std::fopen(path.c_str(), "a");
    const std::string series = Get(options, "series", "sync");
    Print(series + ".until_s", until);
    int failures = 0;
    Compile compile;
    for (const std::string& desktopName : Split(Get(options, "desktops", "xvfb"))) {
    const DesktopKind* desktop = std::find_if(std::begin(kDesktops), std::end(kDesktops),
                                              [&](DesktopKind d) { return desktopName == RunDesktopName(d); });
    if (desktop == std::end(kDesktops)) {
        std::fprintf(stderr, "vornak-measure sync: no desktop %s\n", desktopName.c_str());
        return 2;
    }
    for (const std::string& pathName : Split(Get(options, "paths", kDefaultPaths))) {
        const Path* path = std::find_if(std::begin(kPaths), std::end(kPaths),
                                        [&](const Path& p) { return pathName == p.name; });
        if (path == std::end(kPaths)) {
            std::fprintf(stderr, "vornak-measure sync: no path %s\n", pathName.c_str());
            return 2;
        }
        for (const std::string& condition : Split(Get(options, "conditions", "quiet,load"))) {
            // For example "sync.pulse-pipewire.quiet." on Xvfb; another desktop puts its name and
            // a slash before the path.
            const std::string prefix = series + "." + RunName(*desktop, pathName) + "." + condition + ".";
            // A new Run each time, so no pictures or sound carry over from the run before.
            Run run;
            Compile* other = nullptr;
            if (condition == "compile") {
                // Prepared before Play, so that copying and configuring do not take time from the
                // show being measured.
                if (!compile.Prepare(Get(options, "compile-source", ""))) {
                    std::fprintf(stderr, "vornak-measure sync: %s: no copy of the project to compile (--compile-source)\n",
                                 prefix.c_str());
                    ++failures;
                    continue;
                }
                other = &compile;
            }
            Play(*path, *desktop, show, until, condition == "load" ? kLoadLoops : 0, other, *refs, lastChange, run);
            // The run was cut short, so its figures are not printed.
            if (stopRequested)
                return 1;
            if (!run.problem.empty())
                std::fprintf(stderr, "vornak-measure sync: %s: %s\n", prefix.c_str(), run.problem.c_str());
            if (!run.played) {
                ++failures;
                continue;
            }
            Analyse(prefix, events, *refs, run, track, until, detail, Get(options, "dump", ""));
            // Hands over the figures of this run at once. Output to a file is buffered, and a
            // later run can take minutes or end the program.
            std::fflush(stdout);
        }
    }
    }
    if (detail != nullptr)
        std::fclose(detail);
    return failures == 0 ? 0 : 1;
}
