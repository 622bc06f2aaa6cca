// Captures what this process writes to standard error while the object lives.
#pragma once

#include <string>

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    std::string Text();  // what was written so far

private:
    int savedFd_;
    std::string path_;
};
