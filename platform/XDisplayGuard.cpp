// The guard of SDL's look at a window another client may destroy, and the wait of a drawing
// thread whose X connection broke.
#include "platform/XDisplayGuard.h"

#ifdef VEXA_HAVE_XLIB
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

// Takes the place of Xlib's definition in the program (the dynamic linker finds the program's own
// first); see the header.
extern "C" Status XGetWindowAttributes(Display* display, Window window, XWindowAttributes* attributes)
{
    using Function = Status (*)(Display*, Window, XWindowAttributes*);
    static const auto xlib = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "XGetWindowAttributes"));
    if (!xlib) {
        std::memset(attributes, 0, sizeof(*attributes));
        return 0;
    }
    const Status found = xlib(display, window, attributes);
    if (found == 0) {
        std::memset(attributes, 0, sizeof(*attributes));
        if (xlib(display, DefaultRootWindow(display), attributes) != 0)
            attributes->map_state = IsUnmapped;
    }
    return found;
}

// Likewise in front of Xlib's: the software GL renderer asks for the size of the window it draws
// into at every frame and takes the width and height whether or not the window still exists. A
// window that is gone is given the size 0 x 0 at 0, 0 (what that renderer does with no window),
// never the stack's leftovers, which it would draw into as a picture of any size.
extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
                               unsigned int* width, unsigned int* height, unsigned int* borderWidth,
                               unsigned int* depth)
{
    using Function = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*,
                                unsigned int*, unsigned int*);
    static const auto xlib = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "XGetGeometry"));
    const Status found = xlib ? xlib(display, drawable, root, x, y, width, height, borderWidth, depth) : 0;
    if (found == 0) {
        *root = DefaultRootWindow(display);
        *x = *y = 0;
        *width = *height = *borderWidth = 0;
        *depth = unsigned(DefaultDepth(display, DefaultScreen(display)));
    }
    return found;
}

namespace {

XIOErrorHandler previousHandler = nullptr;  // written once, before any drawing thread runs
pthread_t guiThread;                        // likewise

int onDisplayLoss(Display* display)
{
    if (!pthread_equal(pthread_self(), guiThread)) {
        for (;;)
            pause();
    }
    return previousHandler ? previousHandler(display) : 0;
}

}  // namespace

void holdThreadsOnDisplayLoss()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        guiThread = pthread_self();
        previousHandler = XSetIOErrorHandler(onDisplayLoss);
    });
}

#else

void holdThreadsOnDisplayLoss()
{ }

#endif
