// The standard streams as the program finds them: standard error closed, or a
// pipe whose reader has gone.
// Needs Linux: POSIX descriptors and SIGPIPE (on Windows such a write only fails).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/debug_print.h"
#include "platform/standard_streams.h"

namespace {

// `vornak 2>&1 | head -c1`: standard error is a pipe whose reader has gone.
// A line written there fails; the program goes on (SIGPIPE would end it
// without a word).
TEST(StandardStreams, ALineToAPipeWhoseReaderHasGoneIsDroppedAndTheProgramGoesOn)
{
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_DFL);
            int ends[2];
            if (pipe(ends) != 0 || dup2(ends[1], STDERR_FILENO) < 0)
                std::exit(3);
            close(ends[0]);
            PrepareStandardStreams();
            for (int line = 0; line < 3; ++line)
                DebugPrint("scene: %i, next pos: %f\n", 0, 1.0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Started with standard error closed: the next file opened would take
// descriptor 2 and receive the diagnostics. It is the null device instead.
TEST(StandardStreams, AClosedStandardErrorIsTheNullDeviceAndNoFileTakesItsPlace)
{
    EXPECT_EXIT(
        {
            close(STDERR_FILENO);
            PrepareStandardStreams();
            const int next = open("/dev/zero", O_RDONLY);
            DebugPrint("scene: %i, next pos: %f\n", 0, 1.0);
            std::exit(next == STDERR_FILENO ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
