// The median of a window of measurements, shared by the clocks that follow
// noisy readings (the audio clock's pulls, the display's flips).
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

// The upper median of `values`, which must not be empty.
inline double Median(const std::deque<double>& values)
{
    std::vector<double> sorted(values.begin(), values.end());
    auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
}
