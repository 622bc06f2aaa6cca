// The capture tool's video: a short one checked with ffprobe (size, rate,
// duration and the track), and the message when ffmpeg is missing.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "programs/capture/capture.h"
#include "programs/capture/options.h"
#include "programs/capture/video.h"
#include "support/capture_runs.h"

namespace {

TEST(CaptureVideo, ShortVideoHasTheSizeRateDurationAndTrack)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TempDir dir;
    CaptureOptions o;
    o.mode = CaptureMode::Video;
    o.fps = 25;
    o.out = dir / "short.mp4";
    o.from = 30.0;
    o.to = 32.0;
    o.quiet = true;
    ASSERT_EQ(RunCapture(o), kCaptureOk);

    auto streams = ProbeStreams(o.out);
    ASSERT_EQ(streams.size(), 2u);
    auto& video = streams[0]["codec_type"] == "video" ? streams[0] : streams[1];
    auto& audio = streams[0]["codec_type"] == "video" ? streams[1] : streams[0];
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], "800");
    EXPECT_EQ(video["height"], "600");
    EXPECT_EQ(video["r_frame_rate"], "25/1");
    EXPECT_EQ(video["nb_frames"], "50");
    EXPECT_NEAR(std::atof(video["duration"].c_str()), 2.0, 0.01);
    EXPECT_EQ(audio["codec_type"], "audio");
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_NEAR(std::atof(audio["duration"].c_str()), 2.0, 0.05);
}

// A user of the installed package has no set-up script: the message names
// the package to install.
TEST(CaptureVideo, SaysSoWhenFfmpegIsMissingAndNamesItsPackage)
{
    const char* saved = std::getenv("PATH");
    std::string path = saved != nullptr ? saved : "";
    setenv("PATH", "/nonexistent", 1);
    TempDir dir;
    VideoEncoder encoder;
    std::string error;
    bool opened = encoder.Open(dir / "v.mp4", 800, 600, 60, 0, 1, error);
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, "ffmpeg not found on PATH: --video needs it (install the package ffmpeg)");
}

// `--video /dev/stdout | ...` or a named pipe: an output that cannot seek,
// where MP4's index cannot be written at the end. The video comes through
// the pipe whole, as fragments, with every frame and the track.
TEST(CaptureVideo, ToAPipeItStreamsTheVideoWhole)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TempDir dir;
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(pipe, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    CaptureOptions o;
    o.mode = CaptureMode::Video;
    o.fps = 25;
    o.out = pipe;
    o.from = 30.0;
    o.to = 31.0;
    o.quiet = true;
    const int status = RunCapture(o);
    reader.join();
    ASSERT_EQ(status, kCaptureOk);
    const std::string copy = dir / "received.mp4";
    WriteBytes(copy, received);
    auto streams = ProbeStreams(copy);
    ASSERT_EQ(streams.size(), 2u) << received.size() << " bytes came through";
    auto& video = streams[0]["codec_type"] == "video" ? streams[0] : streams[1];
    auto& audio = streams[0]["codec_type"] == "video" ? streams[1] : streams[0];
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], "800");
    EXPECT_EQ(CountVideoFrames(copy), 25);
    EXPECT_EQ(audio["codec_name"], "aac");
}

}  // namespace
