// The X display probe, on plain Xlib.
#include "XWindowProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace {

// Windows may vanish between listing and reading them; such errors are not the test's concern.
int ignoreXError(Display*, XErrorEvent*)
{
    // Xlib's default handler prints the error and ends the process; returning from this one lets
    // the failed call report through its own result instead. The returned value is ignored.
    return 0;
}

// Returns the property's raw bytes. The result is empty when the property is missing, has a type
// other than the one asked for, or the window is gone.
std::vector<unsigned char> property(Display* display, Window window, const char* name, Atom type)
{
    std::vector<unsigned char> bytes;
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display, name, False);
    // The length argument counts 32-bit units, so 1 << 20 reads at most 4 MiB of the value.
    if (XGetWindowProperty(display, window, atom, 0, 1 << 20, False, type, &actualType, &format, &items,
                           &remaining, &data) == Success &&
        data) {
        // 32-bit items come back as longs.
        const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
        // With 8-byte longs, three 32-bit items fill 24 bytes here, though they are 12 in the
        // protocol; callers must therefore step and measure in sizeof(long).
        bytes.assign(data, data + items * unit);
        XFree(data);
    }
    return bytes;
}

std::string windowTitle(Display* display, Window window)
{
    const std::vector<unsigned char> utf8 =
        property(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
    // Falls back to the older property only when there is no UTF-8 title; a window with neither
    // has an empty title.
    if (!utf8.empty())
        return std::string(utf8.begin(), utf8.end());
    const std::vector<unsigned char> latin1 = property(display, window, "WM_NAME", XA_STRING);
    return std::string(latin1.begin(), latin1.end());
}

// Searches depth first below parent, because a window manager may put the main window inside a
// frame of its own. A window with the right title that is not viewable is not accepted, but its
// children are still searched. Returns 0 when nothing matches.
Window findIn(Display* display, Window parent, const std::string& title)
{
    Window root = 0;
    Window parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (windowTitle(display, children[i]) == title &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
        else
            found = findIn(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

}  // namespace

XWindowProbe::XWindowProbe() : display_(XOpenDisplay(nullptr))
{
    // The handler applies to the whole process, not just this connection, and stays installed
    // after the probe is destroyed.
    XSetErrorHandler(ignoreXError);
}

XWindowProbe::~XWindowProbe()
{
    if (display_)
        XCloseDisplay(display_);
}

unsigned long XWindowProbe::findViewableWindow(const std::string& title)
{
    return display_ ? findIn(display_, DefaultRootWindow(display_), title) : 0;
}

bool XWindowProbe::hasIcon(unsigned long window)
{
    // Width, height and at least one pixel.
    return property(display_, window, "_NET_WM_ICON", XA_CARDINAL).size() >= 3 * sizeof(long);
}

bool XWindowProbe::asksToBeMaximised(unsigned long window)
{
    const std::vector<unsigned char> bytes = property(display_, window, "_NET_WM_STATE", XA_ATOM);
    const Atom vertical = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom horizontal = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    bool hasVertical = false;
    bool hasHorizontal = false;
    // Steps by long to match how property() stores atoms; the bound keeps the last read inside the
    // buffer, and an empty property leaves both flags false.
    for (size_t i = 0; i + sizeof(long) <= bytes.size(); i += sizeof(long)) {
        const Atom atom = Atom(*reinterpret_cast<const long*>(&bytes[i]));
        hasVertical = hasVertical || atom == vertical;
        hasHorizontal = hasHorizontal || atom == horizontal;
    }
    return hasVertical && hasHorizontal;
}

// Asks the client to close through its own close handling, unlike destroyWindow(), which removes
// the window without asking.
bool XWindowProbe::requestClose(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. Success means only that the event was sent, not that the client acted on it.
    const bool sent = XSendEvent(display_, window, False, NoEventMask, &event) != 0;
    // Without the flush the request could stay in Xlib's buffer while the caller waits for the
    // player to quit.
    XFlush(display_);
    return sent;
}

// Leaves width and height untouched when it returns false.
bool XWindowProbe::size(unsigned long window, int* width, int* height)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes))
        return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

namespace {

// Calls visit with every pixel value of the rectangle; false when the pixels cannot be read.
template <typename Visit>
bool forEachPixel(Display* display, unsigned long window, int x, int y, int width, int height, Visit visit)
{
    // Fails if the window is not viewable or the rectangle reaches outside it; the installed error
    // handler turns that into a null image.
    XImage* image = XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            visit(XGetPixel(image, column, row));
    }
    XDestroyImage(image);
    return true;
}

}  // namespace

// The digest depends on pixel order as well as values, so moved content changes it too. 0 means
// the pixels could not be read.
uint64_t XWindowProbe::pixelDigest(unsigned long window, int x, int y, int width, int height)
{
    // FNV-1a over the pixel values.
    uint64_t digest = 1469598103934665603ull;
    const bool read = forEachPixel(display_, window, x, y, width, height, [&digest](unsigned long pixel) {
        digest ^= uint64_t(pixel);
        digest *= 1099511628211ull;
    });
    return read ? digest : 0;
}

// Pixel 0x204080 has components 32, 64 and 128, so it counts as 128. An all-black area gives 0,
// while -1 means the read failed.
int XWindowProbe::brightestComponent(unsigned long window, int x, int y, int width, int height)
{
    // The displays here are 24-bit true colour: 0xRRGGBB.
    int brightest = 0;
    const bool read = forEachPixel(display_, window, x, y, width, height, [&brightest](unsigned long pixel) {
        for (int shift : {16, 8, 0})
            brightest = std::max(brightest, int((pixel >> shift) & 0xFF));
    });
    return read ? brightest : -1;
}

bool XWindowProbe::destroyWindow(unsigned long window)
{
    if (!display_)
        return false;
    XDestroyWindow(display_, window);
    // Waits until the server has processed the destroy request, which also takes the window's
    // subwindows with it.
    return XSync(display_, False) != 0;
}
