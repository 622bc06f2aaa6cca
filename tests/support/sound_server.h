// A sound server of our own on a null sink, for the tests and `make bench`:
// Debian's PulseAudio, or PipeWire with its PulseAudio layer, its session
// manager and a session bus of its own. Everything lives in a private folder
// (sockets, runtime and state, configuration), reads no system or user
// configuration, spawns nothing by itself and is stopped by process id.
// Both servers run the null sink at the track's rate (44 100 Hz), so that what
// a client plays reaches the sink's monitor sample for sample.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class MonitorRecorder;

enum class SoundServerKind { kPulseAudio, kPipeWire };

// The server's name, for test names and for GoogleTest's listing of a parameter.
inline std::string SoundServerName(SoundServerKind kind)
{
    return kind == SoundServerKind::kPulseAudio ? "PulseAudio" : "PipeWire";
}
inline void PrintTo(SoundServerKind kind, std::ostream* out) { *out << SoundServerName(kind); }

class SoundServer {
public:
    static constexpr std::chrono::milliseconds kStartLimit{30000};  // a loaded machine included

    explicit SoundServer(SoundServerKind kind);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts every process and waits until the server answers on its socket
    // with the null sink as its default sink (and, for PipeWire, its session
    // manager connected). False when it does not within `limit`: everything
    // started is stopped again and Error() says why.
    bool Start(std::chrono::milliseconds limit = kStartLimit);
    // Stops every process, last started first: SIGTERM, then SIGKILL for one
    // that has not ended within a few seconds. The private folder stays until
    // the object goes.
    void Stop();
    // Stop, then Start on the same sockets: a restart as clients see it.
    bool Restart(std::chrono::milliseconds limit = kStartLimit);
    // Ends the server's processes at once with SIGKILL, as a crash would; the
    // session bus stays. Start brings the server back.
    void Kill();

    // True while a server process of ours is there (the session bus aside).
    bool Running() const;
    SoundServerKind Kind() const { return kind_; }
    const char* Name() const;
    const std::string& Error() const { return error_; }

    // The server string a libpulse client connects to ("unix:/…/native").
    std::string PulseServer() const;
    std::string SinkName() const;
    std::string MonitorName() const;
    // NAME=VALUE entries a client process needs: PULSE_SERVER, a client
    // configuration that never spawns a server, XDG_RUNTIME_DIR and, for
    // PipeWire, PIPEWIRE_RUNTIME_DIR.
    std::vector<std::string> ClientEnv() const;
    // The process ids of everything running, in starting order.
    std::vector<pid_t> Pids() const;
    const std::string& Folder() const { return folder_; }
    // What the servers wrote on standard error, each under its name.
    std::string Logs() const;

private:
    struct Process {
        std::string name;
        pid_t pid;
    };

    bool StartPulseAudio();
    bool StartPipeWire(std::chrono::steady_clock::time_point deadline);
    bool StartSessionBus();
    bool Spawn(const std::string& name, const std::vector<std::string>& argv);
    bool WaitForSocket(const std::string& path, std::chrono::steady_clock::time_point deadline);
    bool WaitUntilAnswering(std::chrono::steady_clock::time_point deadline);
    void StopProcess(const Process& p);
    void WriteConfiguration() const;
    std::vector<std::string> ServerEnv() const;
    std::string RuntimeDir() const { return folder_ + "/run"; }
    std::string PulseSocket() const { return folder_ + "/run/pulse/native"; }
    std::string SetupSocket() const { return folder_ + "/run/pulse/setup"; }
    std::string BusAddress() const { return "unix:path=" + folder_ + "/run/bus"; }

    // PulseAudio's null sink renders two seconds ahead while no client asks
    // for less, and a new client can then rewind it only by its own small
    // latency: its sound would start two seconds late, which no real sink
    // does. A small-latency recording of the monitor, made before clients
    // can connect and kept while the server runs, keeps the sink rendering in
    // small steps.
    bool HoldSmallLatency(std::chrono::steady_clock::time_point deadline);

    SoundServerKind kind_;
    std::unique_ptr<MonitorRecorder> holder_;
    std::string folder_;
    std::string error_;
    std::vector<Process> processes_;  // starting order
};

// Asks the PulseAudio-protocol server at `server` (empty: the one the
// environment names) for its default sink (and
// whether `client` is among its clients, when not empty) within `limit`; true
// when the default sink is `sink` and the client is there.
bool PulseServerAnswers(const std::string& server, const std::string& sink, const std::string& client,
                        std::chrono::milliseconds limit);

// Loads a module into the PulseAudio-protocol server at `server`; false when
// it was not loaded within `limit`.
bool LoadModule(const std::string& server, const std::string& name, const std::string& arguments,
                std::chrono::milliseconds limit);
// Suspends (or resumes) `sink` of the PulseAudio-protocol server at `server`;
// false when the server did not do it within `limit`.
bool SuspendSink(const std::string& server, const std::string& sink, bool suspend, std::chrono::milliseconds limit);
