// The test's playback time: a moment moved by hand and the list of the threads waiting on it.
#include "TestClock.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

TestClock::TestClock() : now_(std::chrono::seconds(1000))
{ }

PlaybackTime::TimePoint TestClock::now() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return now_;
}

bool TestClock::waitUntil(AutoResetEvent& event, TimePoint until)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (until <= now_)
            return event.wait(0) == AutoResetEvent::WaitResult::Signalled;
        waiters_.push_back({&event, until});
    }
    // advance() sets the event once the time reaches `until`; either way the wait ends by a signal.
    // The signal is taken and the thread stops counting as a waiter in one step under the clock's
    // lock: a thread that had taken it but not yet left the list would look settled (waiting, its
    // event clear) while it goes on to work.
    for (;;) {
        event.waitUntilSet();
        std::lock_guard<std::mutex> guard(lock_);
        if (event.wait(0) != AutoResetEvent::WaitResult::Signalled)
            continue;
        const auto self = std::find_if(waiters_.begin(), waiters_.end(),
                                       [&event](const Waiter& w) { return w.event == &event; });
        if (self != waiters_.end())
            waiters_.erase(self);
        return until > now_;
    }
}

void TestClock::enterThread()
{
    std::lock_guard<std::mutex> guard(lock_);
    ++threads_;
}

void TestClock::leaveThread()
{
    std::lock_guard<std::mutex> guard(lock_);
    --threads_;
}

void TestClock::advance(std::chrono::milliseconds step)
{
    std::lock_guard<std::mutex> guard(lock_);
    now_ += step;
    for (const Waiter& waiter : waiters_) {
        if (waiter.until <= now_)
            waiter.event->set();
    }
}

bool TestClock::settledLocked() const
{
    if (int(waiters_.size()) < threads_)
        return false;
    return std::none_of(waiters_.begin(), waiters_.end(),
                        [this](const Waiter& w) { return w.until <= now_ || w.event->isSet(); });
}

bool TestClock::waitUntilSettled(int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // Settled twice in a row, a moment apart: a thread that was just woken and has not run yet
    // still counts as waiting with its event set, but one woken by a thread that has not yet
    // entered its own wait would not.
    int settledChecks = 0;
    while (timer.elapsed() < limitMs) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            settledChecks = settledLocked() ? settledChecks + 1 : 0;
        }
        if (settledChecks >= 3)
            return true;
        QThread::usleep(500);
    }
    return false;
}

bool TestClock::advanceSettled(std::chrono::milliseconds total, std::chrono::milliseconds step)
{
    for (std::chrono::milliseconds done{0}; done < total; done += step) {
        advance(std::min(step, total - done));
        if (!waitUntilSettled())
            return false;
    }
    return true;
}

int TestClock::threads() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return threads_;
}
