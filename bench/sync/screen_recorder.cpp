/*
 * Follows the damage an X server reports and reads the screen back after each burst, so that a
 * picture is tied to the moment the server drew it. Start opens the display, checks its extensions
 * and gives the connection to a thread; from then on Run alone uses it and closes it. Run drains
 * the queued damage events, grabs the root window into shared memory, lets Compare find what
 * changed against the previous copy, and calls the handler on the same thread. Stop clears the
 * flag Run polls and joins it.
 */
#include "sync/screen_recorder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/monitor_recorder.h"

namespace {

constexpr int kPollMs = 50;              // how often the stop request is looked at
constexpr int kChangeThreshold = 24;     // a channel differing by more is a changed pixel
constexpr double kServerTimeWrap = 4294967296.0;  // X server time is 32-bit milliseconds

// The server's 32-bit millisecond time, placed on our monotonic clock next to
// `nearMs` (the moment the event was read, which is never earlier).
double ServerTimeMs(unsigned long serverTime, double nearMs)
{
    // An event sent just before the 32-bit wrap may be read just after it. With nearMs 4294967396,
    // low is 100; a server time of 4294967290 gives behind = -4294967190, which the wrap turns
    // into 106, so the result is 4294967290.
    const double low = std::fmod(nearMs, kServerTimeWrap);
    double behind = low - static_cast<double>(serverTime & 0xffffffffUL);
    if (behind < -kServerTimeWrap / 2)
        behind += kServerTimeWrap;
    return nearMs - behind;
}

struct Change {
    int pixels = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

Change Compare(const ScreenImage& now, const std::vector<uint8_t>& before)
{
    // Both pictures need the same size and stride. The box starts inverted so that min and max
    // work from the first changed pixel; right and bottom are exclusive, so a lone change at (5,
    // 3) gives 5, 3, 6, 4. The fourth byte is not compared.
    Change c;
    c.left = now.width;
    c.top = now.height;
    for (int y = 0; y < now.height; ++y) {
        const uint8_t* a = now.At(0, y);
        const uint8_t* b = before.data() + static_cast<size_t>(y) * now.stride;
        for (int x = 0; x < now.width; ++x, a += 4, b += 4) {
            if (std::abs(a[0] - b[0]) > kChangeThreshold || std::abs(a[1] - b[1]) > kChangeThreshold ||
                std::abs(a[2] - b[2]) > kChangeThreshold) {
                ++c.pixels;
                c.left = std::min(c.left, x);
                c.right = std::max(c.right, x + 1);
                c.top = std::min(c.top, y);
                c.bottom = std::max(c.bottom, y + 1);
            }
        }
    }
    if (c.pixels == 0)
        c.left = c.top = 0;
    return c;
}

}  // namespace

bool ScreenRecorder::Start(const std::string& display, PictureHandler handler)
{
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        error_ = "cannot open display " + display;
        return false;
    }
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(x, &eventBase, &errorBase) || !XShmQueryExtension(x)) {
        error_ = "the X server has no DAMAGE or MIT-SHM extension";
        XCloseDisplay(x);
        return false;
    }
    handler_ = std::move(handler);
    running_ = true;
    thread_ = std::thread([this, x] { Run(x); });
    return true;
}

void ScreenRecorder::Stop()
{
    if (running_.exchange(false))
        thread_.join();
}

void ScreenRecorder::Run(void* handle)
{
    Display* x = static_cast<Display*>(handle);
    RaiseThisThread();
    int damageEvent = 0, damageError = 0;
    XDamageQueryExtension(x, &damageEvent, &damageError);
    const Window root = DefaultRootWindow(x);
    const int screen = DefaultScreen(x);
    const int width = DisplayWidth(x, screen), height = DisplayHeight(x, screen);
    // Raw rectangles arrive for every drawing without the damage having to be subtracted first.
    Damage damage = XDamageCreate(x, root, XDamageReportRawRectangles);
    XShmSegmentInfo shm{};
    XImage* image = XShmCreateImage(x, DefaultVisual(x, screen), DefaultDepth(x, screen), ZPixmap, nullptr, &shm,
                                    width, height);
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(x, &shm);
    XSync(x, False);
    // XSync has waited for the server to handle the attach, so the segment is marked for removal
    // only after that; the mark also frees it if this process dies.
    shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both sides detach

    std::vector<uint8_t> before(static_cast<size_t>(image->bytes_per_line) * image->height, 0);
    pollfd wait = {ConnectionNumber(x), POLLIN, 0};
    while (running_.load()) {
        // Xlib may already hold events it read from the socket, and poll would not see those;
        // hence XPending is asked before waiting.
        if (XPending(x) == 0) {
            poll(&wait, 1, kPollMs);
            if (XPending(x) == 0)
                continue;
        }
        // A burst: every damage already queued; the picture is read after its last one.
        int events = 0;
        double lastServerMs = 0, lastReceivedMs = 0;
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type != damageEvent + XDamageNotify)
                continue;
            const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            lastReceivedMs = MonotonicNowMs();
            lastServerMs = ServerTimeMs(notify->timestamp, lastReceivedMs);
            ++events;
        }
        if (events == 0)
            continue;
        // The grab can include drawing newer than the last event counted. That drawing's own
        // damage then brings another picture, perhaps with no changed pixels.
        XShmGetImage(x, root, image, 0, 0, AllPlanes);
        const double readMs = MonotonicNowMs();
        const ScreenImage picture = {reinterpret_cast<const uint8_t*>(image->data), width, height,
                                     image->bytes_per_line};
        const Change change = Compare(picture, before);
        std::memcpy(before.data(), image->data, before.size());
        ++pictures_;
        handler_({lastServerMs, lastReceivedMs, readMs, events, change.pixels, change.left, change.top,
                  change.right, change.bottom},
                 picture);
    }
    XDamageDestroy(x, damage);
    XShmDetach(x, &shm);
    // XDestroyImage would otherwise free() memory that came from shmat.
    image->data = nullptr;  // the shared segment, detached below
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    XCloseDisplay(x);
}
