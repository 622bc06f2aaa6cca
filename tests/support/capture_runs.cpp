/*
 * Runs the capture tool and ffprobe as child processes through the harness and turns what they
 * leave behind into values a test can compare. RunTool blocks until the tool has ended;
 * ToolProcess spawns it and lets the test act meanwhile, polling with running() and collecting the
 * end with Wait(). Both of these share end_, whose negative status stands for an end not yet
 * collected. The file helpers and the ffprobe readers keep no state between calls.
 */
#include "support/capture_runs.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "programs/capture/video.h"

using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

constexpr auto kPollPause = 20ms;
constexpr auto kProbeLimit = 60000ms;   // ffprobe on a short file, on a loaded machine
constexpr auto kToolLimit = 300000ms;   // a run of the tool that ends by itself
constexpr auto kKillGrace = 5000ms;

}  // namespace

TempDir::TempDir(const std::string& prefix)
{
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer of our own, not a
    // literal.
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    path_ = mkdtemp(name.data());
}

TempDir::~TempDir()
{
    // The error_code overload reports a failed removal here instead of throwing, and an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are handed to the
    // system before the function returns. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> Entries(const fs::path& dir)
{
    std::set<std::string> names;
    // Folders are listed as well as their contents: a file sub/a yields both "sub" and "sub/a".
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(entry.path(), dir).string());
    return names;
}

std::string Shown(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += " '" + name + "'";
    return names.empty() ? "(nothing)" : text;
}

bool WaitUntil(const std::function<bool()>& condition, double seconds)
{
    const auto end = HarnessClock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so it is tried at least once even with `seconds`
    // at 0.
    while (!condition()) {
        if (HarnessClock::now() > end)
            return false;
        std::this_thread::sleep_for(kPollPause);
    }
    return true;
}

bool FolderTakesUnnamedFiles(const fs::path& dir)
{
    // O_TMPFILE makes an inode with no directory entry, so the probe itself leaves nothing to
    // remove. The open fails where the file system lacks support.
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool HaveFfmpeg()
{
    return !FindFfmpeg().empty() && RunToEnd({{"ffprobe", "-version"}}, kProbeLimit).end.status == 0;
}

bool IsWholeScreenPng(const fs::path& path)
{
    SDL_Surface* image = IMG_Load(path.c_str());
    bool whole = image != nullptr && image->w == 800 && image->h == 600;
    if (image != nullptr)
        SDL_FreeSurface(image);
    return whole;
}

CompletedRun RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    ProcessSpec spec;
    spec.argv = {VORNAK_CAPTURE_BINARY};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.env = env;
    return RunToEnd(spec, kToolLimit);
}

// logs_ is a member, so its folder exists before the child is spawned and outlives the
// destructor's body, where the child is killed. When launch.stderrPath is set, nothing is directed
// to logs_/"err" and Err() comes back empty.
ToolProcess::ToolProcess(const Launch& launch)
{
    ProcessSpec spec;
    spec.argv = {VORNAK_CAPTURE_BINARY};
    spec.argv.insert(spec.argv.end(), launch.args.begin(), launch.args.end());
    spec.env = {"TMPDIR=" + launch.tmpdir};
    spec.stdoutPath = logs_ / "out";
    spec.stderrPath = launch.stderrPath.empty() ? logs_ / "err" : launch.stderrPath;
    spec.folder = launch.folder;
    spec.ownGroup = launch.ownGroup;
    spec.stderrClosed = launch.stderrClosed;
    spec.fileSizeLimit = launch.fileSizeLimit;
    pid_ = Spawn(spec);
}

ToolProcess::~ToolProcess()
{
    if (running())
        Stop(pid_, SIGKILL, kKillGrace);
}

// A wait of 0 ms polls without blocking. Once an end is stored the pid is not asked about again,
// since the system may give a collected pid to another process.
bool ToolProcess::running()
{
    if (pid_ > 0 && end_.status < 0)
        WaitFor(pid_, 0ms, &end_);
    return pid_ > 0 && end_.status < 0;
}

bool ToolProcess::Wait(double seconds)
{
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
    // True also when no process was started, as pid_ is then not positive.
    if (!running())
        return true;
    if (WaitFor(pid_, limit, &end_) >= 0)
        return true;
    end_ = Stop(pid_, SIGKILL, kKillGrace);
    return false;
}

// Each "[STREAM]" line opens a new map and "width=800" becomes width -> 800 in the latest one.
// "[/STREAM]" has no '=' and is skipped, as is anything before the first stream. No output gives
// an empty vector.
std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path)
{
    CompletedRun probe = RunToEnd({{"ffprobe", "-v", "error", "-show_entries",
                                    "stream=codec_type,codec_name,width,height,r_frame_rate,duration,nb_frames", "-of",
                                    "default=noprint_wrappers=0", path}},
                                  kProbeLimit);
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream lines(probe.out);
    for (std::string text; std::getline(lines, text);) {
        if (text == "[STREAM]") {
            streams.emplace_back();
        } else if (size_t eq = text.find('='); eq != std::string::npos && !streams.empty()) {
            streams.back()[text.substr(0, eq)] = text.substr(eq + 1);
        }
    }
    return streams;
}

int CountVideoFrames(const fs::path& path)
{
    // The "file:" prefix keeps ffprobe from taking a colon in the path for a protocol.
    const std::string count = RunToEnd({{"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                         "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                                         "file:" + path.string()}},
                                       kProbeLimit)
                                  .out;
    // The first character decides: "250" gives 250, while "N/A" or no output gives -1.
    return count.empty() || count[0] < '0' || count[0] > '9' ? -1 : std::atoi(count.c_str());
}

std::string ProbeVideo(const fs::path& path)
{
    return RunToEnd({{"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream=codec_name,width,height", "-of", "csv=p=0", "file:" + path.string()}},
                    kProbeLimit)
        .out;
}
