// The sound servers the tests and the bench start: each answers on its own
// socket with its null sink, a client finds it from the environment it is
// given, it comes back after a restart or a crash, and stopping it leaves no
// process of it behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/sound_server.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kAnswerLimit = 10s;
constexpr auto kGoneLimit = 1500ms;  // asking a stopped server: it must not answer at all

bool Alive(pid_t pid)
{
    return kill(pid, 0) == 0;
}

// Whether a client process given only `env` finds the server by libpulse's
// default lookup (no server named) with the null sink as its default sink.
// (libpulse refuses to work in a forked copy of a process that used it, so
// the client is pactl.)
bool ClientFindsServer(const std::vector<std::string>& env, const std::string& sink)
{
    std::string command = "env -u PULSE_SERVER -u PULSE_CLIENTCONFIG -u XDG_RUNTIME_DIR -u PIPEWIRE_RUNTIME_DIR";
    for (const std::string& entry : env)
        command += " '" + entry + "'";
    command += " pactl info 2>/dev/null | grep -qx 'Default Sink: " + sink + "'";
    return std::system(command.c_str()) == 0;
}

class SoundServerTest : public ::testing::TestWithParam<SoundServerKind> {};

TEST_P(SoundServerTest, AnswersOnItsOwnSocketAndStopsEveryProcess)
{
    SoundServer server(GetParam());
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_EQ(server.PulseServer().rfind("unix:" + server.Folder() + "/", 0), 0u) << server.PulseServer();
    EXPECT_TRUE(PulseServerAnswers(server.PulseServer(), server.SinkName(), "", kAnswerLimit));
    EXPECT_TRUE(ClientFindsServer(server.ClientEnv(), server.SinkName()));

    const std::vector<pid_t> pids = server.Pids();
    // PulseAudio alone; PipeWire with its session bus, session manager and PulseAudio layer.
    EXPECT_EQ(pids.size(), GetParam() == SoundServerKind::kPulseAudio ? 1u : 4u);
    for (pid_t pid : pids)
        EXPECT_TRUE(Alive(pid)) << pid;

    server.Stop();
    EXPECT_FALSE(server.Running());
    for (pid_t pid : pids)
        EXPECT_FALSE(Alive(pid)) << pid << " is still running";
    EXPECT_FALSE(PulseServerAnswers(server.PulseServer(), server.SinkName(), "", kGoneLimit));
}

TEST_P(SoundServerTest, ComesBackOnTheSameSocketAfterARestartAndACrash)
{
    SoundServer server(GetParam());
    ASSERT_TRUE(server.Start()) << server.Error();
    const std::string socket = server.PulseServer();
    const std::vector<pid_t> first = server.Pids();

    ASSERT_TRUE(server.Restart()) << server.Error();
    EXPECT_EQ(server.PulseServer(), socket);
    EXPECT_TRUE(PulseServerAnswers(socket, server.SinkName(), "", kAnswerLimit));
    for (pid_t pid : first)
        EXPECT_FALSE(Alive(pid)) << pid << " survived the restart";

    server.Kill();
    EXPECT_FALSE(server.Running());
    EXPECT_FALSE(PulseServerAnswers(socket, server.SinkName(), "", kGoneLimit));
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_TRUE(PulseServerAnswers(socket, server.SinkName(), "", kAnswerLimit));
}

TEST_P(SoundServerTest, TwoServersOfTheSameKindKeepApart)
{
    SoundServer one(GetParam());
    SoundServer two(GetParam());
    ASSERT_TRUE(one.Start()) << one.Error();
    ASSERT_TRUE(two.Start()) << two.Error();
    EXPECT_NE(one.PulseServer(), two.PulseServer());
    one.Stop();
    EXPECT_TRUE(PulseServerAnswers(two.PulseServer(), two.SinkName(), "", kAnswerLimit));
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServerTest,
                         ::testing::Values(SoundServerKind::kPulseAudio, SoundServerKind::kPipeWire),
                         [](const auto& info) { return SoundServerName(info.param); });

}  // namespace
