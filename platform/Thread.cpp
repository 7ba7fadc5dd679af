// The suspended-start worker thread on std::thread, and the sleep helper.
#include "platform/Thread.h"

#include <chrono>
#include <system_error>

// Runs a routine on a std::thread that starts at once but blocks in run() until start_ is no
// longer Suspended. resume() and join() make that change under startMutex_, and join() then waits
// for the worker to end, after which create() can be used again.
Thread::~Thread()
{
    join();
}

bool Thread::create(Routine routine)
{
    if (worker_.joinable() || !routine)
        return false;
    routine_ = std::move(routine);
    // These members are set before the std::thread is built, because the new thread may read them
    // at once.
    start_ = Start::Suspended;
    exitCode_ = 0;
    lastError_ = 0;
    try {
        worker_ = std::thread(&Thread::run, this);
    } catch (const std::system_error& error) {
        lastError_ = error.code().value();
        routine_ = nullptr;
        return false;
    }
    return true;
}

bool Thread::resume()
{
    if (!worker_.joinable())
        return false;
    {
        std::lock_guard<std::mutex> guard(startMutex_);
        if (start_ != Start::Suspended)
            return false;
        start_ = Start::Resumed;
    }
    startChanged_.notify_one();
    return true;
}

bool Thread::join()
{
    if (!worker_.joinable())
        return false;
    {
        // A worker still suspended would wait forever, and the join with it, so it is cancelled; a
        // resumed one is left to finish.
        std::lock_guard<std::mutex> guard(startMutex_);
        if (start_ == Start::Suspended)
            start_ = Start::Cancelled;
    }
    startChanged_.notify_one();
    worker_.join();
    routine_ = nullptr;
    return true;
}

void Thread::run()
{
    {
        std::unique_lock<std::mutex> lock(startMutex_);
        // The predicate covers a change made before the wait began as well as spurious wake-ups.
        startChanged_.wait(lock, [this] { return start_ != Start::Suspended; });
        if (start_ == Start::Cancelled)
            return;
    }
    exitCode_ = routine_();
}

void sleepMilliseconds(uint32_t milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
