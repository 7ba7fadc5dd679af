// An auto-reset event: the wake-up signal the playback threads sleep on. set() releases one
// waiter at once (or the next wait, when nobody waits) and the event clears itself as that wait
// returns; a wait with a zero time-out only polls, and so also clears a pending signal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class AutoResetEvent {
public:
    // A wait time-out meaning "no time limit".
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    enum class WaitResult { Signalled, TimedOut };

    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    // Signals the event: one current or future waiter returns Signalled.
    void set();

    // Clears a pending signal without waiting.
    void reset();

    // Waits up to timeoutMs milliseconds (kInfinite: without limit) for the event. Returns
    // Signalled, having cleared the event, or TimedOut. A zero time-out never blocks.
    WaitResult wait(uint32_t timeoutMs);
    // Waits until the event is set or the steady clock reaches deadline.
    WaitResult waitUntil(std::chrono::steady_clock::time_point deadline);

    // Whether a signal is pending (nobody has taken it yet).
    bool isSet() const;
    // Waits until a signal is pending, without taking it (a wait with a zero time-out takes it).
    void waitUntilSet();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;  // notified by set(); waited on with mutex_
    bool signalled_ = false;           // guarded by mutex_
};
