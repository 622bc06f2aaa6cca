// Video out: raw frames piped to ffmpeg, which encodes them as H.264 and muxes
// the show's embedded track as AAC audio.
#pragma once

#include <SDL.h>

#include <string>
#include <sys/types.h>

// The ffmpeg found on PATH; empty when there is none.
std::string FindFfmpeg();

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts ffmpeg writing `path`: frames of `width` x `height` at `fps`, with
    // the track from `fromSeconds` for `seconds`. On failure returns false and
    // says why in `error`.
    bool Open(const std::string& path, int width, int height, int fps, double fromSeconds, double seconds,
              std::string& error);
    // Sends one frame (a 32-bit surface of the opened size).
    bool Write(SDL_Surface* frame, std::string& error);
    // Ends the input and waits for ffmpeg; true when it finished cleanly.
    bool Finish(std::string& error);

private:
    void Abandon();
    int pipe_ = -1;
    pid_t ffmpeg_ = -1;
    std::string trackPath_;
    std::string rgb_;  // one frame of packed RGB bytes
};
