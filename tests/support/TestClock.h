// A playback time the test drives itself, in the manner of GStreamer's GstTestClock: it stands
// still until the test advances it, and it knows which of the threads that live by it wait, and
// for what. After an advance the test waits until every such thread waits again (for a moment
// still to come, or for an event nobody has set): from then on nothing changes until the next
// advance, so what each channel shows is decided by the moment alone, however busy the machine.
#pragma once

#include "playback/PlaybackTime.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class TestClock : public PlaybackTime {
public:
    TestClock();

    TimePoint now() const override;
    bool waitUntil(AutoResetEvent& event, TimePoint until) override;
    void enterThread() override;
    void leaveThread() override;

    // Moves the time on and wakes every thread whose wait it reaches.
    void advance(std::chrono::milliseconds step);
    // Waits (in real time, at most limitMs) until every thread that lives by this time waits for a
    // moment still to come or for an event nobody has set; false when the limit passed first.
    bool waitUntilSettled(int limitMs = 30000);
    // Advances in steps of `step` up to `total`, settling after each; false when one did not settle.
    bool advanceSettled(std::chrono::milliseconds total, std::chrono::milliseconds step);

    int threads() const;

private:
    struct Waiter {
        AutoResetEvent* event;
        TimePoint until;
    };
    bool settledLocked() const;

    mutable std::mutex lock_;
    TimePoint now_;                // guarded by lock_, as are the fields below
    int threads_ = 0;              // threads entered and not left
    std::vector<Waiter> waiters_;  // the threads waiting now
};
