// Ending on SIGINT, SIGTERM or SIGHUP without leaving anything half-done: the
// handler kills the encoder and waits for it, removes the temporary files
// still registered, says so on standard error and exits with 128 + the signal
// number. The registrations below are what it reads; they may be made whether
// or not the handlers are installed.
#pragma once

#include <signal.h>
#include <sys/types.h>

// Installs the handlers. A signal that was ignored when the tool started
// (nohup, a background job of a script) stays ignored.
void InstallInterruptHandlers(const char* program);

// A temporary file for the handler to remove. Returns a slot for
// ForgetTemporary, or -1 when the path is too long or every slot is taken.
// Register before creating the file, while interrupts are held.
int RegisterTemporary(const char* path);
void ForgetTemporary(int slot);

// The encoder: the handler kills it and waits for it before anything else.
void RegisterChild(pid_t pid);
void ForgetChild();

// Holds the interrupt signals back for its lifetime, so that making a file
// and registering it (or renaming it and forgetting it) happen as one step.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    // The signal mask from before, for a child to start with.
    const sigset_t& previous() const { return previous_; }

private:
    sigset_t previous_;
};
