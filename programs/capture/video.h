// Video out: raw frames piped to ffmpeg, which encodes them as H.264 and muxes
// the show's embedded track as AAC audio into MP4 (fragmented MP4 where the
// output cannot seek: a pipe, standard output). ffmpeg reads the track from an
// anonymous file in memory (never on a disk, so nothing of it can be left
// behind) and writes the video into an OutputFile, both handed to it as
// inherited descriptors: the name the user gives never reaches ffmpeg's
// command line. ffmpeg is killed when the tool ends, however it ends.
#pragma once

#include <SDL.h>
#include <sys/types.h>

#include <string>

#include "programs/capture/output_file.h"

// The ffmpeg found on PATH; empty when there is none.
std::string FindFfmpeg();

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts ffmpeg on the file that becomes `path` when Finish succeeds:
    // frames of `width` x `height` at `fps`, with the track from `fromSeconds`
    // for `seconds`. On failure returns false and says why in `error`.
    bool Open(const std::string& path, int width, int height, int fps, double fromSeconds, double seconds,
              std::string& error);
    // Sends one frame (a 32-bit surface of the opened size).
    bool Write(SDL_Surface* frame, std::string& error);
    // Ends the input and waits for ffmpeg; when it finished cleanly, gives
    // the video its name and returns true. Otherwise nothing is left.
    bool Finish(std::string& error);

private:
    bool WaitForEncoder();
    void Abandon();
    std::string path_;
    OutputFile output_;
    int pipe_ = -1;
    pid_t ffmpeg_ = -1;
    std::string rgb_;  // one frame of packed RGB bytes
};
