// The real program end to end: each test gets its own Xvfb server and runs the
// program on it with SDL's dummy audio driver (which the program takes as
// "plays to no one": the show then runs on its own silent sink, paced by the
// steady clock).
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/x_server.h"

class LiveRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    int Xdo(const std::string& args) { return server_.Xdo(args); }
    // Starts the program (by default the show itself) with extra environment
    // entries and waits for its window; its standard error goes to a file.
    void StartShow(const std::string& binary = VORNAK_BINARY, const std::vector<std::string>& env = {});
    // Holds a key for a while: a quick tap delivers key-down and key-up in the
    // same poll, and the key-state array never shows it held.
    void Hold(const std::string& key) { Xdo("keydown " + key); }
    void Release(const std::string& key) { Xdo("keyup " + key); }
    // What the program wrote on standard error.
    std::string Diagnostics() { return ReadFile(errPath_); }

    XServer server_;
    std::string errPath_;
    pid_t program_ = -1;
};
