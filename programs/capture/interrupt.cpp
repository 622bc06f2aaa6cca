#include "programs/capture/interrupt.h"

#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kTemporarySlots = 8;  // a capture has at most two temporaries at once
constexpr int kExitBySignal = 128;  // exit status: 128 + the signal number

// Only the handler and the functions below touch these; the functions change
// them with the interrupts held, so the handler never sees half an entry.
char temporaryPaths[kTemporarySlots][PATH_MAX];
volatile sig_atomic_t temporaryUsed[kTemporarySlots];
volatile sig_atomic_t child = 0;

// The handler's own words, made when it is installed.
char messageStart[64];
size_t messageStartLength = 0;
bool stderrIsTerminal = false;

void Say(const char* text, size_t length)
{
    while (length > 0) {
        ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0 && errno != EINTR)
            return;
        if (written > 0) {
            text += written;
            length -= static_cast<size_t>(written);
        }
    }
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

// Async-signal-safe throughout: kill, waitpid, unlink, write, _exit.
void OnInterrupt(int signal)
{
    pid_t encoder = child;
    if (encoder > 0) {
        kill(encoder, SIGKILL);
        while (waitpid(encoder, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (int slot = 0; slot < kTemporarySlots; ++slot) {
        if (temporaryUsed[slot])
            unlink(temporaryPaths[slot]);
    }
    if (stderrIsTerminal)
        Say("\n", 1);  // past the progress bar and the terminal's ^C
    Say(messageStart, messageStartLength);
    const char* name = SignalName(signal);
    Say(name, std::strlen(name));
    Say("\n", 1);
    _exit(kExitBySignal + signal);
}

sigset_t InterruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kInterrupts)
        sigaddset(&set, signal);
    return set;
}

}  // namespace

void InstallInterruptHandlers(const char* program)
{
    int length = std::snprintf(messageStart, sizeof messageStart, "%s: stopped by ", program);
    messageStartLength = length > 0 ? std::min(static_cast<size_t>(length), sizeof messageStart - 1) : 0;
    stderrIsTerminal = isatty(STDERR_FILENO) != 0;

    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_mask = InterruptSet();  // one handler at a time
    for (int signal : kInterrupts) {
        struct sigaction before;
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

int RegisterTemporary(const char* path)
{
    if (std::strlen(path) >= PATH_MAX)
        return -1;
    InterruptsHeld held;
    for (int slot = 0; slot < kTemporarySlots; ++slot) {
        if (!temporaryUsed[slot]) {
            std::strcpy(temporaryPaths[slot], path);
            temporaryUsed[slot] = 1;
            return slot;
        }
    }
    return -1;
}

void ForgetTemporary(int slot)
{
    if (slot < 0 || slot >= kTemporarySlots)
        return;
    InterruptsHeld held;
    temporaryUsed[slot] = 0;
}

void RegisterChild(pid_t pid)
{
    child = pid;
}

void ForgetChild()
{
    child = 0;
}

InterruptsHeld::InterruptsHeld()
{
    sigset_t set = InterruptSet();
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

InterruptsHeld::~InterruptsHeld()
{
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
