/*
 * Runs a private PulseAudio or PipeWire server with a null sink as its default, for programs that
 * need real sound plumbing without hardware. The constructor makes a temporary folder and writes
 * the configuration; Start then spawns the daemons, waits for their sockets and asks over the
 * PulseAudio protocol until the server is ready, all against one deadline. The daemons it spawned
 * are kept in processes_ in starting order, and Stop ends them in reverse. The free functions put
 * one question or request each to a server on a short-lived connection with its own mainloop, so
 * they work without a SoundServer object.
 */
#include "support/sound_server.h"

#include "support/monitor_recorder.h"

#include <pulse/pulseaudio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kSinkName = "vornak_null";
// The client that must be connected to a PipeWire server before WaitUntilAnswering takes it as
// ready.
constexpr const char* kSessionManagerName = "WirePlumber";
constexpr int kTrackRate = 44100;                   // frames per second
constexpr auto kPollPeriod = 20ms;
constexpr auto kTermGrace = 5s;                     // after SIGTERM, before SIGKILL
constexpr auto kAnswerAttempt = 2000ms;             // one connection attempt of the readiness check
// Also marks the bus among processes_: Kill spares it, and Running does not count it.
constexpr const char* kBusName = "dbus-daemon";

// Variables a server or client might take from the caller that would point it elsewhere.
constexpr const char* kInheritedToDrop[] = {
    "PULSE_SERVER", "PULSE_CLIENTCONFIG", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_CONFIG_PATH",
    "PULSE_COOKIE", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE", "PIPEWIRE_CONFIG_DIR", "XDG_RUNTIME_DIR",
    "XDG_CONFIG_HOME", "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "HOME",
    "WIREPLUMBER_CONFIG_DIR",
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    // True for a socket as well as a file. A socket's path shows that a server has bound it, not
    // that it answers, which is why PulseServerAnswers is asked afterwards.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string MakeFolder()
{
    // mkdtemp replaces the six X with a unique ending and makes the folder for this user alone. On
    // failure the empty string is passed on: WriteConfiguration then writes nothing and Start
    // reports the error.
    char pattern[] = "/tmp/vornak-sound.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr)
        return "";
    std::string folder = made;
    // mkdir makes one level at a time, so each parent stands before its children.
    for (const char* sub : {"/run", "/run/pulse", "/home", "/home/.config", "/home/.config/pulse", "/state"})
        mkdir((folder + sub).c_str(), 0700);
    return folder;
}

void RemoveFolder(const std::string& folder)
{
    // The path goes into an rm -rf, so anything that does not begin like a folder of MakeFolder's,
    // the empty string included, is left alone.
    if (folder.rfind("/tmp/vornak-sound.", 0) != 0)
        return;
    std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "sound server: could not remove %s\n", folder.c_str());
}

bool Dropped(const char* entry)
{
    for (const char* name : kInheritedToDrop) {
        size_t length = std::strlen(name);
        // The '=' right after the name makes it a whole match: HOME=/root is dropped, while
        // HOMEPAGE=x is kept.
        if (std::strncmp(entry, name, length) == 0 && entry[length] == '=')
            return true;
    }
    return false;
}

// PulseAudio: the daemon's settings (read from HOME instead of /etc), and a
// client configuration that never spawns a server of its own. The server
// runs its sound threads at real-time priority, as a desktop's does through
// rtkit (here it may set it itself, as root); on a shared, loaded machine it
// otherwise waits seconds for a core.
constexpr const char* kPulseDaemonConf =
    "daemonize = no\n"
    "exit-idle-time = -1\n"
    "realtime-scheduling = yes\n"
    "realtime-priority = 9\n"
    "high-priority = yes\n"
    "nice-level = -11\n"
    "default-sample-format = s16le\n"
    "default-sample-rate = 44100\n"
    "alternate-sample-rate = 44100\n"
    "default-sample-channels = 2\n";
constexpr const char* kClientConf = "autospawn = no\n";

// PipeWire: the daemon with a dummy driver and the null sink, the default
// quantum settings of a desktop (Debian's own file raises the minimum to 1024
// on a virtual machine), at the track's rate, its sound threads at real-time
// priority as on a desktop. Its profiler tells every cycle to whoever asks
// (GraphProfile): which periods the graph's nodes missed.
std::string PipeWireConf()
{
    // With the track's rate as the only allowed one, the graph does not switch to another rate for
    // a client. Modules flagged ifexists nofail may be absent without keeping the daemon from
    // starting.
    return "context.properties = {\n"
           "    core.daemon = true\n"
           "    core.name = pipewire-0\n"
           "    default.clock.rate = " + std::to_string(kTrackRate) + "\n"
           "    default.clock.allowed-rates = [ " + std::to_string(kTrackRate) + " ]\n"
           "    support.dbus = false\n"
           "}\n"
           "context.spa-libs = {\n"
           "    audio.convert.* = audioconvert/libspa-audioconvert\n"
           "    support.* = support/libspa-support\n"
           "}\n"
           "context.modules = [\n"
           "    { name = libpipewire-module-rt args = { nice.level = -11 rt.prio = 88 } flags = [ ifexists nofail ] }\n"
           "    { name = libpipewire-module-protocol-native }\n"
           "    { name = libpipewire-module-metadata }\n"
           "    { name = libpipewire-module-spa-node-factory }\n"
           "    { name = libpipewire-module-client-node }\n"
           "    { name = libpipewire-module-access }\n"
           "    { name = libpipewire-module-adapter }\n"
           "    { name = libpipewire-module-link-factory }\n"
           "    { name = libpipewire-module-session-manager }\n"
           "    { name = libpipewire-module-profiler flags = [ ifexists nofail ] }\n"
           "]\n"
           "context.objects = [\n"
           "    { factory = spa-node-factory\n"
           "        args = { factory.name = support.node.driver node.name = Dummy-Driver"
           " node.group = pipewire.dummy priority.driver = 20000 }\n"
           "    }\n"
           "    { factory = adapter\n"
           "        args = {\n"
           "            factory.name = support.null-audio-sink\n"
           "            node.name = " + std::string(kSinkName) + "\n"
           "            node.description = \"VORNAK null sink\"\n"
           "            media.class = Audio/Sink\n"
           "            audio.position = [ FL FR ]\n"
           "            audio.rate = " + std::to_string(kTrackRate) + "\n"
           "            monitor.channel-volumes = true\n"
           "            object.linger = true\n"
           "        }\n"
           "    }\n"
           "]\n";
}

std::string PipeWirePulseConf(const std::string& socket)
{
    // A second process that serves the PulseAudio protocol and is itself a client of the PipeWire
    // daemon. It listens on the same path that PulseAudio would, so clients reach both kinds of
    // server with one address.
    return "context.spa-libs = {\n"
           "    audio.convert.* = audioconvert/libspa-audioconvert\n"
           "    support.* = support/libspa-support\n"
           "}\n"
           "context.modules = [\n"
           "    { name = libpipewire-module-rt args = { nice.level = -11 rt.prio = 88 } flags = [ ifexists nofail ] }\n"
           "    { name = libpipewire-module-protocol-native }\n"
           "    { name = libpipewire-module-client-node }\n"
           "    { name = libpipewire-module-adapter }\n"
           "    { name = libpipewire-module-metadata }\n"
           "    { name = libpipewire-module-protocol-pulse }\n"
           "]\n"
           "pulse.properties = {\n"
           "    server.address = [ \"unix:" + socket + "\" ]\n"
           "}\n";
}

// One readiness question to a PulseAudio-protocol server, on a mainloop of
// our own that is iterated until the answer or the deadline.
struct Probe {
    std::string sink;
    // Empty when no particular client has to be connected.
    std::string client;
    bool failed = false;
    bool sinkIsDefault = false;
    // An answer came, whatever it said; sinkIsDefault and clientFound hold the verdict.
    bool serverAnswered = false;
    bool clientFound = false;
    bool clientsListed = false;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* data)
{
    auto* probe = static_cast<Probe*>(data);
    probe->serverAnswered = true;
    probe->sinkIsDefault = info != nullptr && info->default_sink_name != nullptr &&
                           probe->sink == info->default_sink_name;
}

void OnClientInfo(pa_context*, const pa_client_info* info, int eol, void* data)
{
    auto* probe = static_cast<Probe*>(data);
    // The list comes one client per call and then a call with a nonzero eol, negative on an error.
    // Either way no more follow, so the waiting can end.
    if (eol != 0) {
        probe->clientsListed = true;
        return;
    }
    if (info != nullptr && info->name != nullptr && probe->client == info->name)
        probe->clientFound = true;
}

void OnContextState(pa_context* context, void* data)
{
    auto* probe = static_cast<Probe*>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        // Giving up the operation's reference does not cancel it; the answer still arrives through
        // the callback.
        pa_operation_unref(pa_context_get_server_info(context, OnServerInfo, probe));
        // Without a client to look for, both flags are set at once, as AskOnce waits for
        // clientsListed and PulseServerAnswers requires clientFound.
        if (!probe->client.empty())
            pa_operation_unref(pa_context_get_client_info_list(context, OnClientInfo, probe));
        else
            probe->clientsListed = probe->clientFound = true;
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        probe->failed = true;
        break;
    default:
        break;
    }
}

// True means that both answers came, not that they were the wanted ones: the caller reads those
// from the probe. False covers a failed connection and a passed deadline.
bool AskOnce(const std::string& server, Probe& probe, Clock::time_point deadline)
{
    pa_mainloop* loop = pa_mainloop_new();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "vornak sound server check");
    pa_context* context = pa_context_new_with_proplist(pa_mainloop_get_api(loop), nullptr, props);
    pa_proplist_free(props);
    pa_context_set_state_callback(context, OnContextState, &probe);
    bool answered = false;
    // A null server makes libpulse choose its default one.
    const char* named = server.empty() ? nullptr : server.c_str();
    if (pa_context_connect(context, named, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        while (!probe.failed && Clock::now() < deadline) {
            if (probe.serverAnswered && probe.clientsListed) {
                answered = true;
                break;
            }
            // Iterates without blocking, so the deadline is checked about every millisecond even
            // when the server says nothing.
            pa_mainloop_iterate(loop, 0, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Disconnecting a live context calls OnContextState once more with the terminated state, which
    // sets probe.failed. The result is therefore held in its own variable, and the probe has to
    // outlive the context.
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return answered;
}

}  // namespace

bool PulseServerAnswers(const std::string& server, const std::string& sink, const std::string& client,
                        std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        // Each attempt starts with a fresh probe, since a server may listen before its default
        // sink is set or its session manager has connected. An attempt that hangs is cut at 2 s:
        // with a limit of 5000 ms, attempts end at about 2000, 4020 and 5000 ms.
        Probe probe;
        probe.sink = sink;
        probe.client = client;
        if (AskOnce(server, probe, std::min(deadline, Clock::now() + kAnswerAttempt)) && probe.sinkIsDefault &&
            probe.clientFound)
            return true;
        std::this_thread::sleep_for(kPollPeriod);
    }
    return false;
}

namespace {

// What RunRequest hands to its callbacks. SuspendSink fills the first two members by position, so
// their order matters.
struct SuspendRequest {
    std::string sink;
    bool suspend;
    bool done = false;
    bool succeeded = false;
    // The connection ended before an answer, which also ends RunRequest's loop.
    bool failed = false;
};

void OnSuspended(pa_context*, int success, void* data)
{
    auto* request = static_cast<SuspendRequest*>(data);
    request->done = true;
    request->succeeded = success != 0;
}

void OnSuspendContext(pa_context* context, void* data)
{
    auto* request = static_cast<SuspendRequest*>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    // The request can be sent only once the context is ready; the states before that need no
    // action.
    if (state == PA_CONTEXT_READY)
        pa_operation_unref(pa_context_suspend_sink_by_name(context, request->sink.c_str(), request->suspend ? 1 : 0,
                                                           OnSuspended, request));
    else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        request->failed = true;
}

}  // namespace

// The same shape as SuspendRequest, so that RunRequest can serve both: it needs done and failed,
// and its callers read succeeded.
struct ModuleRequest {
    std::string name, arguments;
    bool done = false;
    bool succeeded = false;
    bool failed = false;
};

void OnModuleLoaded(pa_context*, uint32_t index, void* data)
{
    auto* request = static_cast<ModuleRequest*>(data);
    request->done = true;
    // The server answers with the new module's index, or with PA_INVALID_INDEX when it could not
    // load it.
    request->succeeded = index != PA_INVALID_INDEX;
}

void OnModuleContext(pa_context* context, void* data)
{
    auto* request = static_cast<ModuleRequest*>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY)
        pa_operation_unref(pa_context_load_module(context, request->name.c_str(), request->arguments.c_str(),
                                                  OnModuleLoaded, request));
    else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        request->failed = true;
}

// Runs a one-shot request on a context of its own until `done` or the deadline.
template <typename Request>
void RunRequest(const std::string& server, Request& request, pa_context_notify_cb_t onState,
                std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "vornak sound server control");
    pa_context_set_state_callback(context, onState, &request);
    if (pa_context_connect(context, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        // Ends on an answer, a lost connection or the deadline. In the last two cases succeeded
        // keeps its false, so callers need no separate check for them.
        while (!request.done && !request.failed && Clock::now() < deadline) {
            pa_mainloop_iterate(loop, 0, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // This can set request.failed even after a success, through the terminated state, so callers
    // go by succeeded alone.
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
}

bool LoadModule(const std::string& server, const std::string& name, const std::string& arguments,
                std::chrono::milliseconds limit)
{
    ModuleRequest request{name, arguments};
    RunRequest(server, request, OnModuleContext, limit);
    return request.succeeded;
}

bool SuspendSink(const std::string& server, const std::string& sink, bool suspend, std::chrono::milliseconds limit)
{
    SuspendRequest request{sink, suspend};
    RunRequest(server, request, OnSuspendContext, limit);
    return request.succeeded;
}

SoundServer::SoundServer(SoundServerKind kind) : kind_(kind), folder_(MakeFolder())
{
    WriteConfiguration();
}

SoundServer::~SoundServer()
{
    // The daemons must be gone before their folder is, since their logs, sockets and configuration
    // lie in it.
    Stop();
    holder_.reset();
    RemoveFolder(folder_);
}

const char* SoundServer::Name() const
{
    return kind_ == SoundServerKind::kPulseAudio ? "PulseAudio" : "PipeWire";
}

std::string SoundServer::PulseServer() const
{
    return "unix:" + PulseSocket();
}

std::string SoundServer::SinkName() const
{
    return kSinkName;
}

std::string SoundServer::MonitorName() const
{
    return std::string(kSinkName) + ".monitor";
}

std::vector<std::string> SoundServer::ClientEnv() const
{
    std::vector<std::string> env = {
        "PULSE_SERVER=" + PulseServer(),
        "PULSE_CLIENTCONFIG=" + folder_ + "/client.conf",
        "XDG_RUNTIME_DIR=" + RuntimeDir(),
    };
    // Lets programs that speak PipeWire's own protocol, such as pw-profiler, find this daemon and
    // not the desktop's.
    if (kind_ == SoundServerKind::kPipeWire)
        env.push_back("PIPEWIRE_RUNTIME_DIR=" + RuntimeDir());
    return env;
}

std::vector<pid_t> SoundServer::Pids() const
{
    std::vector<pid_t> pids;
    for (const Process& p : processes_)
        pids.push_back(p.pid);
    return pids;
}

std::string SoundServer::Logs() const
{
    std::string text;
    // The logs come in starting order, and only those that exist. Spawn appends to them, so after
    // a restart they hold the earlier run as well.
    for (const char* name : {kBusName, "pulseaudio", "pipewire", "wireplumber", "pipewire-pulse"}) {
        const std::string path = folder_ + "/" + name + ".log";
        if (Exists(path))
            text += std::string("== ") + name + "\n" + ReadWhole(path);
    }
    return text;
}

void SoundServer::WriteConfiguration() const
{
    // With an empty folder_ the paths would begin at the root, as in /client.conf.
    if (folder_.empty())
        return;
    // Files for both kinds are written whatever kind_ is. This one lies under home/.config, where
    // ServerEnv points XDG_CONFIG_HOME.
    WriteFile(folder_ + "/home/.config/pulse/daemon.conf", kPulseDaemonConf);
    WriteFile(folder_ + "/client.conf", kClientConf);
    WriteFile(folder_ + "/pipewire.conf", PipeWireConf());
    WriteFile(folder_ + "/pipewire-pulse.conf", PipeWirePulseConf(PulseSocket()));
}

std::vector<std::string> SoundServer::ServerEnv() const
{
    std::vector<std::string> env;
    // The caller's entries are filtered before our own are added: lookups commonly take the first
    // match, so a HOME left in front would win over ours. DISPLAY is dropped and not replaced.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!Dropped(*entry))
            env.push_back(*entry);
    }
    const std::vector<std::string> own = {
        "HOME=" + folder_ + "/home",
        "XDG_CONFIG_HOME=" + folder_ + "/home/.config",
        "XDG_STATE_HOME=" + folder_ + "/state",
        "XDG_RUNTIME_DIR=" + RuntimeDir(),
        "PULSE_RUNTIME_PATH=" + RuntimeDir() + "/pulse",
        "PULSE_STATE_PATH=" + folder_ + "/state",
        "PULSE_CLIENTCONFIG=" + folder_ + "/client.conf",
        "PIPEWIRE_RUNTIME_DIR=" + RuntimeDir(),
        "DBUS_SESSION_BUS_ADDRESS=" + BusAddress(),
    };
    env.insert(env.end(), own.begin(), own.end());
    return env;
}

// True means only that the fork worked. A program that is missing or ends at once is noticed
// later, when WaitForSocket reaps it. The name chooses the log file and is how the process is told
// apart in processes_.
bool SoundServer::Spawn(const std::string& name, const std::vector<std::string>& argv)
{
    const std::vector<std::string> env = ServerEnv();
    // These arrays point into argv and env and are built before the fork, which leaves the child
    // little to do before it becomes the new program.
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string logPath = folder_ + "/" + name + ".log";
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // A test or bench that dies without stopping its server takes the server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between the fork and the prctl, no signal will come any more. The
        // child then has another parent, which this comparison shows, and it leaves.
        if (getppid() != parent)
            _exit(1);
        FILE* log = std::fopen(logPath.c_str(), "a");
        FILE* none = std::fopen("/dev/null", "r");
        if (log != nullptr) {
            dup2(fileno(log), 1);
            dup2(fileno(log), 2);
        }
        if (none != nullptr)
            dup2(fileno(none), 0);
        execvpe(args[0], args.data(), envp.data());
        // Reached only when the program could not be run. _exit skips the exit handlers and stdio
        // buffers copied from the parent, which are not the child's to run or flush.
        _exit(127);
    }
    if (pid < 0) {
        error_ = "cannot start " + name;
        return false;
    }
    processes_.push_back({name, pid});
    return true;
}

bool SoundServer::WaitForSocket(const std::string& path, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        if (Exists(path))
            return true;
        for (const Process& p : processes_) {
            int status = 0;
            // waitpid gives 0 while the process runs and its pid once it has ended, and that also
            // reaps it. Watching all processes here reports a daemon that dies early at once,
            // without waiting for the deadline.
            if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
                error_ = p.name + " ended at its start";
                // The pid now belongs to nobody and may be given out again, so the entry must go
                // before StopProcess could signal it. The erase invalidates p and the loop over
                // processes_, hence the message before it and the return after it.
                processes_.erase(std::find_if(processes_.begin(), processes_.end(),
                                              [&](const Process& q) { return q.pid == p.pid; }));
                return false;
            }
        }
        std::this_thread::sleep_for(kPollPeriod);
    }
    error_ = "no socket " + path;
    return false;
}

bool SoundServer::StartSessionBus()
{
    // The bus outlives Kill, so the next start may find it still there and goes on using it.
    for (const Process& p : processes_) {
        if (p.name == kBusName)
            return true;
    }
    // A socket left by an earlier bus would satisfy WaitForSocket before the new one listens.
    unlink((RuntimeDir() + "/bus").c_str());
    return Spawn(kBusName, {"dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf",
                            "--address=" + BusAddress(), "--nofork", "--nopidfile", "--nosyslog"});
}

bool SoundServer::StartPulseAudio()
{
    // -n keeps the installation's default script out, so just these two modules are loaded.
    // Without daemonizing, the spawned pid is the server's own and can be waited for. Clients get
    // their socket later, from HoldSmallLatency.
    return Spawn("pulseaudio",
                 {"pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--log-target=stderr",
                  "--exit-idle-time=-1",
                  "-L", std::string("module-null-sink sink_name=") + kSinkName + " rate=" +
                            std::to_string(kTrackRate) + " channels=2",
                  "-L", "module-native-protocol-unix socket=" + SetupSocket() + " auth-anonymous=1"});
}

bool SoundServer::StartPipeWire(Clock::time_point deadline)
{
    // The chain stops at the first failure, whose message is then in error_. The daemon's socket
    // has to exist before WirePlumber and the PulseAudio layer start, as both connect to it.
    // Neither is waited for here; WaitUntilAnswering checks them together.
    return StartSessionBus() && WaitForSocket(RuntimeDir() + "/bus", deadline) &&
           Spawn("pipewire", {"pipewire", "-c", folder_ + "/pipewire.conf"}) &&
           WaitForSocket(RuntimeDir() + "/pipewire-0", deadline) && Spawn("wireplumber", {"wireplumber"}) &&
           Spawn("pipewire-pulse", {"pipewire", "-c", folder_ + "/pipewire-pulse.conf"});
}

bool SoundServer::WaitUntilAnswering(Clock::time_point deadline)
{
    if (!WaitForSocket(PulseSocket(), deadline))
        return false;
    // PipeWire's layer can answer before the session manager is there to link streams to the sink,
    // so its presence is required too. PulseAudio has no such client.
    const std::string client = kind_ == SoundServerKind::kPipeWire ? kSessionManagerName : "";
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The wait for the socket may have used up the time, and then the server is not asked at all.
    if (left.count() > 0 && PulseServerAnswers(PulseServer(), kSinkName, client, left))
        return true;
    error_ = std::string(Name()) + " did not answer with its null sink as the default sink";
    return false;
}

bool SoundServer::Start(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    error_.clear();
    if (folder_.empty()) {
        error_ = "no private folder";
        return false;
    }
    unlink(PulseSocket().c_str());
    unlink(SetupSocket().c_str());
    unlink((RuntimeDir() + "/pipewire-0").c_str());
    unlink((RuntimeDir() + "/pipewire-0.lock").c_str());
    if (Running())
        return true;
    bool started = kind_ == SoundServerKind::kPulseAudio ? StartPulseAudio() : StartPipeWire(deadline);
    if (started && HoldSmallLatency(deadline) && WaitUntilAnswering(deadline))
        return true;
    // A failed start leaves nothing running. The logs are read after Stop, so they also hold what
    // the daemons wrote while ending.
    const std::string why = error_;
    Stop();
    error_ = why + "\n" + Logs();
    return false;
}

// PulseAudio listens first on a setup socket only; the holder connects there
// and, once the sink runs in small steps, opens the socket clients use.
bool SoundServer::HoldSmallLatency(Clock::time_point deadline)
{
    // PipeWire has no setup socket and opened its client socket in StartPipeWire.
    if (kind_ != SoundServerKind::kPulseAudio)
        return true;
    const std::string setup = "unix:" + SetupSocket();
    // A function, not a value: the time left is worked out anew for each of the two steps that use
    // it.
    const auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };
    if (!WaitForSocket(SetupSocket(), deadline) || !PulseServerAnswers(setup, kSinkName, "", left())) {
        error_ = "PulseAudio did not answer on its setup socket";
        return false;
    }
    holder_ = std::make_unique<MonitorRecorder>();
    // Zero seconds keeps no sound. The recorder is here for its 5 ms fragments, which hold the
    // sink's latency down for as long as holder_ lives, and Start returns only once sound flows.
    if (!holder_->Start(setup, MonitorName(), 0)) {
        error_ = "the null sink's monitor gave no sound: " + holder_->Error();
        holder_.reset();
        return false;
    }
    // Comes last, so that no client can connect before the sink runs in small steps.
    // WaitUntilAnswering waits for this socket to appear.
    if (!LoadModule(setup, "module-native-protocol-unix", "socket=" + PulseSocket() + " auth-anonymous=1", left())) {
        error_ = "PulseAudio did not open its client socket";
        return false;
    }
    return true;
}

void SoundServer::StopProcess(const Process& p)
{
    kill(p.pid, SIGTERM);
    const auto deadline = Clock::now() + kTermGrace;
    int status = 0;
    while (Clock::now() < deadline) {
        pid_t done = waitpid(p.pid, &status, WNOHANG);
        // A negative result means there is no such child left to wait for, so there is nothing
        // more to stop.
        if (done == p.pid || done < 0)
            return;
        std::this_thread::sleep_for(kPollPeriod);
    }
    // SIGKILL cannot be ignored, so the wait that follows has no limit. It reaps the process, so
    // no zombie stays behind.
    kill(p.pid, SIGKILL);
    waitpid(p.pid, &status, 0);
}

void SoundServer::Stop()
{
    // The holder disconnects while its server still runs.
    holder_.reset();
    while (!processes_.empty()) {
        // The last started goes first, so each daemon ends before the ones it depends on: for
        // PipeWire the PulseAudio layer, WirePlumber, the daemon and then the bus.
        StopProcess(processes_.back());
        processes_.pop_back();
    }
}

bool SoundServer::Restart(std::chrono::milliseconds limit)
{
    // Ends the session bus too, unlike Kill. The folder and its configuration stay, so the new
    // server has the same addresses and clients can find it again.
    Stop();
    return Start(limit);
}

bool SoundServer::Running() const
{
    // Goes by the list, without asking the system. A bus left alone by Kill does not count, so
    // Start after Kill launches the servers again.
    return std::any_of(processes_.begin(), processes_.end(), [](const Process& p) { return p.name != kBusName; });
}

// Ends the servers as a crash would, with no chance to tidy up or say goodbye to clients. Each is
// reaped before the next is killed, and the bus stays for the next Start.
void SoundServer::Kill()
{
    holder_.reset();
    std::vector<Process> kept;
    for (const Process& p : processes_) {
        if (p.name == kBusName) {
            kept.push_back(p);
            continue;
        }
        kill(p.pid, SIGKILL);
        int status = 0;
        waitpid(p.pid, &status, 0);
    }
    processes_ = kept;
}
