// The system time of the playback threads: the steady clock and the event's own waits.
#include "playback/PlaybackTime.h"

namespace {

class SystemTime : public PlaybackTime {
public:
    TimePoint now() const override { return Clock::now(); }
    bool waitUntil(AutoResetEvent& event, TimePoint until) override
    {
        if (until == kNever)
            return event.wait(AutoResetEvent::kInfinite) == AutoResetEvent::WaitResult::Signalled;
        return event.waitUntil(until) == AutoResetEvent::WaitResult::Signalled;
    }
};

}  // namespace

bool PlaybackTime::waitFor(AutoResetEvent& event, int64_t milliseconds)
{
    if (milliseconds < 0)
        return waitUntil(event, kNever);
    return waitUntil(event, now() + std::chrono::milliseconds(milliseconds));
}

PlaybackTime& PlaybackTime::system()
{
    static SystemTime time;
    return time;
}

bool startTimedThread(Thread& thread, PlaybackTime& time, std::function<void()> routine)
{
    time.enterThread();
    const bool made = thread.create([&time, routine = std::move(routine)] {
        routine();
        time.leaveThread();
        return uint32_t(0);
    });
    if (!made || !thread.resume()) {
        // A thread made but not resumed ends without running its routine.
        thread.join();
        time.leaveThread();
        return false;
    }
    return true;
}
