// The native windows of the X display as other programs see them. Another client (a crashing
// desktop, a tool such as xdotool) may destroy the player's windows at any time, without the
// toolkit being asked; whoever draws into them must then stop, and SDL must not be handed a window
// that no longer exists (it reads the window's attributes without checking that it could).
//  - nativeWindowExists asks the X server on a connection of its own, so any thread may ask.
//  - NativeWindowWatch reports, on the GUI thread, every destroyed window the toolkit hears of
//    (it hears of all its own windows, children included).
// Without an X display (another platform) every window counts as existing and none is reported.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

// Whether the X window exists now; true when there is no X display to ask.
bool nativeWindowExists(uintptr_t window);
// The X window's size now, as the server has it (after every change any client has made to it);
// false when the window is gone or there is no X display to ask.
bool nativeWindowSize(uintptr_t window, int* width, int* height);

class NativeWindowWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Watches the application's native events from now on.
    explicit NativeWindowWatch(QObject* parent = nullptr);
    ~NativeWindowWatch() override;
    NativeWindowWatch(const NativeWindowWatch&) = delete;
    NativeWindowWatch& operator=(const NativeWindowWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

signals:
    // A window was destroyed (by whoever); emitted while the toolkit handles the X event, so
    // receivers that do more than set a flag connect queued.
    void windowDestroyed(quintptr window);
};
