#include "platform/standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kStandardStreams = 3;   // descriptors 0, 1, 2

bool IsClosed(int fd)
{
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

}  // namespace

void PrepareStandardStreams()
{
    // open() takes the lowest free descriptor: filling them in order puts
    // each on the one that was closed.
    for (int fd = 0; fd < kStandardStreams; ++fd) {
        if (IsClosed(fd) && open("/dev/null", O_RDWR) < 0)
            break;
    }
    signal(SIGPIPE, SIG_IGN);
}
