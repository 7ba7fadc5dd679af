// A small look at the X display from outside a program: find a top-level window by its title,
// read the hints the program set on it, look at what it draws and ask it to close, as a window
// manager would.
#pragma once

#include <cstdint>
#include <string>

class XWindowProbe {
public:
    XWindowProbe();
    ~XWindowProbe();
    XWindowProbe(const XWindowProbe&) = delete;
    XWindowProbe& operator=(const XWindowProbe&) = delete;

    bool isOpen() const { return display_ != nullptr; }

    // A viewable window below the root whose title (_NET_WM_NAME, else WM_NAME) is title;
    // 0 when there is none.
    unsigned long findViewableWindow(const std::string& title);
    // Whether the window carries an icon (_NET_WM_ICON with at least one image).
    bool hasIcon(unsigned long window);
    // Whether the window asks to be maximised both ways (_NET_WM_STATE).
    bool asksToBeMaximised(unsigned long window);
    // Sends the WM_DELETE_WINDOW request, as the close button of a window manager does.
    bool requestClose(unsigned long window);
    // Destroys the window (and everything inside it) as another client may, without asking the
    // program that made it.
    bool destroyWindow(unsigned long window);
    // The window's size; false when it cannot be read (the window is gone).
    bool size(unsigned long window, int* width, int* height);
    // A digest of the pixels shown in a rectangle of the window (window coordinates, children
    // included); 0 when they cannot be read.
    uint64_t pixelDigest(unsigned long window, int x, int y, int width, int height);
    // The brightest red, green or blue value in a rectangle of the window (0 to 255); -1 when the
    // pixels cannot be read.
    int brightestComponent(unsigned long window, int x, int y, int width, int height);

private:
    struct _XDisplay* display_ = nullptr;
};
