// The longest time the GUI thread left a 2 ms timer waiting, in wall time and in the thread's own
// processor time: how long the window could not answer (a click, a repaint, the window manager's
// ping). On a busy machine the wall time also counts the time the thread waited for a processor;
// the processor time is the work our code did in one go, and the wall time less the wait for a
// processor (the kernel's count for the thread) is the block our code made: its work and its own
// waits (a lock, a join, a read). Made, started and stopped on the GUI thread; it measures while
// the thread runs its event loop.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

class GuiBlockWatch {
public:
    struct Result {
        qint64 wallMs = 0;
        qint64 busyMs = 0;
        qint64 ownMs = 0;  // the longest block less the time the thread waited for a processor
    };

    GuiBlockWatch();
    void start();
    // Ends the measure and gives the longest block since start.
    Result stop();
    // The longest block so far, without ending the measure.
    Result sofar();

    // The time the calling thread has waited for a processor (0 where the kernel does not say).
    static qint64 threadQueuedNs();

private:
    static qint64 threadCpuNs();
    void tick();

    QTimer timer_;
    QElapsedTimer since_;
    qint64 cpu_ = 0;
    qint64 queued_ = 0;
    Result result_;
};
