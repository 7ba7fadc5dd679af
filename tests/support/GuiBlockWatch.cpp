// A precise 2 ms timer and the thread's processor clock.
#include "GuiBlockWatch.h"

#include <time.h>

#include <algorithm>

namespace {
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

void GuiBlockWatch::tick()
{
    const qint64 cpu = threadCpuNs();
    result_.wallMs = std::max(result_.wallMs, since_.restart() - kTickMs);
    result_.busyMs = std::max(result_.busyMs, (cpu - cpu_) / 1000000);
    cpu_ = cpu;
}
