#include "programs/capture/video.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/resources.h"
#include "programs/capture/png_writer.h"

extern char** environ;

namespace {

constexpr char kTrackName[] = "IDR_MUSIC";
constexpr int kRgbBytes = 3;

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

// Writes the embedded track to a new temporary file; returns its path, or an
// empty string with `error` set.
std::string WriteTrackFile(std::string& error)
{
    ResourceBytes track = ReadResource(kTrackName);
    if (track.bytes == nullptr) {
        error = "the executable holds no track";
        return "";
    }
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vornak-track-XXXXXX.ogg";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
        error = std::string("cannot create a temporary file for the track: ") + std::strerror(errno);
        return "";
    }
    bool ok = WriteAll(fd, static_cast<const char*>(track.bytes), track.size);
    ok = close(fd) == 0 && ok;
    if (!ok) {
        error = std::string("cannot write the track to a temporary file: ") + std::strerror(errno);
        unlink(name.data());
        return "";
    }
    return name.data();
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

void VideoEncoder::Abandon()
{
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    if (ffmpeg_ > 0) {
        kill(ffmpeg_, SIGTERM);
        waitpid(ffmpeg_, nullptr, 0);
        ffmpeg_ = -1;
    }
    if (!trackPath_.empty()) {
        unlink(trackPath_.c_str());
        trackPath_.clear();
    }
}

bool VideoEncoder::Open(const std::string& path, int width, int height, int fps, double fromSeconds, double seconds,
                        std::string& error)
{
    std::string ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) {
        error = "ffmpeg not found on PATH: --video needs it (sh tools/setup.sh installs it)";
        return false;
    }
    trackPath_ = WriteTrackFile(error);
    if (trackPath_.empty())
        return false;

    std::vector<std::string> args = {
        ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        // Input 0: the frames, packed RGB on standard input.
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height),
        "-framerate", std::to_string(fps), "-i", "pipe:0",
        // Input 1: the same stretch of the track.
        "-ss", Seconds(fromSeconds), "-t", Seconds(seconds), "-i", trackPath_,
        "-map", "0:v", "-map", "1:a",
        "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k",
        "-movflags", "+faststart", "-f", "mp4", path,
    };
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    int failed = posix_spawn(&ffmpeg_, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (failed != 0) {
        ffmpeg_ = -1;
        close(fds[1]);
        error = "cannot start ffmpeg: " + std::string(std::strerror(failed));
        return false;
    }
    pipe_ = fds[1];
    // A dead ffmpeg shows as a failed write, not as a signal.
    signal(SIGPIPE, SIG_IGN);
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
    int status = 0;
    pid_t waited = waitpid(ffmpeg_, &status, 0);
    ffmpeg_ = -1;
    unlink(trackPath_.c_str());
    trackPath_.clear();
    if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "ffmpeg failed (its own message is above)";
        return false;
    }
    return true;
}
