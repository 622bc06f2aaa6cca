/*
 * Looks at an X server from outside, as an ordinary client. Each public function opens its own
 * Connection, asks its questions and closes it again, so no state is kept between calls and
 * windows may change from one call to the next. Windows can also vanish in the middle of a call:
 * the Connection silences the resulting X errors, and the code relies on the return values of the
 * Xlib calls instead.
 */
#include "harness/x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace {

// With the pause below, a server that keeps refusing costs about 200 ms of waiting before the
// connection is given up.
constexpr int kConnectAttempts = 10;  // Xvfb refuses a connection now and then
constexpr auto kConnectPause = std::chrono::milliseconds(20);

int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// A connection to the server for the object's lifetime. Errors (a window that
// went away while it was looked at) are ignored while it is open, rather than
// ending this process as Xlib's own handler would.
class Connection {
public:
    explicit Connection(const std::string& name)
    {
        for (int attempt = 0; attempt < kConnectAttempts && display_ == nullptr; ++attempt) {
            display_ = XOpenDisplay(name.c_str());
            if (display_ == nullptr)
                std::this_thread::sleep_for(kConnectPause);
        }
        // Xlib's error handler belongs to the whole process, not to one display. It is replaced
        // even when no display was opened, so the destructor can restore the old one in either
        // case.
        previous_ = XSetErrorHandler(IgnoreError);
    }
    ~Connection()
    {
        // Closing comes before the old handler is restored, since XCloseDisplay flushes
        // outstanding requests and their errors must still be ignored.
        if (display_ != nullptr)
            XCloseDisplay(display_);
        XSetErrorHandler(previous_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* get() const { return display_; }

private:
    Display* display_ = nullptr;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

std::vector<unsigned long> PropertyItems(Display* display, Window window, const char* name, Atom type)
{
    std::vector<unsigned long> items;
    // True asks only for an atom that already exists. If nobody has made this one, no window can
    // have the property, and the answer is an empty list.
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so at most 1024 items are read. Xlib hands over format 32
    // items as unsigned long, which is 8 bytes each on 64-bit Linux, hence the cast to that type
    // and not to uint32_t.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count, &left,
                           &data) == Success &&
        actualType == type && format == 32)
        items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    // Xlib can return a buffer even when the type does not match or there are no items, so it is
    // freed outside the check above.
    if (data != nullptr)
        XFree(data);
    return items;
}

bool IsNamed(Display* display, Window window, const std::string& caption)
{
    char* name = nullptr;
    // XFetchName reads WM_NAME; the whole name must equal the caption, not just a part of it.
    bool named = XFetchName(display, window, &name) != 0 && name != nullptr && caption == name;
    if (name != nullptr)
        XFree(name);
    return named;
}

// Searches depth first, testing a window before its children, and returns the first match. A
// window that vanishes meanwhile only ends its own branch with None; the caller goes on with the
// next sibling.
Window FindNamed(Display* display, Window under, const std::string& caption)
{
    if (IsNamed(display, under, caption))
        return under;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0)
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i)
        found = FindNamed(display, children[i], caption);
    if (children != nullptr)
        XFree(children);
    return found;
}

// Scales one colour of a pixel to 0..255, whatever its width. For the 5-bit mask 0xF800 the shift
// is 11 and the top value 31, so a stored 31 gives 255 and a stored 16 gives 16 * 255 / 31 = 131.
uint32_t Channel(unsigned long pixel, unsigned long mask)
{
    // Without a set bit the loop below would find no place to stop.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

bool GrabScreen(const std::string& display, Screenshot& shot)
{
    Connection x(display);
    if (x.get() == nullptr)
        return false;
    const Window root = DefaultRootWindow(x.get());
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x.get(), root, &attributes) == 0)
        return false;
    XImage* image = XGetImage(x.get(), root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            shot.pixels[static_cast<size_t>(y) * shot.width + x] = Channel(p, image->red_mask) << 16 |
                                                                    Channel(p, image->green_mask) << 8 |
                                                                    Channel(p, image->blue_mask);
        }
    }
    // Frees the pixel data along with the image structure.
    XDestroyImage(image);
    return true;
}

bool FindWindowFacts(const std::string& display, const std::string& caption, WindowFacts& facts)
{
    Connection x(display);
    if (x.get() == nullptr)
        return false;
    const Window root = DefaultRootWindow(x.get());
    const Window window = FindNamed(x.get(), root, caption);
    XWindowAttributes attributes;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own corner 0,0 is translated to the root window instead.
    if (window == None || XGetWindowAttributes(x.get(), window, &attributes) == 0 ||
        XTranslateCoordinates(x.get(), window, root, 0, 0, &facts.x, &facts.y, &child) == 0)
        return false;
    facts.width = attributes.width;
    facts.height = attributes.height;
    // None when no client has ever named this state, in which case no window can be in it.
    const Atom fullScreen = XInternAtom(x.get(), "_NET_WM_STATE_FULLSCREEN", True);
    facts.fullScreenState = false;
    for (unsigned long atom : PropertyItems(x.get(), window, "_NET_WM_STATE", XA_ATOM))
        facts.fullScreenState = facts.fullScreenState || (fullScreen != None && atom == fullScreen);
    return true;
}

bool WindowManagerRuns(const std::string& display)
{
    Connection x(display);
    if (x.get() == nullptr)
        return false;
    const auto check = PropertyItems(x.get(), DefaultRootWindow(x.get()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.size() != 1)
        return false;
    // The window named by the root must carry the same property pointing to itself. This tells a
    // running manager from a property left on the root by one that has gone, whose window no
    // longer answers.
    const auto named = PropertyItems(x.get(), check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return named.size() == 1 && named[0] == check[0];
}

bool CompositorRuns(const std::string& display)
{
    Connection x(display);
    if (x.get() == nullptr)
        return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x.get()));
    // Here the atom is made if it is missing; a selection nobody has taken then simply has no
    // owner. For screen 0 the name is _NET_WM_CM_S0.
    const Atom selection = XInternAtom(x.get(), name.c_str(), False);
    return XGetSelectionOwner(x.get(), selection) != None;
}
