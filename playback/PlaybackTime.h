// PlaybackTime: the time every playback thread lives by. The playback clock reads it, and every
// wait of a playback thread goes through it: for an event to be set, or for the time to reach a
// moment. The system time is the steady clock with plain waits; a test gives the session a time of
// its own that moves only when the test moves it (tests/support/TestClock), and which can tell when
// every thread that lives by it waits, so that what the playback shows at a moment is decided by
// the moment alone, not by how busy the machine is.
#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/Thread.h"

#include <chrono>
#include <cstdint>
#include <functional>

class PlaybackTime {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    // A wait without a time limit.
    static constexpr TimePoint kNever = TimePoint::max();

    virtual ~PlaybackTime() = default;

    virtual TimePoint now() const = 0;
    // Waits until the event is set (true, the signal taken) or the time reaches `until` (false).
    virtual bool waitUntil(AutoResetEvent& event, TimePoint until) = 0;
    // The same for a number of milliseconds from now; a negative number waits without limit.
    bool waitFor(AutoResetEvent& event, int64_t milliseconds);
    // A thread that waits through this time is counted from before it starts until it ends.
    virtual void enterThread() { }
    virtual void leaveThread() { }

    // The steady clock, shared by everyone.
    static PlaybackTime& system();
};

// Creates and starts a thread that lives by the time: it is counted from before it exists (so that
// nobody takes the time's threads for all waiting while it starts) until its routine returns.
// False when the thread cannot be made.
bool startTimedThread(Thread& thread, PlaybackTime& time, std::function<void()> routine);
