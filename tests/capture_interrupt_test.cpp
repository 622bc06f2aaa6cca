// The capture tool leaves nothing half-done: stopped by a signal, killed, or
// out of room on the disk, it leaves no partial file under an output's name,
// no temporary file anywhere and no encoder running; an output name is always
// a file name. Most of these run the real vornak-capture and stop it from
// outside, as a user would.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "programs/capture/interrupt.h"
#include "programs/capture/output_file.h"
#include "programs/capture/video.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Generous limits: a hang breaks them, a busy machine does not.
constexpr double kStartSeconds = 120;  // until the tool is at work
constexpr double kEndSeconds = 60;     // from a signal to the end of a process
constexpr double kRunSeconds = 300;    // a whole run that is meant to end by itself
constexpr size_t kFrameBytes = 800 * 600 * 3;  // one frame as ffmpeg takes it
constexpr size_t kFramesBeforeStop = 20;       // frames handed to ffmpeg before a video is stopped
constexpr double kDrawingSeconds = 0.5;        // processor time a still or a sheet has run before it is stopped
constexpr int kHeldMs = 1500;                  // a run held still: longer than the progress bar's wait of 1 s

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder under the temporary directory, removed with the object.
class TempDir {
public:
    TempDir()
    {
        char name[] = "/tmp/vornak-capture-stop-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The names in a folder, and in its sub-folders as "sub/name".
std::set<std::string> Entries(const fs::path& dir)
{
    std::set<std::string> names;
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

bool WaitFor(const std::function<bool()>& condition, double seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The fields of /proc/PID/stat after the command name: state, parent, ...
std::vector<std::string> StatFields(pid_t pid)
{
    std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(stat.substr(close + 2));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

std::string CommandName(pid_t pid)
{
    std::string comm = ReadBytes("/proc/" + std::to_string(pid) + "/comm");
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return comm;
}

// Processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = std::atoi(name.c_str());
        std::vector<std::string> fields = StatFields(pid);
        if (fields.size() > 1 && std::atoi(fields[1].c_str()) == parent)
            children.push_back(pid);
    }
    return children;
}

pid_t EncoderOf(pid_t tool)
{
    for (pid_t child : ChildrenOf(tool)) {
        if (CommandName(child) == "ffmpeg")
            return child;
    }
    return -1;
}

// The bytes a process has written so far (/proc/PID/io).
unsigned long long BytesWritten(pid_t pid)
{
    std::istringstream lines(ReadBytes("/proc/" + std::to_string(pid) + "/io"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("wchar:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Processor time a process has used so far, seconds.
double ProcessorSeconds(pid_t pid)
{
    std::vector<std::string> fields = StatFields(pid);
    if (fields.size() < 13)
        return 0;
    // utime and stime, the 14th and 15th fields of the line.
    double ticks = std::atof(fields[11].c_str()) + std::atof(fields[12].c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// How a run of the tool is set up.
struct Launch {
    std::vector<std::string> args;
    std::string folder;                         // its working folder
    std::string tmpdir;                         // its TMPDIR
    rlim_t fileSizeLimit = RLIM_INFINITY;       // bytes; writes beyond fail with EFBIG, as on a full disk
    bool stderrClosed = false;
    bool ownGroup = false;                      // leads a process group of its own, as a shell's job does
};

// The capture tool running in a process of its own, with its output and
// error in files. Started with default signal dispositions, whatever the
// test runner ignores. Killed by its pid if a test leaves it running.
class ToolProcess {
public:
    explicit ToolProcess(const Launch& launch) : logs_()
    {
        std::vector<std::string> args = {VORNAK_CAPTURE_BINARY};
        args.insert(args.end(), launch.args.begin(), launch.args.end());
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "TMPDIR=", 7) != 0)
                env.push_back(*e);
        }
        env.push_back("TMPDIR=" + launch.tmpdir);
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string out = logs_ / "out", err = logs_ / "err";

        pid_ = fork();
        if (pid_ == 0) {
            int in = open("/dev/null", O_RDONLY);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, STDIN_FILENO);
            dup2(o, STDOUT_FILENO);
            dup2(e, STDERR_FILENO);
            if (launch.stderrClosed)
                close(STDERR_FILENO);
            if (launch.ownGroup)
                setpgid(0, 0);
            if (chdir(launch.folder.c_str()) != 0)
                _exit(126);
            struct sigaction action = {};
            action.sa_handler = SIG_DFL;
            for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
                sigaction(s, &action, nullptr);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            if (launch.fileSizeLimit != RLIM_INFINITY) {
                // A write past the limit then fails with EFBIG instead of killing the writer.
                action.sa_handler = SIG_IGN;
                sigaction(SIGXFSZ, &action, nullptr);
                struct rlimit limit = {launch.fileSizeLimit, launch.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~ToolProcess()
    {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running()
    {
        if (pid_ > 0 && !ended_ && waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        return pid_ > 0 && !ended_;
    }
    // Waits up to `seconds` for the tool to end; false if it did not (it is then killed).
    bool Wait(double seconds)
    {
        bool ended = WaitFor([this] { return !running(); }, seconds);
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
        ended_ = true;
        return ended;
    }
    int status() const { return status_; }
    std::string Out() const { return ReadBytes(logs_ / "out"); }
    std::string Err() const { return ReadBytes(logs_ / "err"); }

private:
    TempDir logs_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

std::string Describe(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Makes this process the one that orphans below it are handed to, so a test
// can see (and wait for) an encoder that outlives the tool. Undone, and any
// such orphan killed by its pid, at the end.
class AdoptOrphans {
public:
    AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptOrphans()
    {
        for (pid_t orphan : ChildrenOf(getpid())) {
            kill(orphan, SIGKILL);
            waitpid(orphan, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
};

// True when files without a name can be made in the folder: then an output
// that was never completed leaves nothing at all, even after SIGKILL.
bool FolderTakesUnnamedFiles(const fs::path& dir)
{
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool HaveFfmpeg()
{
    return !FindFfmpeg().empty() && std::system("ffprobe -version >/dev/null 2>&1") == 0;
}

// True when the file is a whole PNG of a screen.
bool IsWholeScreenPng(const fs::path& path)
{
    SDL_Surface* image = IMG_Load(path.c_str());
    bool whole = image != nullptr && image->w == 800 && image->h == 600;
    if (image != nullptr)
        SDL_FreeSurface(image);
    return whole;
}

// --- Stopped by a signal ----------------------------------------------------

// What shows that a run is at work, well past its start.
enum class AtWork {
    Drawing,    // it has used some processor time
    Encoding,   // ffmpeg runs and has been handed frames
    Writing,    // the first numbered frame is written
};

struct StopCase {
    const char* what;
    std::vector<std::string> args;
    int signal;
    AtWork atWork;
    bool toGroup = false;  // to the tool's whole process group, as Ctrl-C at a terminal: ffmpeg gets it too
};

bool IsAtWork(ToolProcess& tool, AtWork atWork, const TempDir& out)
{
    switch (atWork) {
    case AtWork::Drawing: return ProcessorSeconds(tool.pid()) >= kDrawingSeconds;
    case AtWork::Encoding:
        return EncoderOf(tool.pid()) > 0 && BytesWritten(tool.pid()) > kFramesBeforeStop * kFrameBytes;
    case AtWork::Writing: return fs::exists(out / "frames/frame-000000.png");
    }
    return false;
}

TEST(CaptureInterrupt, StoppedBySignalsItLeavesNothingHalfDoneAndExitsWith128PlusTheSignal)
{
    const StopCase cases[] = {
        {"video, Ctrl-C", {"--video", "show.mp4", "--fps", "25"}, SIGINT, AtWork::Encoding, true},
        {"video, SIGINT", {"--video", "show.mp4", "--fps", "25"}, SIGINT, AtWork::Encoding},
        {"video, SIGTERM", {"--video", "show.mp4", "--fps", "25"}, SIGTERM, AtWork::Encoding},
        {"video, hang-up", {"--video", "show.mp4", "--fps", "25"}, SIGHUP, AtWork::Encoding},
        {"frames, SIGTERM", {"--frames", "frames"}, SIGTERM, AtWork::Writing},
        // 240 frames a second: far more than half a second of drawing on any machine.
        {"sheet, hang-up", {"--sheet", "sheet.png", "--fps", "240"}, SIGHUP, AtWork::Drawing},
        {"still, Ctrl-C", {"--at", "262", "--out", "still.png", "--fps", "240"}, SIGINT, AtWork::Drawing},
    };
    bool haveFfmpeg = HaveFfmpeg();
    for (const StopCase& c : cases) {
        if (c.atWork == AtWork::Encoding && !haveFfmpeg) {
            ADD_FAILURE() << c.what << ": ffmpeg is not installed (sh tools/setup.sh installs it)";
            continue;
        }
        SCOPED_TRACE(c.what);
        AdoptOrphans adopt;
        TempDir out, tmp;
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        Launch launch{args, out.path(), tmp.path()};
        launch.ownGroup = c.toGroup;
        ToolProcess tool(launch);
        ASSERT_TRUE(WaitFor([&] { return !tool.running() || IsAtWork(tool, c.atWork, out); }, kStartSeconds))
            << "the tool never got to work";
        ASSERT_TRUE(tool.running()) << "the tool ended before it could be stopped: " << Describe(tool.status());
        pid_t encoder = EncoderOf(tool.pid());
        ASSERT_EQ(kill(c.toGroup ? -tool.pid() : tool.pid(), c.signal), 0);
        ASSERT_TRUE(tool.Wait(kEndSeconds)) << "the tool did not end after " << strsignal(c.signal);

        EXPECT_EQ(Describe(tool.status()), "exit status " + std::to_string(128 + c.signal));
        EXPECT_NE(tool.Err().find("vornak-capture: stopped by SIG"), std::string::npos) << tool.Err();
        EXPECT_EQ(Entries(tmp.path()), std::set<std::string>()) << "left in TMPDIR:" << Shown(Entries(tmp.path()));
        if (encoder > 0) {
            // The tool reaps its encoder before it exits; an encoder left
            // behind would now be this process's child.
            int status = 0;
            EXPECT_EQ(waitpid(encoder, &status, WNOHANG), -1) << "ffmpeg outlived the tool";
        }
        if (c.atWork == AtWork::Writing) {
            std::set<std::string> names = Entries(out.path());
            EXPECT_GT(names.size(), 1u) << "frames/ and at least one frame";
            for (const std::string& name : names) {
                if (name == "frames")
                    continue;
                EXPECT_EQ(name.rfind("frames/frame-", 0), 0u) << "left: " << name;
                EXPECT_TRUE(IsWholeScreenPng(out / name)) << name << " is not a whole PNG";
            }
        } else {
            EXPECT_EQ(Entries(out.path()), std::set<std::string>()) << "left:" << Shown(Entries(out.path()));
        }
    }
}

TEST(CaptureInterrupt, KilledOutrightItsEncoderDiesWithItAndNoTrackIsLeft)
{
    if (!HaveFfmpeg())
        FAIL() << "ffmpeg is not installed (sh tools/setup.sh installs it)";
    AdoptOrphans adopt;
    TempDir out, tmp;
    ToolProcess tool({{"--video", "show.mp4", "--fps", "25", "--quiet"}, out.path(), tmp.path()});
    ASSERT_TRUE(WaitFor([&] { return !tool.running() || IsAtWork(tool, AtWork::Encoding, out); }, kStartSeconds))
        << "the tool never got to work";
    ASSERT_TRUE(tool.running()) << "the tool ended before it could be killed: " << Describe(tool.status());
    pid_t encoder = EncoderOf(tool.pid());
    ASSERT_GT(encoder, 0);
    ASSERT_EQ(kill(tool.pid(), SIGKILL), 0);
    ASSERT_TRUE(tool.Wait(kEndSeconds));

    // The orphaned encoder is now this process's child.
    int status = 0;
    bool ended = WaitFor([&] { return waitpid(encoder, &status, WNOHANG) == encoder; }, kEndSeconds);
    ASSERT_TRUE(ended) << "ffmpeg still runs without the tool";
    EXPECT_EQ(Describe(status), std::string("killed by ") + strsignal(SIGKILL)) << "ffmpeg went on with the video";
    EXPECT_EQ(Entries(tmp.path()), std::set<std::string>()) << "left in TMPDIR:" << Shown(Entries(tmp.path()));
    EXPECT_FALSE(fs::exists(out / "show.mp4")) << "a partial video under its name";
    if (FolderTakesUnnamedFiles(out.path())) {
        EXPECT_EQ(Entries(out.path()), std::set<std::string>()) << "left:" << Shown(Entries(out.path()));
    }
}

// --- A full disk ------------------------------------------------------------

struct FullDiskCase {
    const char* what;
    std::vector<std::string> args;
    rlim_t room;          // bytes a file may take
    std::string said;     // in the tool's last line
};

TEST(CaptureFullDisk, AFailedWriteLeavesNoPartialFile)
{
    const std::string tooLarge = std::strerror(EFBIG);
    // The video's room holds the track (4.8 MB, in memory) but not the video.
    const FullDiskCase cases[] = {
        {"still", {"--at", "33.5", "--out", "still.png"}, 16384, "still.png: " + tooLarge},
        {"sheet", {"--sheet", "sheet.png", "--fps", "5"}, 16384, "sheet.png: " + tooLarge},
        {"frames", {"--frames", "frames", "--from", "1", "--to", "1.2", "--fps", "10"}, 16384,
         "frames/frame-000010.png: " + tooLarge},
        {"video", {"--video", "show.mp4", "--fps", "2"}, 4800 * 1024, "ffmpeg"},
    };
    bool haveFfmpeg = HaveFfmpeg();
    for (const FullDiskCase& c : cases) {
        if (c.args[0] == "--video" && !haveFfmpeg) {
            ADD_FAILURE() << c.what << ": ffmpeg is not installed (sh tools/setup.sh installs it)";
            continue;
        }
        SCOPED_TRACE(c.what);
        TempDir out, tmp;
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        Launch launch{args, out.path(), tmp.path()};
        launch.fileSizeLimit = c.room;
        ToolProcess tool(launch);
        ASSERT_TRUE(tool.Wait(kRunSeconds));
        EXPECT_EQ(Describe(tool.status()), "exit status 1") << tool.Err();
        std::string err = tool.Err();
        std::string last = err.substr(err.rfind('\n', err.size() - 2) + 1);
        EXPECT_EQ(last.rfind("vornak-capture: ", 0), 0u) << err;
        EXPECT_NE(last.find(c.said), std::string::npos) << err;
        std::set<std::string> left = Entries(out.path());
        left.erase("frames");  // the folder --frames makes, empty
        EXPECT_EQ(left, std::set<std::string>()) << "left:" << Shown(left);
        EXPECT_EQ(Entries(tmp.path()), std::set<std::string>()) << "left in TMPDIR:" << Shown(Entries(tmp.path()));
    }
}

// --- Output names -----------------------------------------------------------

// "codec,width,height" of the first video stream, through ffprobe.
std::string ProbeVideo(const fs::path& path)
{
    std::string command = "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height "
                          "-of csv=p=0 'file:" + path.string() + "'";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr)
            text += line;
        pclose(pipe);
    }
    return text;
}

TEST(CaptureOutputName, AVideoNameIsAlwaysAFileName)
{
    if (!HaveFfmpeg())
        FAIL() << "ffmpeg is not installed (sh tools/setup.sh installs it)";
    // An option to ffmpeg, its standard output, its file protocol with another name.
    for (const std::string name : {"-draft.mp4", "pipe:1", "file:clip.mp4"}) {
        SCOPED_TRACE(name);
        TempDir out, tmp;
        ToolProcess tool({{"--video", name, "--to", "0.5", "--fps", "10", "--quiet"}, out.path(), tmp.path()});
        ASSERT_TRUE(tool.Wait(kRunSeconds));
        EXPECT_EQ(Describe(tool.status()), "exit status 0") << tool.Err();
        EXPECT_EQ(tool.Out(), "") << "the video went to standard output";
        EXPECT_EQ(Entries(out.path()), std::set<std::string>{name});
        EXPECT_EQ(ProbeVideo(out.path() / name), "h264,800,600\n");
    }
}

// --- Closed standard streams ------------------------------------------------

TEST(CaptureClosedStreams, WithStandardErrorClosedItsLinesStayOutOfThePicture)
{
    TempDir out, tmp;
    Launch launch{{"--at", "100", "--out", "still.png"}, out.path(), tmp.path()};
    launch.stderrClosed = true;
    ToolProcess tool(launch);
    // Held still for longer than the progress bar waits, so that a line of
    // it is due on any machine, however fast.
    ASSERT_TRUE(WaitFor([&] { return !tool.running() || ProcessorSeconds(tool.pid()) > 0; }, kStartSeconds));
    ASSERT_TRUE(tool.running()) << "the tool ended before it could be held: " << Describe(tool.status());
    kill(tool.pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(kHeldMs));
    kill(tool.pid(), SIGCONT);
    ASSERT_TRUE(tool.Wait(kRunSeconds));
    EXPECT_EQ(Describe(tool.status()), "exit status 0");
    EXPECT_TRUE(IsWholeScreenPng(out / "still.png"));
}

// --- OutputFile ---------------------------------------------------------------

struct KindCase {
    bool allowUnnamed;
    OutputFile::Kind kind;  // what this folder (ext4, tmpfs...) gives
};

// The kinds of file the folder gives: unnamed where the file system can.
std::vector<KindCase> KindsFor(const fs::path& dir)
{
    std::vector<KindCase> kinds = {{false, OutputFile::Kind::Hidden}};
    if (FolderTakesUnnamedFiles(dir))
        kinds.push_back({true, OutputFile::Kind::Unnamed});
    return kinds;
}

std::string KindName(OutputFile::Kind kind)
{
    return kind == OutputFile::Kind::Unnamed ? "unnamed" : kind == OutputFile::Kind::Hidden ? "hidden" : "in place";
}

TEST(CaptureOutputFile, OnlyACommittedFileTakesItsName)
{
    TempDir probe;
    for (const KindCase& k : KindsFor(probe.path())) {
        SCOPED_TRACE(KindName(k.kind));
        TempDir dir;
        std::string path = dir / "out.bin";
        std::string error;
        {
            OutputFile file;
            ASSERT_TRUE(file.Open(path, error, k.allowUnnamed)) << error;
            EXPECT_EQ(file.kind(), k.kind);
            std::fputs("complete", file.stream());
            std::set<std::string> during = Entries(dir.path());
            EXPECT_EQ(during.count("out.bin"), 0u) << "named before it was complete";
            if (k.kind == OutputFile::Kind::Hidden) {
                ASSERT_EQ(during.size(), 1u) << Shown(during);
                EXPECT_EQ(during.begin()->rfind(".out.bin.", 0), 0u) << *during.begin();
            } else {
                EXPECT_EQ(during, std::set<std::string>());
            }
            ASSERT_TRUE(file.Commit(error)) << error;
        }
        EXPECT_EQ(ReadBytes(path), "complete");
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"out.bin"});

        // Dropped, explicitly or by the destructor: the committed file stays as it was.
        for (bool explicitly : {true, false}) {
            OutputFile file;
            ASSERT_TRUE(file.Open(path, error, k.allowUnnamed)) << error;
            std::fputs("dropped", file.stream());
            if (explicitly)
                file.Discard();
        }
        EXPECT_EQ(ReadBytes(path), "complete");
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"out.bin"});

        // A shorter file replaces it whole.
        OutputFile file;
        ASSERT_TRUE(file.Open(path, error, k.allowUnnamed)) << error;
        std::fputs("new", file.stream());
        ASSERT_TRUE(file.Commit(error)) << error;
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"out.bin"});
    }
}

TEST(CaptureOutputFile, AnInterruptLeavesNothingOfAFileInProgress)
{
    TempDir probe;
    for (const KindCase& k : KindsFor(probe.path())) {
        SCOPED_TRACE(KindName(k.kind));
        TempDir dir;
        WriteBytes(dir / "out.bin", "before");
        pid_t child = fork();
        if (child == 0) {
            InstallInterruptHandlers("test");
            OutputFile file;
            std::string error;
            if (!file.Open(dir / "out.bin", error, k.allowUnnamed))
                _exit(1);
            std::fputs("half", file.stream());
            std::fflush(file.stream());
            raise(SIGTERM);
            _exit(2);  // not reached when the handler works
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(Describe(status), "exit status " + std::to_string(128 + SIGTERM));
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"out.bin"});
        EXPECT_EQ(ReadBytes(dir / "out.bin"), "before");
    }
}

TEST(CaptureOutputFile, FollowsLinksAndWritesPipesInPlace)
{
    TempDir dir;
    std::string error;
    WriteBytes(dir / "real.bin", "old");
    fs::create_symlink("real.bin", dir / "link.bin");
    OutputFile viaLink;
    ASSERT_TRUE(viaLink.Open(dir / "link.bin", error)) << error;
    std::fputs("new", viaLink.stream());
    ASSERT_TRUE(viaLink.Commit(error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin")) << "the link was replaced";
    EXPECT_EQ(ReadBytes(dir / "real.bin"), "new");

    // Nothing can be renamed onto a pipe (or a device): it is written as it is.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    int reader = open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile toPipe;
    ASSERT_TRUE(toPipe.Open(dir / "pipe", error)) << error;
    EXPECT_EQ(toPipe.kind(), OutputFile::Kind::InPlace);
    std::fputs("through", toPipe.stream());
    ASSERT_TRUE(toPipe.Commit(error)) << error;
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    close(reader);
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

TEST(CaptureOutputFile, RefusesAFolderAndAMissingFolderWithOneLine)
{
    TempDir dir;
    for (const std::string& path : {dir.path().string(), dir / "missing/out.png", dir / "sub/"}) {
        OutputFile file;
        std::string error;
        EXPECT_FALSE(file.Open(path, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_EQ(error.find('\n'), std::string::npos) << path;
    }
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>());
}

}  // namespace
