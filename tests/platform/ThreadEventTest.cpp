// Threads created suspended and auto-reset events: the wake-ups and joins the playback threads
// rely on to stop at once.
#include "platform/AutoResetEvent.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Far longer than any wake-up takes, far shorter than the waits under test: a wait that ends
// before this ended because of set(), not because its time ran out.
constexpr auto kPromptly = std::chrono::seconds(20);
constexpr uint32_t kLongWaitMs = 60000;

// Polls until done() holds; true unless it takes longer than kPromptly.
template <typename Condition>
bool waitUntil(Condition done)
{
    const auto deadline = Clock::now() + kPromptly;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        sleepMilliseconds(1);
    }
    return true;
}

TEST(AutoResetEvent, SetIsConsumedByOneWaitAndZeroWaitResets)
{
    AutoResetEvent event;
    EXPECT_EQ(event.wait(0), AutoResetEvent::WaitResult::TimedOut);
    event.set();
    event.set();  // setting twice still releases one wait only
    EXPECT_EQ(event.wait(0), AutoResetEvent::WaitResult::Signalled);
    EXPECT_EQ(event.wait(0), AutoResetEvent::WaitResult::TimedOut);

    event.set();
    event.reset();
    EXPECT_EQ(event.wait(0), AutoResetEvent::WaitResult::TimedOut);

    event.set();
    EXPECT_EQ(event.wait(kLongWaitMs), AutoResetEvent::WaitResult::Signalled);
}

TEST(AutoResetEvent, WaitWithoutSetTimesOut)
{
    AutoResetEvent event;
    EXPECT_EQ(event.wait(30), AutoResetEvent::WaitResult::TimedOut);
}

TEST(AutoResetEvent, SetEndsALongWaitAtOnce)
{
    AutoResetEvent event;
    std::atomic<bool> waiting{false};
    AutoResetEvent::WaitResult result = AutoResetEvent::WaitResult::TimedOut;
    Clock::duration waited{};
    Thread waiter;
    ASSERT_TRUE(waiter.create([&] {
        waiting = true;
        const auto start = Clock::now();
        result = event.wait(kLongWaitMs);
        waited = Clock::now() - start;
        return 0u;
    }));
    ASSERT_TRUE(waiter.resume());
    ASSERT_TRUE(waitUntil([&] { return waiting.load(); }));
    sleepMilliseconds(20);  // let the waiter block
    event.set();
    ASSERT_TRUE(waiter.join());
    EXPECT_EQ(result, AutoResetEvent::WaitResult::Signalled);
    EXPECT_LT(waited, kPromptly);
    EXPECT_EQ(event.wait(0), AutoResetEvent::WaitResult::TimedOut) << "the wait consumed the set";
}

TEST(AutoResetEvent, OneSetReleasesOneOfTwoWaiters)
{
    AutoResetEvent event;
    std::atomic<int> released{0};
    std::atomic<int> started{0};
    Thread first;
    Thread second;
    const auto waitOnce = [&] {
        ++started;
        event.wait(AutoResetEvent::kInfinite);
        ++released;
        return 0u;
    };
    ASSERT_TRUE(first.create(waitOnce));
    ASSERT_TRUE(second.create(waitOnce));
    first.resume();
    second.resume();
    ASSERT_TRUE(waitUntil([&] { return started == 2; }));
    sleepMilliseconds(20);
    event.set();
    EXPECT_TRUE(waitUntil([&] { return released >= 1; }));
    sleepMilliseconds(50);  // a second waiter wrongly released would show up here
    EXPECT_EQ(released.load(), 1);
    event.set();
    first.join();
    second.join();
    EXPECT_EQ(released.load(), 2);
}

TEST(Thread, RunsOnlyAfterResumeAndKeepsItsExitCode)
{
    std::atomic<bool> ran{false};
    Thread thread;
    EXPECT_FALSE(thread.isCreated());
    ASSERT_TRUE(thread.create([&] {
        ran = true;
        return 42u;
    }));
    EXPECT_TRUE(thread.isCreated());
    EXPECT_FALSE(thread.create([] { return 0u; })) << "one thread per object";
    sleepMilliseconds(30);
    EXPECT_FALSE(ran.load()) << "a suspended thread must not run";
    EXPECT_TRUE(thread.resume());
    EXPECT_FALSE(thread.resume()) << "already resumed";
    EXPECT_TRUE(thread.join());
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(thread.exitCode(), 42u);
    EXPECT_FALSE(thread.isCreated());
    EXPECT_FALSE(thread.join());
    EXPECT_FALSE(thread.resume());
}

TEST(Thread, NeverResumedThreadEndsWithoutRunning)
{
    std::atomic<int> runs{0};
    {
        Thread dropped;
        ASSERT_TRUE(dropped.create([&] {
            ++runs;
            return 0u;
        }));
    }  // the destructor ends it
    Thread joined;
    ASSERT_TRUE(joined.create([&] {
        ++runs;
        return 1u;
    }));
    EXPECT_TRUE(joined.join());
    EXPECT_EQ(joined.exitCode(), 0u);
    EXPECT_EQ(runs.load(), 0);

    // The object can hold a new thread after the join.
    ASSERT_TRUE(joined.create([&] {
        ++runs;
        return 7u;
    }));
    joined.resume();
    joined.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(joined.exitCode(), 7u);
}

// The playback threads' shape: a loop that sleeps on an event between steps and owns a stop
// flag; the owner sets the flag and the event, then joins. The stop must not wait for the sleep.
TEST(Thread, StopFlagAndEventEndASleepingLoopAtOnce)
{
    AutoResetEvent wake;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> steps{0};
    Thread loop;
    ASSERT_TRUE(loop.create([&] {
        while (!stopRequested) {
            ++steps;
            wake.wait(kLongWaitMs);
        }
        return 0u;
    }));
    loop.resume();
    for (int i = 0; i < 5; ++i) {
        const int before = steps;
        wake.set();
        const bool woke = waitUntil([&] { return steps > before; });
        EXPECT_TRUE(woke) << "each set wakes the loop for one more step";
        if (!woke)
            break;  // still stop the loop below
    }
    const auto start = Clock::now();
    stopRequested = true;
    wake.set();
    loop.join();
    EXPECT_LT(Clock::now() - start, kPromptly);
}

// Many sets against a waiter that consumes them: no wake-up is lost for good and none is
// invented (the waiter never sees more wake-ups than sets).
TEST(AutoResetEvent, ManySetsAcrossThreads)
{
    constexpr int kSets = 2000;
    AutoResetEvent event;
    AutoResetEvent consumed;
    std::atomic<int> wakes{0};
    Thread consumer;
    ASSERT_TRUE(consumer.create([&] {
        for (int i = 0; i < kSets; ++i) {
            if (event.wait(kLongWaitMs) == AutoResetEvent::WaitResult::Signalled)
                ++wakes;
            consumed.set();
        }
        return 0u;
    }));
    consumer.resume();
    for (int i = 0; i < kSets; ++i) {
        event.set();
        ASSERT_EQ(consumed.wait(kLongWaitMs), AutoResetEvent::WaitResult::Signalled);
    }
    consumer.join();
    EXPECT_EQ(wakes.load(), kSets);
}

}  // namespace
