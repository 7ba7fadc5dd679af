// The benchmarks' process figures and event waits.
#include "BenchProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/resource.h>

long processStatusKb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void resetPeakRss()
{
    QFile clear("/proc/self/clear_refs");
    // Writing 5 makes the kernel set VmHWM back to the present resident size.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runEvents(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Keeps the wait from using a whole processor, which would show in processCpuSeconds();
        // done() may be noticed a few milliseconds late.
        QThread::msleep(5);
    }
}

void runEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    runEvents([&] { return timer.elapsed() >= ms; });
}
