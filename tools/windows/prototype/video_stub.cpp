// Prototype: no video encoding on Windows.
#include "tools/capture/video.h"
std::string FindFfmpeg() { return ""; }
VideoEncoder::~VideoEncoder() {}
// Fails for every input and puts the reason in error; the other parameters are unnamed because
// nothing reads them.
bool VideoEncoder::Open(const std::string&, int, int, int, double, double, std::string& error)
{
    error = "video is not supported in this prototype";
    return false;
}
// Returns false without touching the surface.
bool VideoEncoder::Write(SDL_Surface*, std::string& error) { error = "no"; return false; }
bool VideoEncoder::Finish(std::string& error) { error = "no"; return false; }
void VideoEncoder::Abandon() {}
