/*
 * Brings up a private desktop, runs a program on it and takes it down again, with the kind given
 * at construction choosing the branch. Start clears what an earlier run left, starts Xvfb unless
 * sway is asked for, then the compositor if there is one, and polls until it is ready or a time
 * limit passes. SessionEnv turns the displays found on the way into a program's environment, while
 * window checks, screenshots and keys go through the X server or the compositor's own tools. Sway
 * and weston keep their sockets and logs in a runtime folder, which Stop deletes once they have
 * been stopped.
 */
#include "harness/desktop.h"

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto kStartLimit = 30s;       // a compositor's start on a loaded machine
constexpr auto kCheckPause = 50ms;
constexpr auto kStopGrace = 3000ms;
constexpr int kStartAttempts = 3;       // of a program whose connection was refused
constexpr auto kWindowCheckPause = 50ms;
constexpr char kUnprivilegedUser[] = "nobody";
constexpr char kXDisplayFile[] = "x-display";
constexpr char kWestonSocket[] = "wayland-weston";
constexpr char kWestonTitleQuote = '\'';  // around a window's title in weston's scene graph

bool IsSway(DesktopKind kind)
{
    return kind == DesktopKind::kSwayXWayland || kind == DesktopKind::kSwayWayland;
}

// For the shell commands below; nothing is escaped, so the text must not hold a single quote.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The output of a shell command; empty when it failed.
std::string Output(const std::string& command, int* status = nullptr)
{
    std::string text;
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr)
        return text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, out)) > 0)
        text.append(chunk, got);
    // The wait status as pclose gives it, not a plain exit code; text read before a failure is
    // still returned.
    const int result = pclose(out);
    if (status != nullptr)
        *status = result;
    return text;
}

// The first entry of `folder` whose name starts with `prefix` and that is
// not a lock file.
std::string EntryStartingWith(const std::string& folder, const std::string& prefix)
{
    // With an error code a folder that cannot be opened gives no entries instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 can only match at the start of the name. With the prefix
        // "wayland-", "wayland-1" is taken and "wayland-1.lock" passed over.
        if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos)
            return name;
    }
    return "";
}

// A binary PPM (P6, 8 bits) as grim writes it.
bool ReadPpm(const std::string& path, Screenshot& shot)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    // Exactly one whitespace byte parts the header from the pixels. Skipping more could swallow
    // pixel bytes that look like whitespace, such as 10 or 32.
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || shot.width <= 0 || shot.height <= 0)
        return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        return false;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    // Three bytes R, G, B become 0xRRGGBB: 1, 2, 3 give 0x010203, with the top byte zero.
    for (size_t i = 0; i < shot.pixels.size(); ++i)
        shot.pixels[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
    return true;
}

// The user the compositor runs as: sway refuses to run as root, so a root
// test runs it as an unprivileged user; anyone else runs it as themselves.
struct DesktopUser {
    bool other = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

DesktopUser UserForCompositor()
{
    DesktopUser user;
    if (geteuid() != 0)
        return user;
    const passwd* entry = getpwnam(kUnprivilegedUser);
    if (entry == nullptr)
        return user;
    user = {true, entry->pw_uid, entry->pw_gid};
    return user;
}

}  // namespace

const char* DesktopName(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::kXvfb:
        return "Xvfb";
    case DesktopKind::kPicom:
        return "picom";
    case DesktopKind::kSwayXWayland:
        return "sway-xwayland";
    case DesktopKind::kSwayWayland:
        return "sway-wayland";
    case DesktopKind::kWestonWayland:
        return "weston-wayland";
    }
    // There is no default case, so a compiler can warn when a new kind is not named above; only a
    // value outside the enumeration gets here.
    return "?";
}

bool Desktop::Start(int width, int height)
{
    // Makes a second Start legal: the old processes and folder go before new ones take their
    // members. Stop leaves error_ alone, hence the clearing after it.
    Stop();
    error_.clear();
    // Sway draws to a headless output of its own and needs no X server beneath it; the other kinds
    // all need Xvfb first.
    if (IsSway(kind_))
        return StartSway(width, height);
    if (!xvfb_.Start(width, height)) {
        error_ = "Xvfb did not start";
        return false;
    }
    if (kind_ == DesktopKind::kWestonWayland)
        return StartWeston(width, height);
    return kind_ == DesktopKind::kXvfb || StartPicom();
}

bool Desktop::StartPicom()
{
    if (!xvfb_.StartWindowManager()) {
        error_ = "the window manager did not start";
        return false;
    }
    // An attempt ends when picom exits or its 30 s run out, so three attempts that never succeed
    // take about 90 s.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        compositor_ = Spawn({{"picom", "--backend", "xrender", "--config", "/dev/null"}, {"DISPLAY=" + xvfb_.Display()}});
        const auto deadline = HarnessClock::now() + kStartLimit;
        // WaitFor with no time to wait is a mere look: below 0 while picom runs, its exit status
        // once it has ended, which cuts the attempt short.
        while (HarnessClock::now() < deadline && WaitFor(compositor_, 0ms) < 0) {
            if (CompositorRuns(xvfb_.Display()))
                return true;
            std::this_thread::sleep_for(kCheckPause);
        }
        ::Stop(compositor_, SIGKILL, kStopGrace);
        // The process has been dealt with, so a later Stop must not signal this number again.
        compositor_ = -1;
    }
    error_ = "picom did not take the screen";
    return false;
}

// As root, {"sway", "--config", c} becomes setpriv with the user's ids followed by the same three
// words. setpriv replaces itself with the program, so the pid Spawn returns is the program's own
// and signals reach it.
std::vector<std::string> Desktop::AsDesktopUser(std::vector<std::string> argv) const
{
    const DesktopUser user = UserForCompositor();
    if (!user.other)
        return argv;
    std::vector<std::string> wrapped = {"setpriv", "--reuid=" + std::to_string(user.uid),
                                        "--regid=" + std::to_string(user.gid), "--clear-groups"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

bool Desktop::MakeRuntimeDir()
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array, and it
    // creates the folder for its owner alone.
    char folder[] = "/tmp/vornak-desktop-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        error_ = "no runtime folder";
        return false;
    }
    runtimeDir_ = folder;
    return true;
}

bool Desktop::StartWeston(int width, int height)
{
    if (!MakeRuntimeDir())
        return false;
    ProcessSpec spec;
    spec.argv = {"weston", "--backend=x11-backend.so", "--use-pixman", "--width=" + std::to_string(width),
                 "--height=" + std::to_string(height), "--socket=" + std::string(kWestonSocket), "--idle-time=0",
                 "--debug"};  // its scene graph, which names the windows
    spec.env = {"DISPLAY=" + xvfb_.Display(), "XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_};
    spec.unset = {"WAYLAND_DISPLAY"};
    // The same path for both makes Spawn share one open file, so that neither stream overwrites
    // the other.
    spec.stdoutPath = spec.stderrPath = runtimeDir_ + "/weston.log";
    compositor_ = Spawn(spec);
    const auto deadline = HarnessClock::now() + kStartLimit;
    while (HarnessClock::now() < deadline && WaitFor(compositor_, 0ms) < 0) {
        // Its scene graph has its output: weston is drawing on the X screen.
        if (access((runtimeDir_ + "/" + kWestonSocket).c_str(), F_OK) == 0) {
            // Set before the question, because WestonSceneGraph takes its WAYLAND_DISPLAY from
            // this member. It is cleared again below while weston is not ready, and then
            // WaylandSocket() stays empty.
            waylandName_ = kWestonSocket;
            if (WestonSceneGraph().find("Output 0") != std::string::npos)
                return true;
            waylandName_.clear();
        }
        std::this_thread::sleep_for(kCheckPause);
    }
    error_ = "weston did not start: " + ReadFile(runtimeDir_ + "/weston.log").substr(0, 2000);
    return false;
}

bool Desktop::StartSway(int width, int height)
{
    if (!MakeRuntimeDir())
        return false;
    char* folder = runtimeDir_.data();
    const std::string config = runtimeDir_ + "/config";
    {
        // The block closes the file, and so flushes it, before sway is started to read it.
        std::ofstream out(config);
        // The exec line at the end tells WaitForSway which X display sway has. It writes to a
        // ".new" file and renames it, so the reader finds either no file or a complete one.
        out << "output HEADLESS-1 resolution " << width << "x" << height << " position 0 0\n"
            << "xwayland " << (kind_ == DesktopKind::kSwayXWayland ? "enable" : "disable") << "\n"
            // Windows keep the size they ask for, as on a stacking desktop.
            << "for_window [app_id=\".*\"] floating enable\n"
            << "for_window [class=\".*\"] floating enable\n"
            << "exec echo \"$DISPLAY\" > " << runtimeDir_ << "/" << kXDisplayFile << ".new && mv " << runtimeDir_
            << "/" << kXDisplayFile << ".new " << runtimeDir_ << "/" << kXDisplayFile << "\n";
    }
    const DesktopUser user = UserForCompositor();
    // Both were made by root; the compositor's user has to own them to read the configuration and
    // create sockets in the folder.
    if (user.other && (chown(folder, user.uid, user.gid) != 0 || chown(config.c_str(), user.uid, user.gid) != 0)) {
        error_ = "cannot hand the runtime folder to the desktop's user";
        return false;
    }
    chmod(folder, 0700);
    ProcessSpec spec;
    spec.argv = AsDesktopUser({"sway", "--config", config});
    // HOME points into the private folder too, so personal settings stay out and whatever is
    // written there goes with the folder.
    spec.env = {"XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_, "WLR_BACKENDS=headless",
                "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
    // An outer session's displays and IPC sockets must not be inherited, or programs inside could
    // talk to that session instead.
    spec.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK"};
    spec.stdoutPath = spec.stderrPath = runtimeDir_ + "/sway.log";
    compositor_ = Spawn(spec);
    // The order matters: LetThisUserIn needs the X display name that WaitForSway reads. Whichever
    // of them fails has already set error_.
    if (!WaitForSway() || (kind_ == DesktopKind::kSwayXWayland && !LetThisUserIn()))
        return false;
    // The keyboard is there before any program, as a real one is: a program
    // that meets a new keyboard's keymap with its first key loses that key.
    keyboardOpen_ = keyboard_.Open(WaylandSocket());
    if (!keyboardOpen_)
        error_ = "no keyboard on sway: " + keyboard_.Error();
    return keyboardOpen_;
}

bool Desktop::WaitForSway()
{
    const auto deadline = HarnessClock::now() + kStartLimit;
    while (HarnessClock::now() < deadline) {
        // A status of 0 or more means sway has ended, so its log is reported now rather than after
        // the whole limit.
        if (WaitFor(compositor_, 0ms) >= 0) {
            error_ = "sway ended at its start: " + ReadFile(runtimeDir_ + "/sway.log").substr(0, 2000);
            return false;
        }
        std::ifstream file(runtimeDir_ + "/" + kXDisplayFile);
        std::string display;
        if (file && std::getline(file, display)) {
            // Sway picks its socket's name itself, so it is looked up in the folder.
            waylandName_ = EntryStartingWith(runtimeDir_, "wayland-");
            swayXDisplay_ = display;
            // An empty display line is enough on Wayland, where the file only shows that sway has
            // run its configuration; with XWayland the name is needed, and the loop goes on
            // without it.
            if (!waylandName_.empty() && (kind_ != DesktopKind::kSwayXWayland || !swayXDisplay_.empty()))
                return true;
        }
        std::this_thread::sleep_for(kCheckPause);
    }
    error_ = "sway did not start within its limit";
    return false;
}

// XWayland lets in only the compositor's user; a test running as another
// (root) is let in by name, as `xhost +si:localuser:NAME` does.
bool Desktop::LetThisUserIn()
{
    if (!UserForCompositor().other)
        return true;
    const passwd* me = getpwuid(geteuid());
    // Copied at once: the entry lies in static storage that getpwnam, reached through
    // AsDesktopUser below, may overwrite.
    const std::string name = me != nullptr ? me->pw_name : "root";
    const auto deadline = HarnessClock::now() + kStartLimit;
    while (HarnessClock::now() < deadline) {
        // Run as the compositor's user, who already has access and so can grant it to another. A
        // failed try is repeated until the limit.
        ProcessSpec spec{AsDesktopUser({"xhost", "+si:localuser:" + name}), {"DISPLAY=" + swayXDisplay_}};
        if (RunToEnd(spec, 20000ms).end.status == 0)
            return true;
        std::this_thread::sleep_for(kCheckPause);
    }
    error_ = "XWayland did not let this user in";
    return false;
}

// Takes things down in the reverse order of their start: the keyboard is a client of sway, weston
// and picom are clients of Xvfb, and the folder holds sockets and logs in use until the end. It
// may be called at any stage of a failed start, and again after itself.
void Desktop::Stop()
{
    keyboard_.Close();
    keyboardOpen_ = false;
    if (compositor_ > 0)
        ::Stop(compositor_, SIGTERM, kStopGrace);
    compositor_ = -1;
    xvfb_.Stop();
    if (!runtimeDir_.empty()) {
        // The destructor runs this too, so a file system error must not throw.
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }
    runtimeDir_.clear();
    waylandName_.clear();
    swayXDisplay_.clear();
}

const std::string& Desktop::XDisplay() const
{
    return ScreenIsSway() ? swayXDisplay_ : xvfb_.Display();
}

std::string Desktop::WaylandSocket() const
{
    return waylandName_.empty() ? "" : runtimeDir_ + "/" + waylandName_;
}

// Of use only after a successful Start, which fills in the names used here.
std::vector<std::string> Desktop::SessionEnv() const
{
    if (kind_ == DesktopKind::kWestonWayland)
        return {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + waylandName_, "SDL_VIDEODRIVER=wayland"};
    if (!IsSway(kind_))
        return {"DISPLAY=" + xvfb_.Display()};
    // sway tells its session's programs where its IPC socket is, as here.
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + waylandName_,
                                    "SWAYSOCK=" + runtimeDir_ + "/" + EntryStartingWith(runtimeDir_, "sway-ipc.")};
    // Both displays are in the environment, so SDL's driver is named to settle which one the
    // program uses.
    if (kind_ == DesktopKind::kSwayXWayland)
        env.insert(env.end(), {"DISPLAY=" + swayXDisplay_, "SDL_VIDEODRIVER=x11"});
    else
        env.push_back("SDL_VIDEODRIVER=wayland");
    return env;
}

std::string Desktop::WestonSceneGraph() const
{
    // The timeout keeps a client that does not return from holding up the polling loops that call
    // this.
    return Output("XDG_RUNTIME_DIR=" + Quoted(runtimeDir_) + " WAYLAND_DISPLAY=" + waylandName_ +
                  " timeout 10 weston-debug scene-graph 2>/dev/null");
}

// The arguments go into a shell command as they are, so a caller quotes what needs it. Without a
// socket the answer is empty, which HasWindow takes as no window.
std::string Desktop::Swaymsg(const std::string& args) const
{
    const std::string socket = EntryStartingWith(runtimeDir_, "sway-ipc.");
    if (socket.empty())
        return "";
    return Output("swaymsg --socket " + Quoted(runtimeDir_ + "/" + socket) + " " + args + " 2>/dev/null");
}

// For weston and sway the closing quote is part of the searched text, so the whole title has to
// match: "Game" does not find "Game 2".
bool Desktop::HasWindow(const std::string& caption) const
{
    if (kind_ == DesktopKind::kWestonWayland)
        return WestonSceneGraph().find("top-level window " + std::string(1, kWestonTitleQuote) + caption +
                                       kWestonTitleQuote) != std::string::npos;
    if (IsSway(kind_))
        return Swaymsg("-t get_tree").find("\"name\": \"" + caption + "\"") != std::string::npos;
    return xvfb_.Xdo("search --name " + Quoted(caption)) == 0;
}

pid_t Desktop::StartWithWindow(ProcessSpec spec, const std::string& caption, std::chrono::milliseconds limit)
{
    const std::vector<std::string> session = SessionEnv();
    // Put in front because Spawn lets the later of two entries win: the caller's own value for a
    // name overrides the session's.
    spec.env.insert(spec.env.begin(), session.begin(), session.end());
    // This drops inherited values only; an SDL_VIDEODRIVER given in spec.env still reaches the
    // program.
    if (!IsWayland())
        spec.unset.insert(spec.unset.end(), {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    else if (kind_ == DesktopKind::kWestonWayland)
        spec.unset.push_back("DISPLAY");  // a Wayland session without XWayland
    // Each attempt gets the full limit anew, whether the one before ended early or ran out of
    // time: with 5 s, three attempts can take about 15 s.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        const pid_t pid = Spawn(spec);
        if (pid < 0)
            return -1;
        const auto deadline = HarnessClock::now() + limit;
        while (HarnessClock::now() < deadline) {
            if (HasWindow(caption))
                return pid;
            // Serves as the pause between two looks, and returns early when the program ends.
            if (WaitFor(pid, kWindowCheckPause) >= 0)
                break;  // it ended without a window
        }
        ::Stop(pid, SIGKILL, kStopGrace);
    }
    return -1;
}

bool Desktop::Grab(Screenshot& shot) const
{
    // Weston fills a window on Xvfb, so its picture is read from the X server as well.
    if (!IsSway(kind_))
        return GrabScreen(xvfb_.Display(), shot);
    const std::string file = runtimeDir_ + "/shot.ppm";
    ProcessSpec spec{{"grim", "-t", "ppm", file}, {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + waylandName_}};
    // The file is read only after grim succeeded, so a picture left by an earlier call is not
    // taken for a new one.
    return RunToEnd(spec, 20000ms).end.status == 0 && ReadPpm(file, shot);
}

bool Desktop::KeyDown(const std::string& key)
{
    // Weston gets its keys from the X server it runs on, so only sway needs the Wayland keyboard.
    // The key stays down until KeyUp is called with the same name.
    if (!IsSway(kind_))
        return xvfb_.Xdo("keydown " + key) == 0;
    return keyboardOpen_ && keyboard_.Press(key);
}

bool Desktop::KeyUp(const std::string& key)
{
    if (!IsSway(kind_))
        return xvfb_.Xdo("keyup " + key) == 0;
    return keyboardOpen_ && keyboard_.Release(key);
}
