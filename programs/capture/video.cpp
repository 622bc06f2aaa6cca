#include "programs/capture/video.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/resources.h"
#include "programs/capture/interrupt.h"
#include "programs/capture/png_writer.h"

namespace {

constexpr char kTrackName[] = "IDR_MUSIC";
constexpr int kRgbBytes = 3;
constexpr int kCannotStart = 127;  // the child's exit status when ffmpeg could not be started

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

bool WriteAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The embedded track in an anonymous file in memory, for ffmpeg to read (and
// seek in) through its descriptor. Returns the descriptor (close-on-exec), or -1 with
// `error` set.
int TrackInMemory(std::string& error)
{
    ResourceBytes track = ReadResource(kTrackName);
    if (track.bytes == nullptr) {
        error = "the executable holds no track";
        return -1;
    }
    int fd = memfd_create("vornak-track", MFD_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot make a file in memory for the track: ") + std::strerror(errno);
        return -1;
    }
    if (!WriteAll(fd, static_cast<const char*>(track.bytes), track.size)) {
        error = std::string("cannot write the track into memory: ") + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// MP4 writes its index last and goes back to the start for it; an output
// that cannot seek (a pipe, a terminal) gets the same H.264 and AAC as
// fragments, each with its own index, which plays as it arrives.
std::string Mp4Flags(int fd)
{
    const bool seekable = lseek(fd, 0, SEEK_CUR) >= 0;
    return seekable ? "+faststart" : "+frag_keyframe+empty_moov+default_base_moof";
}

// The name by which a child reads or writes an inherited descriptor: opened
// anew, it can seek on its own. "file:" keeps ffmpeg from taking it for an
// option or another protocol.
std::string InheritedFile(int fd)
{
    return "file:/proc/self/fd/" + std::to_string(fd);
}

// The child's side of StartEncoder, from fork to exec: async-signal-safe calls only.
[[noreturn]] void BecomeEncoder(pid_t tool, char* const* argv, int input, const int* inherited, int inheritedCount,
                                const sigset_t& mask, int report)
{
    // Killed when the thread that forked it ends, which in this single-threaded
    // tool is the tool itself, however it ends; the check covers the tool
    // ending before the request was made.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != tool)
        _exit(kCannotStart);
    if (input == STDIN_FILENO)
        fcntl(input, F_SETFD, 0);
    else
        dup2(input, STDIN_FILENO);
    for (int i = 0; i < inheritedCount; ++i)
        fcntl(inherited[i], F_SETFD, 0);
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaultAction, nullptr);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    execv(argv[0], argv);
    int cause = errno;
    ssize_t ignored = write(report, &cause, sizeof cause);
    (void)ignored;
    _exit(kCannotStart);
}

// Starts `args` (program first) with its standard input reading `input` and
// the descriptors `inherited` left open for it. Returns its pid, registered
// with the interrupt handler, or -1 with `error` set.
pid_t StartEncoder(std::vector<std::string>& args, int input, const std::vector<int>& inherited, std::string& error)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The child writes errno here if exec fails; closed by a successful exec.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return -1;
    }
    pid_t tool = getpid();
    pid_t pid;
    int forkError = 0;
    {
        InterruptsHeld held;
        pid = fork();
        forkError = errno;
        if (pid == 0)
            BecomeEncoder(tool, argv.data(), input, inherited.data(), static_cast<int>(inherited.size()),
                          held.previous(), report[1]);
        if (pid > 0)
            RegisterChild(pid);
    }
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        error = std::string("cannot start ffmpeg: ") + std::strerror(forkError);
        return -1;
    }
    int cause = 0;
    ssize_t got;
    do {
        got = read(report[0], &cause, sizeof cause);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got > 0) {
        ForgetChild();
        waitpid(pid, nullptr, 0);
        error = std::string("cannot start ffmpeg: ") + std::strerror(cause);
        return -1;
    }
    return pid;
}

}  // namespace

std::string FindFfmpeg()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/ffmpeg";
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

VideoEncoder::~VideoEncoder()
{
    Abandon();
}

// Waits for ffmpeg to end; true when it ended with status 0. It is waited for
// first without being reaped, so that its pid cannot pass to another process
// while the interrupt handler may still kill it.
bool VideoEncoder::WaitForEncoder()
{
    if (ffmpeg_ <= 0)
        return false;
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(ffmpeg_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    ForgetChild();
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(ffmpeg_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    ffmpeg_ = -1;
    return waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void VideoEncoder::Abandon()
{
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    if (ffmpeg_ > 0) {
        kill(ffmpeg_, SIGKILL);
        WaitForEncoder();
    }
    output_.Discard();
}

bool VideoEncoder::Open(const std::string& path, int width, int height, int fps, double fromSeconds, double seconds,
                        std::string& error)
{
    Abandon();
    path_ = path;
    std::string ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) {
        error = "ffmpeg not found on PATH: --video needs it (install the package ffmpeg)";
        return false;
    }
    if (!output_.Open(path, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    int track = TrackInMemory(error);
    if (track < 0) {
        output_.Discard();
        return false;
    }

    std::vector<std::string> args = {
        ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        // Input 0: the frames, packed RGB on standard input.
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height),
        "-framerate", std::to_string(fps), "-i", "pipe:0",
        // Input 1: the same stretch of the track.
        "-ss", Seconds(fromSeconds), "-t", Seconds(seconds), "-i", InheritedFile(track),
        "-map", "0:v", "-map", "1:a",
        "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k",
        "-movflags", Mp4Flags(output_.fd()), "-f", "mp4", InheritedFile(output_.fd()),
    };

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno);
        close(track);
        output_.Discard();
        return false;
    }
    // A dead ffmpeg shows as a failed write, not as a signal.
    signal(SIGPIPE, SIG_IGN);
    ffmpeg_ = StartEncoder(args, fds[0], {track, output_.fd()}, error);
    close(fds[0]);
    close(track);
    if (ffmpeg_ < 0) {
        close(fds[1]);
        output_.Discard();
        return false;
    }
    pipe_ = fds[1];
    rgb_.resize(static_cast<size_t>(width) * height * kRgbBytes);
    return true;
}

bool VideoEncoder::Write(SDL_Surface* frame, std::string& error)
{
    size_t rowBytes = static_cast<size_t>(frame->w) * kRgbBytes;
    for (int y = 0; y < frame->h; ++y)
        SurfaceRowToRgb(frame, y, reinterpret_cast<uint8_t*>(rgb_.data()) + y * rowBytes);
    if (!WriteAll(pipe_, rgb_.data(), rgb_.size())) {
        error = "ffmpeg stopped taking frames";
        return false;
    }
    return true;
}

bool VideoEncoder::Finish(std::string& error)
{
    close(pipe_);
    pipe_ = -1;
    if (!WaitForEncoder()) {
        output_.Discard();
        error = "ffmpeg failed (its own message is above)";
        return false;
    }
    if (!output_.Commit(error)) {
        error = "cannot write " + path_ + ": " + error;
        return false;
    }
    return true;
}
