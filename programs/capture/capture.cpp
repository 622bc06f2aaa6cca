/*
 * Turns parsed options into one offline run of the show, written out as a still, numbered frames,
 * a contact sheet or a video, or only drawn. CaptureMain prepares the streams and signal handlers,
 * parses, then hands over to RunCapture, which checks the times and picks the mode. RunTo only
 * steps the show forward, so the modes ask for frames in rising order, and the frames before the
 * first wanted one are drawn too. Problems end as one line on standard error and an exit status
 * handed back up.
 */
#include "programs/capture/capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frame/frame_clock.h"
#include "media/display_format.h"
#include "programs/capture/interrupt.h"
#include "programs/capture/output_file.h"
#include "programs/capture/png_writer.h"
#include "programs/capture/progress.h"
#include "programs/capture/sheet.h"
#include "programs/capture/video.h"
#include "platform/standard_streams.h"
#include "programs/offline_show.h"
#include "show/schedule.h"

namespace {

constexpr char kProgram[] = "vornak-capture";

int Report(int status, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return status;
}

// Makes the folder if it is missing and checks that files can be made in it.
bool PrepareFolder(const std::string& dir, std::string& error)
{
    // A file of that name also gives EEXIST, so the stat below decides whether it is a folder.
    // Missing parent folders are not made: mkdir fails on them.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "cannot write frames into " + dir + ": it is not a folder";
        return false;
    }
    if (access(dir.c_str(), W_OK) != 0) {
        error = "cannot write frames into " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Runs the show until `frame` is on screen, keeping the progress bar up to date.
bool RunTo(OfflineShow& capture, int64_t frame, Progress& progress)
{
    // FramesDone is a count and `frame` an index from 0: frame 0 needs one step, frame 99 a
    // hundred. A frame already reached takes no step, so the screen stays as it is.
    while (capture.FramesDone() <= frame) {
        if (!capture.Step())
            return false;
        progress.Update(capture.FramesDone());
    }
    return true;
}

// Frames [first, last) of the --from/--to range.
struct FrameRange {
    int64_t first;
    int64_t last;
};

// Without --from the range starts at frame 0, without --to it ends with the show, and a later --to
// is cut to the show's end. `first` is not cut, so the range can come out empty; RunCapture checks
// for that.
FrameRange RangeOf(const CaptureOptions& o, const OfflineShow& capture)
{
    int64_t first = o.from ? FirstFrameFrom(*o.from, o.fps) : 0;
    int64_t last = o.to ? FirstFrameFrom(*o.to, o.fps) : capture.FrameCount();
    return {first, std::min(last, capture.FrameCount())};
}

int CannotWrite(const std::string& path, const std::string& error)
{
    return Report(kCaptureFailed, "cannot write " + path + ": " + error);
}

int CaptureStill(const CaptureOptions& o, OfflineShow& capture)
{
    std::string error;
    OutputFile out;  // made first: a path that cannot be written fails before the frames are run
    if (!out.Open(o.out, error))
        return CannotWrite(o.out, error);
    int64_t frame = capture.StillFrame(o.at);
    Progress progress(frame + 1, o.quiet);
    RunTo(capture, frame, progress);
    progress.Finish();
    if (!WritePng(capture.screen(), out, error))
        return CannotWrite(o.out, error);
    return kCaptureOk;
}

int CaptureFrames(const CaptureOptions& o, OfflineShow& capture, FrameRange range)
{
    std::string error;
    if (!PrepareFolder(o.out, error))
        return Report(kCaptureFailed, error);
    // The total is range.last, not the range's length, because the first RunTo also steps through
    // the frames before range.first. For frames 100 to 199 it makes 101 steps, then each later
    // call makes one.
    Progress progress(range.last, o.quiet);
    for (int64_t n = range.first; n < range.last; ++n) {
        RunTo(capture, n, progress);
        std::string path = FramePath(o.out, n);
        if (!WritePng(capture.screen(), path, error)) {
            progress.Finish();
            return CannotWrite(path, error);
        }
    }
    progress.Finish();
    return kCaptureOk;
}

int CaptureSheet(const CaptureOptions& o, OfflineShow& capture)
{
    std::string error;
    OutputFile out;
    if (!out.Open(o.out, error))
        return CannotWrite(o.out, error);
    std::vector<double> times = SheetTimes();
    ContactSheet sheet(static_cast<int>(times.size()), kScreenWidth, kScreenHeight);
    // Takes the last time as the furthest one: the times must rise and there must be at least one.
    // Two times that fall on the same frame get the same picture.
    Progress progress(FrameShownAt(times.back(), o.fps) + 1, o.quiet);
    for (size_t scene = 0; scene < times.size(); ++scene) {
        int64_t frame = FrameShownAt(times[scene], o.fps);
        RunTo(capture, frame, progress);
        sheet.Place(static_cast<int>(scene), capture.screen(),
                    SheetLabel(static_cast<int>(scene), FrameSeconds(frame, o.fps)));
    }
    progress.Finish();
    if (!WritePng(sheet.surface(), out, error))
        return CannotWrite(o.out, error);
    return kCaptureOk;
}

int CaptureVideo(const CaptureOptions& o, OfflineShow& capture, FrameRange range)
{
    std::string error;
    VideoEncoder encoder;
    // The cast keeps the fraction: 45 frames at 30 per second last 1.5 seconds.
    double seconds = static_cast<double>(range.last - range.first) / o.fps;
    if (!encoder.Open(o.out, kScreenWidth, kScreenHeight, o.fps, FrameSeconds(range.first, o.fps), seconds, error))
        return Report(kCaptureFailed, error);
    Progress progress(range.last, o.quiet);
    for (int64_t n = range.first; n < range.last; ++n) {
        RunTo(capture, n, progress);
        if (!encoder.Write(capture.screen(), error)) {
            progress.Finish();
            return Report(kCaptureFailed, error);  // the encoder, gone, leaves nothing
        }
    }
    progress.Finish();
    if (!encoder.Finish(error))
        return Report(kCaptureFailed, error);
    return kCaptureOk;
}

// Draws every frame of the range and writes nothing: the drawing's own cost.
int CaptureRun(const CaptureOptions& o, OfflineShow& capture, FrameRange range)
{
    Progress progress(range.last, o.quiet);
    // Starts from frame 0 whatever --from says; RunCapture has made sure that range.last is at
    // least 1 here.
    RunTo(capture, range.last - 1, progress);
    progress.Finish();
    return kCaptureOk;
}

}  // namespace

std::string FramePath(const std::string& dir, int64_t frame)
{
    // Even the longest 64-bit number fits: 6 characters, 20 with a sign, 4 for the ending and the
    // final null make 31. Six digits keep names in frame order up to 999999; larger numbers just
    // get longer.
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
    return dir + "/" + name;
}

int RunCapture(const CaptureOptions& o)
{
    OfflineShow capture(o.fps);
    std::string timeError = CheckTimes(o, ShowEndSeconds());
    if (!timeError.empty())
        return Report(kCaptureBadArguments, timeError);
    FrameRange range = RangeOf(o, capture);
    // Still and Sheet choose their frames by other times, so an empty range does not stop them.
    bool ranged = o.mode == CaptureMode::Frames || o.mode == CaptureMode::Video || o.mode == CaptureMode::Run;
    if (ranged && range.first >= range.last)
        return Report(kCaptureBadArguments, "no frame starts between --from and --to at this --fps");
    switch (o.mode) {
    case CaptureMode::Still: return CaptureStill(o, capture);
    case CaptureMode::Frames: return CaptureFrames(o, capture, range);
    case CaptureMode::Sheet: return CaptureSheet(o, capture);
    case CaptureMode::Video: return CaptureVideo(o, capture, range);
    case CaptureMode::Run: return CaptureRun(o, capture, range);
    default: return Report(kCaptureBadArguments, "nothing to do (see --help)");
    }
}

int CaptureMain(const std::vector<std::string>& args)
{
    // No file the tool makes takes a closed descriptor's place and receives
    // its messages; a progress line nobody reads is dropped, and the work goes on.
    PrepareStandardStreams();
    // Comes after the streams are prepared, since it looks at standard error to see whether it is
    // a terminal.
    InstallInterruptHandlers(kProgram);
    ParsedOptions parsed = ParseCaptureArguments(args);
    if (!parsed.error.empty())
        return Report(kCaptureBadArguments, parsed.error);
    if (parsed.options.mode == CaptureMode::Help) {
        std::fputs(kCaptureUsage, stdout);
        return kCaptureOk;
    }
    return RunCapture(parsed.options);
}
