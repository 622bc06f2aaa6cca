/*
 * Records the screen of a Wayland compositor by asking for one copy after another and handing each
 * finished picture to a callback. Starting connects, binds the needed globals and launches a
 * thread; that thread then owns the connection until stopping joins it and frees everything.
 * Compositor events arrive through listener callbacks that only fill in the shared connection
 * state, which the thread reads after dispatching. One shared-memory buffer serves all frames, so
 * a picture's pixels hold only until the next copy is requested.
 */
#include "sync/compositor_recorder.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <vector>

#include "support/monitor_recorder.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace {

constexpr int kPollMs = 50;                 // how often the stop request is looked at
constexpr unsigned kScreencopyVersion = 2;  // copies with damage
constexpr unsigned kShmFormatXrgb = WL_SHM_FORMAT_XRGB8888;
constexpr unsigned kShmFormatArgb = WL_SHM_FORMAT_ARGB8888;

}  // namespace

// Allocated in Start and freed in Stop. The listeners receive it as their data pointer, so its
// address must not change while the display is connected.
struct CompositorRecorder::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_output* output = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
    // The frame being copied.
    zwlr_screencopy_frame_v1* frame = nullptr;
    wl_buffer* buffer = nullptr;
    uint8_t* pixels = nullptr;
    size_t bytes = 0;
    unsigned format = 0, width = 0, height = 0, stride = 0;
    // Set by the listeners and cleared by Run before each capture; either one ends the wait in
    // WaitForCopy.
    bool ready = false, failed = false;
    double shownMs = 0;
};

namespace {

using Connection = CompositorRecorder::Connection;

// Called during the roundtrip in Start, once per global the compositor announces. With several
// outputs the first one announced is recorded.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* c = static_cast<Connection*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0)
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && c->output == nullptr)
        c->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0)
        c->manager = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, kScreencopyVersion));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

// Arrives in the roundtrip that follows the capture request, so MakeBuffer has the layout before
// it allocates.
void OnBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride)
{
    auto* c = static_cast<Connection*>(data);
    c->format = format;
    c->width = width;
    c->height = height;
    c->stride = stride;
}

void OnFlags(void*, zwlr_screencopy_frame_v1*, uint32_t) {}

// The seconds come as two 32-bit halves, joined before the conversion to milliseconds: 0, 5 and
// 250000000 give 5250 ms.
void OnReady(void* data, zwlr_screencopy_frame_v1*, uint32_t secondsHigh, uint32_t secondsLow, uint32_t nanoseconds)
{
    auto* c = static_cast<Connection*>(data);
    const double seconds = static_cast<double>((static_cast<uint64_t>(secondsHigh) << 32) | secondsLow);
    c->shownMs = seconds * 1000 + nanoseconds / 1e6;
    c->ready = true;
}

void OnFailed(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<Connection*>(data)->failed = true;
}

// Needs no action, but must exist: libwayland aborts when an event arrives whose listener entry is
// null.
void OnDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}

// The entries follow the protocol's event order, with damage added in version 2. Version 3 sends
// further events, so raising kScreencopyVersion means adding handlers here.
const zwlr_screencopy_frame_v1_listener kFrame = {OnBuffer, OnFlags, OnReady, OnFailed, OnDamage};

// A shared-memory buffer of the frame's size and format, made once.
bool MakeBuffer(Connection& c)
{
    // Stride is bytes per row, padding included: 3200 x 600 rows makes 1920000 bytes.
    c.bytes = static_cast<size_t>(c.stride) * c.height;
    const int fd = memfd_create("vornak-screen", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(c.bytes)) != 0)
        return false;
    void* mapped = mmap(nullptr, c.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return false;
    }
    c.pixels = static_cast<uint8_t*>(mapped);
    wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, static_cast<int32_t>(c.bytes));
    c.buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(c.width), static_cast<int32_t>(c.height),
                                         static_cast<int32_t>(c.stride), c.format);
    // The buffer keeps the pool's memory alive, and the mapping outlives the descriptor, so both
    // the pool and fd can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    return true;
}

// Waits for the frame's copy (or its failure) while the recorder runs.
bool WaitForCopy(Connection& c, const std::atomic<bool>& running)
{
    pollfd wait = {wl_display_get_fd(c.display), POLLIN, 0};
    while (running.load() && !c.ready && !c.failed) {
        // Reading can be prepared only while no events are queued, so those already received are
        // dispatched first; they may set ready or failed.
        while (wl_display_prepare_read(c.display) != 0)
            wl_display_dispatch_pending(c.display);
        // Sends the queued copy request; without this the poll could wait for an answer to
        // something never sent.
        wl_display_flush(c.display);
        if (poll(&wait, 1, kPollMs) > 0) {
            if (wl_display_read_events(c.display) != 0)
                return false;
        } else {
            // A prepared read must end in either a read or a cancel. Nothing came within 50 ms, so
            // cancel and look at the running flag again.
            wl_display_cancel_read(c.display);
        }
        if (wl_display_dispatch_pending(c.display) < 0)
            return false;
    }
    return c.ready;
}

}  // namespace

bool CompositorRecorder::Start(const std::string& socketPath, ScreenRecorder::PictureHandler handler)
{
    auto* c = new Connection;
    c->display = wl_display_connect(socketPath.c_str());
    if (c->display == nullptr) {
        error_ = "cannot connect to " + socketPath;
        delete c;
        return false;
    }
    c->registry = wl_display_get_registry(c->display);
    wl_registry_add_listener(c->registry, &kRegistry, c);
    // Blocks until the compositor has announced its globals, so the pointers tested next are
    // final.
    wl_display_roundtrip(c->display);
    if (c->shm == nullptr || c->output == nullptr || c->manager == nullptr) {
        error_ = "the compositor offers no screen copies (wlr-screencopy)";
        wl_display_disconnect(c->display);
        delete c;
        return false;
    }
    // Everything Run uses is set before the thread starts, as it reads these members without a
    // lock.
    connection_ = c;
    handler_ = std::move(handler);
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void CompositorRecorder::Stop()
{
    // The exchange lets only one call join. The flag is still true when Run has left its loop on
    // an error, so that thread is joined as well.
    if (running_.exchange(false))
        thread_.join();
    if (connection_ == nullptr)
        return;
    Connection* c = connection_;
    // Only after the join, since the thread uses the buffer and pixels; both stay null if no frame
    // got as far as MakeBuffer.
    if (c->buffer != nullptr)
        wl_buffer_destroy(c->buffer);
    if (c->pixels != nullptr)
        munmap(c->pixels, c->bytes);
    wl_display_disconnect(c->display);
    delete c;
    connection_ = nullptr;
}

void CompositorRecorder::Run()
{
    Connection& c = *connection_;
    RaiseThisThread();
    // Every frame the compositor draws: a copy that waits for damage.
    while (running_.load()) {
        // Cleared before the request, or the previous frame's result would end the next wait at
        // once.
        c.ready = c.failed = false;
        // The 0 leaves the cursor out of the picture.
        c.frame = zwlr_screencopy_manager_v1_capture_output(c.manager, 0, c.output);
        zwlr_screencopy_frame_v1_add_listener(c.frame, &kFrame, &c);
        // Brings in the frame's format and size, which the check below and the first MakeBuffer
        // depend on.
        if (wl_display_roundtrip(c.display) < 0)
            break;
        if ((c.format != kShmFormatXrgb && c.format != kShmFormatArgb) || (c.buffer == nullptr && !MakeBuffer(c))) {
            error_ = "the compositor's screen copies are not 32-bit shared memory";
            zwlr_screencopy_frame_v1_destroy(c.frame);
            break;
        }
        // The compositor holds this copy back until the output changes, so a still screen yields
        // no pictures.
        zwlr_screencopy_frame_v1_copy_with_damage(c.frame, c.buffer);
        const bool copied = WaitForCopy(c, running_);
        zwlr_screencopy_frame_v1_destroy(c.frame);
        c.frame = nullptr;
        // The copy failed or a stop was requested; the loop condition tells which. After a lost
        // connection the next roundtrip fails and ends the loop.
        if (!copied)
            continue;
        const double readMs = MonotonicNowMs();
        const ScreenImage image = {c.pixels, static_cast<int>(c.width), static_cast<int>(c.height),
                                   static_cast<int>(c.stride)};
        // Runs on the recorder's thread, and the next copy waits for it to return. The image
        // points into the shared buffer, so a handler that needs the pixels later must copy them.
        handler_({c.shownMs, readMs, readMs, 1, 0, 0, 0, 0, 0}, image);
    }
}
