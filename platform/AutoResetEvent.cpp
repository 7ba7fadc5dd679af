// The auto-reset event on a mutex and a condition variable.
#include "platform/AutoResetEvent.h"

#include <chrono>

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
    std::unique_lock<std::mutex> lock(mutex_);
    const auto isSignalled = [this] { return signalled_; };
    if (timeoutMs == kInfinite) {
        changed_.wait(lock, isSignalled);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!changed_.wait_until(lock, deadline, isSignalled))
            return WaitResult::TimedOut;
    }
    signalled_ = false;
    return WaitResult::Signalled;
}
