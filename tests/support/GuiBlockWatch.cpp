// A precise 2 ms timer and the thread's processor clock.
#include "GuiBlockWatch.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace {
// Measures how late a repeating timer fires on its thread. start takes baselines of wall,
// processor and queue time, and each tick turns the change since the previous one into three
// maxima, which may come from different ticks. stop and sofar call tick by hand, so time since the
// last timeout counts too.
constexpr int kTickMs = 2;
}  // namespace

GuiBlockWatch::GuiBlockWatch()
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

void GuiBlockWatch::start()
{
    result_ = Result();
    since_.start();
    cpu_ = threadCpuNs();
    queued_ = threadQueuedNs();
    timer_.start();
}

GuiBlockWatch::Result GuiBlockWatch::stop()
{
    tick();
    timer_.stop();
    return result_;
}

GuiBlockWatch::Result GuiBlockWatch::sofar()
{
    tick();
    return result_;
}

qint64 GuiBlockWatch::threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The second figure of the thread's schedstat: nanoseconds spent runnable but not running.
qint64 GuiBlockWatch::threadQueuedNs()
{
    FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return 0;
    unsigned long long running = 0;
    unsigned long long queued = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &queued);
    std::fclose(file);
    return read == 2 ? qint64(queued) : 0;
}

void GuiBlockWatch::tick()
{
    const qint64 cpu = threadCpuNs();
    const qint64 queued = threadQueuedNs();
    // restart returns the milliseconds since the last tick and begins the next interval. The
    // timer's own 2 ms come off, so a gap of 50 ms counts as 48; a negative result loses to the
    // initial 0.
    const qint64 wallMs = since_.restart() - kTickMs;
    result_.wallMs = std::max(result_.wallMs, wallMs);
    result_.busyMs = std::max(result_.busyMs, (cpu - cpu_) / 1000000);
    result_.ownMs = std::max(result_.ownMs, wallMs - (queued - queued_) / 1000000);
    cpu_ = cpu;
    queued_ = queued;
}
