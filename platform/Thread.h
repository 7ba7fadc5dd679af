// A worker thread in the manner the playback relies on: created suspended, started by resume(),
// and joined by its owner without a time limit. The routine returns an exit code, kept for the
// owner after the join. Also a plain millisecond sleep.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class Thread {
public:
    using Routine = std::function<uint32_t()>;

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Joins a thread its owner left running; a thread never resumed ends without running.
    ~Thread();

    // Creates the thread suspended: the routine runs only after resume(). False when this
    // object already holds a thread or the system refuses one (lastError() gives the code).
    bool create(Routine routine);

    // Lets a suspended thread run its routine. False when there is no suspended thread.
    bool resume();

    // Waits without limit until the thread has ended, then releases it. A thread that was
    // never resumed ends without running its routine. False when there is no thread.
    bool join();

    // True from a successful create() until join().
    bool isCreated() const { return worker_.joinable(); }

    // The routine's result, valid after join() of a thread that ran; 0 otherwise.
    uint32_t exitCode() const { return exitCode_; }

    // The system error code of the last failed create(), 0 when none failed.
    int lastError() const { return lastError_; }

private:
    enum class Start { Suspended, Resumed, Cancelled };

    void run();

    Routine routine_;
    std::mutex startMutex_;
    std::condition_variable startChanged_;  // waited on with startMutex_
    Start start_ = Start::Suspended;        // guarded by startMutex_
    uint32_t exitCode_ = 0;                 // written by the thread, read after the join
    int lastError_ = 0;
    std::thread worker_;
};

// Sleeps the calling thread for the given number of milliseconds (0 yields).
void sleepMilliseconds(uint32_t milliseconds);
