// The capture tool run as a user runs it, for the tests of its exits, its
// outputs and its interrupts: in a process of its own (through the harness),
// in a folder of its own, with what it leaves there read back; and ffprobe's
// view of a video it wrote.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harness/process.h"

// A fresh folder under /tmp, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "vornak-capture-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// The names in a folder, and in its sub-folders as "sub/name".
std::set<std::string> Entries(const std::filesystem::path& dir);
// The names quoted one by one, or "(nothing)".
std::string Shown(const std::set<std::string>& names);

// Checks `condition` every 20 ms until it holds or `seconds` have passed;
// whether it held.
bool WaitUntil(const std::function<bool()>& condition, double seconds);

// True when files without a name can be made in the folder: then an output
// that was never completed leaves nothing at all, even after SIGKILL.
bool FolderTakesUnnamedFiles(const std::filesystem::path& dir);

// ffmpeg (as the tool finds it) and ffprobe are installed.
bool HaveFfmpeg();
// The file is a whole PNG of an 800 x 600 screen.
bool IsWholeScreenPng(const std::filesystem::path& path);

// The tool run to its end with `args` and extra environment entries.
CompletedRun RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// How a run of the tool in its own process is set up.
struct Launch {
    std::vector<std::string> args;
    std::string folder;                 // its working folder
    std::string tmpdir;                 // its TMPDIR
    long long fileSizeLimit = -1;       // bytes a file may take (as on a full disk); -1: no limit
    bool stderrClosed = false;
    std::string stderrPath = {};        // where its standard error goes; empty: a file Err() reads
    bool ownGroup = false;              // leads a process group of its own, as a shell's job does
};

// The capture tool running in a process of its own, its output and error in
// files. Killed by its pid if a test leaves it running.
class ToolProcess {
public:
    explicit ToolProcess(const Launch& launch);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to `seconds` for the tool to end; false if it did not (it is then killed).
    bool Wait(double seconds);
    const ProcessEnd& end() const { return end_; }
    std::string Out() const { return ReadBytes(logs_ / "out"); }
    std::string Err() const { return ReadBytes(logs_ / "err"); }

private:
    TempDir logs_{"vornak-capture-logs"};
    pid_t pid_ = -1;
    ProcessEnd end_;
};

// ffprobe's key=value lines for each stream of the video.
std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path);
// The frames of the video's first video stream, each decoded (-1 when
// ffprobe finds none): also where the file holds no count of them.
int CountVideoFrames(const std::filesystem::path& path);
// "codec,width,height" of the video's first video stream.
std::string ProbeVideo(const std::filesystem::path& path);
