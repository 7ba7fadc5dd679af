// X windows looked at through xcb: a connection of our own for the existence check, the toolkit's
// native events for the destroyed windows.
#include "platform/NativeWindows.h"

#include <QCoreApplication>

#include <cstdlib>
#include <mutex>

#ifdef VEXA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef VEXA_HAVE_XCB
// The connection of the existence check: opened at the first question, closed when the program
// ends; the lock makes one question at a time.
class XConnection {
public:
    ~XConnection()
    {
        if (connection_)
            xcb_disconnect(connection_);
    }

    bool exists(xcb_window_t window)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!ensureOpen())
            return true;
        xcb_generic_error_t* error = nullptr;
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), &error);
        const bool found = reply != nullptr;
        std::free(reply);
        std::free(error);
        return found;
    }

    bool size(xcb_window_t window, int* width, int* height)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!ensureOpen())
            return false;
        xcb_generic_error_t* error = nullptr;
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), &error);
        const bool found = reply != nullptr;
        if (reply) {
            *width = reply->width;
            *height = reply->height;
        }
        std::free(reply);
        std::free(error);
        return found;
    }

private:
    bool ensureOpen()
    {
        if (!opened_) {
            opened_ = true;
            open();
        }
        return connection_ != nullptr;
    }

    void open()
    {
        if (!std::getenv("DISPLAY"))
            return;
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
    }

    std::mutex lock_;
    bool opened_ = false;                     // guarded by lock_
    xcb_connection_t* connection_ = nullptr;  // guarded by lock_
};

XConnection& ownConnection()
{
    static XConnection connection;
    return connection;
}
#endif

}  // namespace

bool nativeWindowExists(uintptr_t window)
{
#ifdef VEXA_HAVE_XCB
    return ownConnection().exists(xcb_window_t(window));
#else
    (void)window;
    return true;
#endif
}

bool nativeWindowSize(uintptr_t window, int* width, int* height)
{
#ifdef VEXA_HAVE_XCB
    return ownConnection().size(xcb_window_t(window), width, height);
#else
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}

NativeWindowWatch::NativeWindowWatch(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

NativeWindowWatch::~NativeWindowWatch()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool NativeWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
#ifdef VEXA_HAVE_XCB
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client (SendEvent): a real destruction only.
    if (event->response_type == XCB_DESTROY_NOTIFY) {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        emit windowDestroyed(quintptr(destroyed->window));
    }
#else
    (void)eventType;
    (void)message;
#endif
    return false;
}
