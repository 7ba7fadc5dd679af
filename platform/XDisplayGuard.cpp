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
