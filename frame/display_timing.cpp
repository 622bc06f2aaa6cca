/*
 * Estimates how far ahead to draw from sliding windows of recent timings. Flips feed the period
 * and return windows and are remembered for a while, so that a later display report can be matched
 * to one and feed the shown window. Medians keep single outliers from moving the estimate.
 */
#include "frame/display_timing.h"

#include <algorithm>
#include <vector>

#include "platform/median.h"

namespace {

constexpr size_t kKeptFlips = 8;

double Seconds(DisplayClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void Keep(std::deque<double>& window, double value)
{
    window.push_back(value);
    while (window.size() > DisplayTiming::kWindowFlips)
        window.pop_front();
}

}  // namespace

void DisplayTiming::OnFlip(DisplayClock::time_point read, DisplayClock::time_point flipCalled,
                                DisplayClock::time_point flipReturned)
{
    if (returned_) {
        const double period = Seconds(flipReturned - lastReturn_);
        if (period > 0 && period <= kLongestPeriod)
            Keep(periods_, period);
    }
    returned_ = true;
    // Moves on even after a pause, so a rejected gap spoils no later period.
    lastReturn_ = flipReturned;
    Keep(toReturn_, Seconds(flipReturned - read));
    flips_.push_back({read, flipCalled, false});
    while (flips_.size() > kKeptFlips)
        flips_.pop_front();
}

void DisplayTiming::OnShown(DisplayClock::time_point arrived, DisplayClock::time_point seen, double periodsLater)
{
    auto flip = std::find_if(flips_.rbegin(), flips_.rend(), [&](const Flip& f) { return f.called <= arrived; });
    // At a 16 ms period the limit is 48 ms, so a picture arriving 50 ms after its flip is dropped.
    if (flip == flips_.rend() || flip->shown || Seconds(arrived - flip->called) > kLatestShownPeriods * Period() ||
        seen < arrived || Seconds(seen - arrived) > kLongestToScreen)
        return;
    flip->shown = true;
    Keep(toShown_, Seconds(seen - flip->read) + periodsLater * Period());
}

double DisplayTiming::Period() const
{
    return periods_.empty() ? kAssumedPeriod : Median(periods_);
}

double DisplayTiming::ToScreen() const
{
    if (toShown_.size() >= kLeastReports)
        return Median(toShown_);
    if (!toReturn_.empty())
        return Median(toReturn_);
    return Period();
}

double DisplayTiming::Delay() const
{
    // With 20 ms to the screen and a 16 ms period this gives 28 ms.
    return ToScreen() + Period() / 2;
}
