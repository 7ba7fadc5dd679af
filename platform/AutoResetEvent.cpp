// The auto-reset event on a mutex and a condition variable.
#include "platform/AutoResetEvent.h"

#include <chrono>

// Keeps one flag under the mutex: set() raises it, and a wait that ends signalled lowers it before
// it lets go of the lock. Signals do not add up, so two set() calls before a wait satisfy one
// wait.
void AutoResetEvent::set()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        signalled_ = true;
    }
    changed_.notify_one();
}

void AutoResetEvent::reset()
{
    std::lock_guard<std::mutex> guard(mutex_);
    signalled_ = false;
}

AutoResetEvent::WaitResult AutoResetEvent::wait(uint32_t timeoutMs)
{
    // Handled apart because, taken as milliseconds, the value would time out after about 49.7
    // days.
    if (timeoutMs == kInfinite) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
        return WaitResult::Signalled;
    }
    return waitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
}

AutoResetEvent::WaitResult AutoResetEvent::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [this] { return signalled_; }))
        return WaitResult::TimedOut;
    signalled_ = false;
    return WaitResult::Signalled;
}

bool AutoResetEvent::isSet() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return signalled_;
}

void AutoResetEvent::waitUntilSet()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // signalled_ stays raised here for a wait() to take.
    changed_.wait(lock, [this] { return signalled_; });
}
