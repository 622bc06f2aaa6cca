// The real program end to end: each test gets its own Xvfb server (800 x 600,
// the size the full-screen picture is scaled to) and runs the program on it
// with SDL's dummy audio driver.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Starts `argv` with extra environment entries, on X (the test's own dummy video
// driver is not passed on); standard error goes to `errPath`, or nowhere when empty.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& errPath);
// Waits up to `limit` for the process; its exit status (128 + signal when
// killed), or -1 if it is still running.
int WaitFor(pid_t pid, std::chrono::milliseconds limit);
std::string ReadFile(const std::string& path);

class LiveRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // X connections to a fresh Xvfb fail now and then: the connection is
    // retried, never an assertion.
    void StartServer();
    // The display number Xvfb writes on the pipe `fd` once it listens; empty if none.
    static std::string ReadDisplayNumber(int fd);
    int Xdo(const std::string& args);
    // Starts the program (by default the show itself) and waits for its window.
    void StartShow(const std::string& binary = VORNAK_BINARY, const std::vector<std::string>& env = {});
    // Holds a key for a while: a quick tap delivers key-down and key-up in the
    // same poll, and the key-state array never shows it held.
    void Hold(const std::string& key) { Xdo("keydown " + key); }
    void Release(const std::string& key) { Xdo("keyup " + key); }
    // What the program wrote on standard error.
    std::string Diagnostics() { return ReadFile(errPath_); }

    std::string display_;
    std::string errPath_;
    pid_t server_ = -1;
    pid_t program_ = -1;
};
