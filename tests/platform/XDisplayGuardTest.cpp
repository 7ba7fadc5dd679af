// What the drawing threads' X guard gives a caller that asks for the size of a window: a live
// window's own size, and 0 x 0, never the caller's leftovers, for a window another client has
// destroyed (the software GL renderer draws into whatever size it is given).
#include "platform/XDisplayGuard.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) would rename its names.
#include <X11/Xlib.h>

namespace {

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

struct Geometry {
    Status found = 0;
    Window root = 0xdeadbeef;
    int x = -77;
    int y = -77;
    unsigned int width = 0xaaaaaaaa;
    unsigned int height = 0xaaaaaaaa;
    unsigned int border = 0xaaaaaaaa;
    unsigned int depth = 0xaaaaaaaa;
};

Geometry geometryOf(Display* display, Window window)
{
    Geometry geometry;
    geometry.found = XGetGeometry(display, window, &geometry.root, &geometry.x, &geometry.y, &geometry.width,
                                  &geometry.height, &geometry.border, &geometry.depth);
    return geometry;
}

TEST(XDisplayGuard, SizeOfAWindowThatIsGoneIsZero)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    holdThreadsOnDisplayLoss();
    XSetErrorHandler(ignoreXError);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 20, 352, 288, 0, 0, 0);
    XSync(display, False);

    const Geometry live = geometryOf(display, window);
    EXPECT_NE(live.found, 0);
    EXPECT_EQ(live.width, 352u);
    EXPECT_EQ(live.height, 288u);

    XDestroyWindow(display, window);
    XSync(display, False);
    const Geometry gone = geometryOf(display, window);
    EXPECT_EQ(gone.found, 0);
    EXPECT_EQ(gone.width, 0u);
    EXPECT_EQ(gone.height, 0u);
    EXPECT_EQ(gone.x, 0);
    EXPECT_EQ(gone.y, 0);
    EXPECT_EQ(gone.root, DefaultRootWindow(display));
    EXPECT_EQ(gone.depth, unsigned(DefaultDepth(display, DefaultScreen(display))));
    XCloseDisplay(display);
}

}  // namespace
