// The capture tool's work: runs the show offline and writes what the options ask for.
#pragma once

#include "programs/capture/options.h"

// Exit statuses of the tool.
constexpr int kCaptureOk = 0;
constexpr int kCaptureFailed = 1;      // an output could not be written, ffmpeg failed
constexpr int kCaptureBadArguments = 2;

// Runs one capture; reports problems as one line on standard error. Returns the exit status.
int RunCapture(const CaptureOptions& options);
// The whole tool: parses the arguments (after the program name) and runs.
int CaptureMain(const std::vector<std::string>& args);
// Numbered file of a frame in a --frames folder: "DIR/frame-000123.png".
std::string FramePath(const std::string& dir, int64_t frame);
