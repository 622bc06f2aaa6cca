#include "support/stderr_capture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// The file is opened as fopen opens files, so that Text() can read it while
// descriptor 2 writes it: Windows refuses a second opening of a file that
// mkstemp made.
StderrCapture::StderrCapture()
{
    static int captures = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("vornak-stderr-" + std::to_string(getpid()) + "-" + std::to_string(++captures)))
                .string();
    std::fflush(stderr);
    savedFd_ = dup(2);
    FILE* file = std::fopen(path_.c_str(), "w");
    dup2(fileno(file), 2);
    std::fclose(file);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    dup2(savedFd_, 2);
    close(savedFd_);
    unlink(path_.c_str());
}

std::string StderrCapture::Text()
{
    std::fflush(stderr);
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
