/*
 * Formats and throttles a progress display. Update is called as frames finish and decides by
 * elapsed time whether to draw; Finish draws the last state once more, but only if something was
 * shown. Show does the drawing for both.
 */
#include "programs/capture/progress.h"

#include <unistd.h>

#include <algorithm>

namespace {

constexpr double kQuietStart = 1.0;        // seconds before the bar appears
constexpr double kTerminalPeriod = 0.2;    // seconds between redraws on a terminal
constexpr double kLogPeriod = 10.0;        // seconds between lines elsewhere
constexpr int kBarWidth = 20;              // characters

}  // namespace

std::string ProgressLine(int64_t done, int64_t total, double seconds)
{
    // An empty run counts as complete, which avoids dividing by zero.
    double fraction = total > 0 ? static_cast<double>(done) / total : 1.0;
    // 300 of 1200 is 0.25, so 5 of the 20 characters are filled. More done than total would make
    // the dot count negative, which is why Show clamps it.
    int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
    double rate = seconds > 0 ? done / seconds : 0;
    char text[160];
    if (rate > 0) {
        // Rounded to the nearest second: 900 frames left at 12 fps are 75 s, shown as 1:15.
        int left = static_cast<int>((total - done) / rate + 0.5);
        std::snprintf(text, sizeof text, "%s %6lld/%lld frames %5.1f%% %4.0f fps %2d:%02d left", bar.c_str(),
                      static_cast<long long>(done), static_cast<long long>(total), fraction * 100, rate, left / 60,
                      left % 60);
    } else {
        std::snprintf(text, sizeof text, "%s %6lld/%lld frames %5.1f%%", bar.c_str(), static_cast<long long>(done),
                      static_cast<long long>(total), fraction * 100);
    }
    return text;
}

Progress::Progress(int64_t total, bool quiet, FILE* out)
    : total_(total), quiet_(quiet), out_(out), terminal_(isatty(fileno(out)) != 0), start_(Clock::now())
{
}

void Progress::Update(int64_t done)
{
    // Kept even when nothing is drawn, because Finish shows this count.
    lastDone_ = done;
    if (quiet_)
        return;
    double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    if (seconds < kQuietStart)
        return;
    double period = terminal_ ? kTerminalPeriod : kLogPeriod;
    // The first line is not held back by the period, only by kQuietStart.
    if (shown_ && seconds - lastShown_ < period)
        return;
    Show(done, seconds);
}

void Progress::Show(int64_t done, double seconds)
{
    std::string line = ProgressLine(std::min(done, total_), total_, seconds);
    if (terminal_)
        std::fprintf(out_, "\r%s", line.c_str());
    else
        std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    shown_ = true;
    lastShown_ = seconds;
}

void Progress::Finish()
{
    // Covers quiet runs and those too short for a bar, so they print nothing at all.
    if (!shown_)
        return;
    Show(lastDone_, std::chrono::duration<double>(Clock::now() - start_).count());
    if (terminal_)
        std::fputc('\n', out_);
    std::fflush(out_);
}
