/*
 * Listens for drawing on an X server's root window from a thread of its own, logging when each
 * report came and when the picture really differed. Start opens the connection and passes it to
 * Run, which alone uses it from then on and closes it; Stop clears the flag that ends Run's loop
 * and joins the thread. The thread fills both time lists and readers copy them under the same
 * mutex, so they can be read while the watch runs. The two functions at the end work on such
 * copies and rely on ascending times.
 */
#include "harness/damage_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr int kPollMs = 20;  // between looks at the stop flag

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The root window read back through shared memory.
class ScreenCopy {
public:
    explicit ScreenCopy(Display* x) : x_(x)
    {
        const int screen = DefaultScreen(x);
        image_ = XShmCreateImage(x, DefaultVisual(x, screen), DefaultDepth(x, screen), ZPixmap, nullptr, &shm_,
                                 DisplayWidth(x, screen), DisplayHeight(x, screen));
        // Taken from the image, as its rows may be padded beyond the width.
        size_ = static_cast<size_t>(image_->bytes_per_line) * image_->height;
        shm_.shmid = shmget(IPC_PRIVATE, size_, IPC_CREAT | 0600);
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        XShmAttach(x, &shm_);
        // The attach is only a queued request; this round trip makes the server carry it out
        // before the segment is marked for removal.
        XSync(x, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        // Zeros to begin with, so the first reading counts as a change unless the screen is all
        // zero bytes.
        before_.assign(size_, 0);
    }
    ~ScreenCopy()
    {
        XShmDetach(x_, &shm_);
        image_->data = nullptr;  // the shared segment, detached below
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
    }

    // Reads the screen; true when it differs from the reading before.
    bool ReadChanged()
    {
        XShmGetImage(x_, DefaultRootWindow(x_), image_, 0, 0, AllPlanes);
        if (std::memcmp(before_.data(), image_->data, size_) == 0)
            return false;
        std::memcpy(before_.data(), image_->data, size_);
        return true;
    }

private:
    Display* x_;
    XShmSegmentInfo shm_{};
    XImage* image_ = nullptr;
    size_t size_ = 0;
    std::vector<char> before_;
};

}  // namespace

bool DamageWatch::Start(const std::string& display)
{
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return false;
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(x, &eventBase, &errorBase) || !XShmQueryExtension(x)) {
        XCloseDisplay(x);
        return false;
    }
    // Raw rectangles report every drawing without the damage being subtracted in between, so Run
    // only has to read events.
    XDamageCreate(x, DefaultRootWindow(x), XDamageReportRawRectangles);
    // The server watches before Start returns: what is drawn afterwards is reported.
    XSync(x, False);
    // Set before the thread exists, or Run could find it false and end at once.
    running_ = true;
    thread_ = std::thread([this, x] { Run(x); });
    return true;
}

void DamageWatch::Stop()
{
    // The exchange lets only one call join, so the destructor may follow an explicit Stop.
    if (running_.exchange(false))
        thread_.join();
}

std::vector<double> DamageWatch::ReportsMs() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return reportsMs_;
}

std::vector<double> DamageWatch::ChangesMs() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return changesMs_;
}

void DamageWatch::Run(void* handle)
{
    Display* x = static_cast<Display*>(handle);
    int damageEvent = 0, damageError = 0;
    XDamageQueryExtension(x, &damageEvent, &damageError);
    {
        // The block ends before XCloseDisplay because the copy's destructor still needs the
        // connection.
        ScreenCopy screen(x);
        pollfd wait = {ConnectionNumber(x), POLLIN, 0};
        while (running_.load()) {
            // Asked before poll: events Xlib has already read into its queue no longer make the
            // socket readable.
            if (XPending(x) == 0) {
                poll(&wait, 1, kPollMs);
                continue;
            }
            // A burst: every report already queued; the screen is read after its last one.
            bool reported = false;
            while (XPending(x) > 0) {
                XEvent event;
                XNextEvent(x, &event);
                if (event.type != damageEvent + XDamageNotify)
                    continue;
                reported = true;
                std::lock_guard<std::mutex> guard(lock_);
                reportsMs_.push_back(NowMs());
            }
            // Five reports in one burst add five report times but at most one change time.
            if (reported && screen.ReadChanged()) {
                std::lock_guard<std::mutex> guard(lock_);
                changesMs_.push_back(NowMs());
            }
        }
    }
    XCloseDisplay(x);
}

// With times 100, 150 and 400 and a span from 120 to 500, 100 is skipped, the gaps are 30, 250 and
// 100, and the result is 250.
double LongestStillMs(const std::vector<double>& timesMs, double fromMs, double toMs)
{
    double longest = 0;
    double previous = fromMs;
    for (double at : timesMs) {
        if (at < fromMs)
            continue;
        if (at > toMs)
            break;
        longest = std::max(longest, at - previous);
        previous = at;
    }
    return std::max(longest, toMs - previous);
}

double FirstReportMs(const std::vector<double>& timesMs, double fromMs)
{
    for (double at : timesMs) {
        if (at >= fromMs)
            return at;
    }
    return 0;
}
