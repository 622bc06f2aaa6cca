// When the picture being drawn will be seen, from the frame's own flips. A
// picture drawn from the position read at time q reaches the screen some time
// D later (drawing, the flip, the display's own work) and stays there for one
// flip period P. The show draws it for the middle of that stretch, q + D + P/2:
// then every moment of the music shows within half a period of being heard,
// early or late, instead of up to a whole period late.
//
// P is the median time between flips' returns. D is the median time from the
// read to the moment the display reported the picture shown, where it reports
// it; elsewhere, to the flip's return (a flip that waits for the display
// returns when its picture is shown). A compositor may show a picture a
// period or two after its flip: a report names the flip by when the picture
// arrived where it was noted, not by when it was seen.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

using DisplayClock = std::chrono::steady_clock;

class DisplayTiming {
public:
    static constexpr size_t kWindowFlips = 120;     // two seconds at 60 Hz
    static constexpr size_t kLeastReports = 10;  // fewer display reports than this: the flips are used
    static constexpr double kAssumedPeriod = 1.0 / 60;   // seconds, until flips are measured
    static constexpr double kLongestPeriod = 0.25;       // seconds; a longer gap is a pause, not a period
    static constexpr double kLatestShownPeriods = 3;     // a picture arriving later than this after its flip is not its
    static constexpr double kLongestToScreen = 0.25;     // seconds; a report later than this after its arrival is stale

    // A frame read the position at `read`, called the flip at `flipCalled`,
    // and the flip returned at `flipReturned`.
    void OnFlip(DisplayClock::time_point read, DisplayClock::time_point flipCalled,
                DisplayClock::time_point flipReturned);
    // The display reported a picture that arrived at `arrived` (the picture
    // of the last frame that called its flip before then, unless that one was
    // reported already) and was seen at `seen`, and `periodsLater` periods
    // after that.
    void OnShown(DisplayClock::time_point arrived, DisplayClock::time_point seen, double periodsLater = 0);
    // The display itself showed it when it arrived (an X server without a
    // compositor).
    void OnShown(DisplayClock::time_point shown) { OnShown(shown, shown); }

    // Seconds from a read of the position to the middle of the period its
    // picture is on screen.
    double Delay() const;
    // Seconds between flips.
    double Period() const;
    // Seconds from a read to the picture on screen.
    double ToScreen() const;

private:
    struct Flip {
        DisplayClock::time_point read;
        DisplayClock::time_point called;
        bool shown;
    };

    std::deque<double> periods_;     // seconds
    std::deque<double> toReturn_;    // seconds, read to flip's return
    std::deque<double> toShown_;     // seconds, read to the display's report
    std::deque<Flip> flips_;         // the last few, for the display's reports
    bool returned_ = false;
    DisplayClock::time_point lastReturn_{};
};
