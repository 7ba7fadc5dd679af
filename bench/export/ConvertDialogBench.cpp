// How long opening the conversion dialog on a big day keeps the window from answering: the
// dialog reads the information of the recordings that lack it in the background, while the
// reference reads the same information on the GUI thread, as the dialog did before (the days of
// 10,000 and 20,000 recordings froze the window for 2.8 to 5.7 s).
//
// Usage: bench_convert_dialog [--dir DIR] [--recordings N]
//   The card is one day of N one-minute recordings (default 20,000), written once by
//   `vexa sample DIR --recordings N --channels 1 --fps 1 --width 16 --height 16 --audio none
//   --codec h264` into DIR (default: vexa-bench-convert-dialog-N in the temporary folder) and kept
//   for later runs. The day is found by the card walk, its information unknown, as after an
//   import.
//
// A watcher thread asks the GUI thread for an answer every 2 ms and waits for it; the longest
// wait is how long the window did not answer ("wait", wall time: on a busy machine it also counts
// the time the GUI thread waited for a processor), and the GUI thread's own processor time over
// the longest such stretch ("busy": what our code did in one go). Figures: the opening
// (construction and first showing), the whole background read until the form has followed it,
// and, as the reference, the information read on the GUI thread.
#include "catalogue/CardWalk.h"
#include "catalogue/Catalogue.h"
#include "catalogue/FileInfoPass.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "export/ui/QDlgConvert.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace {

const QDate kDay(2026, 12, 12);
constexpr auto kAskEvery = std::chrono::milliseconds(2);

// The longest time the GUI thread took to answer a question posted to it, asked from a thread of
// its own for as long as it runs, and the most processor time the GUI thread spent on one answer.
class AnswerWatch {
public:
    struct Longest {
        qint64 waitMs = 0;
        qint64 busyMs = 0;
    };

    AnswerWatch() : gui_(pthread_self()), thread_([this] { ask(); }) { }
    ~AnswerWatch()
    {
        stop_.store(true);
        thread_.join();
    }
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // The longest wait and busy stretch since the last call.
    Longest take() { return {longestWaitUs_.exchange(0) / 1000, longestBusyUs_.exchange(0) / 1000}; }

private:
    // One question: answered by the GUI thread, which may take it up after this watch is gone.
    struct Question {
        std::mutex lock;               // guards answered
        std::condition_variable wake;  // waited on with lock
        bool answered = false;
    };

    qint64 guiCpuUs() const
    {
        clockid_t clock{};
        timespec now{};
        if (pthread_getcpuclockid(gui_, &clock) != 0 || clock_gettime(clock, &now) != 0)
            return 0;
        return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }

    static void keepLongest(std::atomic<qint64>& longest, qint64 value)
    {
        qint64 seen = longest.load();
        while (value > seen && !longest.compare_exchange_weak(seen, value)) {
        }
    }

    void ask()
    {
        using Clock = std::chrono::steady_clock;
        while (!stop_.load()) {
            const Clock::time_point asked = Clock::now();
            const qint64 cpu = guiCpuUs();
            auto question = std::make_shared<Question>();
            QMetaObject::invokeMethod(qApp, [question] {
                std::lock_guard<std::mutex> guard(question->lock);
                question->answered = true;
                question->wake.notify_all();
            });
            std::unique_lock<std::mutex> guard(question->lock);
            while (!question->answered && !stop_.load())
                question->wake.wait_for(guard, std::chrono::milliseconds(50));
            if (!question->answered)
                return;
            guard.unlock();
            keepLongest(longestWaitUs_,
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count());
            keepLongest(longestBusyUs_, guiCpuUs() - cpu);
            std::this_thread::sleep_for(kAskEvery);
        }
    }

    pthread_t gui_;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> longestWaitUs_{0};
    std::atomic<qint64> longestBusyUs_{0};
    std::thread thread_;  // started by the constructor, joined by the destructor
};

void runEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool runEventsUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return true;
}

// The card, written unless an earlier run left it whole.
bool ensureCard(const QString& dir, int recordings)
{
    if (QFile::exists(dir + QStringLiteral("/.complete")))
        return true;
    QDir(dir).removeRecursively();
    QProcess vexa;
    vexa.setProcessChannelMode(QProcess::ForwardedChannels);
    vexa.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vexa"),
               {"sample", dir, "--recordings", QString::number(recordings), "--date",
                kDay.toString(Qt::ISODate), "--channels", "1", "--fps", "1", "--width", "16", "--height",
                "16", "--audio", "none", "--codec", "h264", "--quiet"});
    if (!vexa.waitForFinished(-1) || vexa.exitCode() != 0)
        return false;
    QFile marker(dir + QStringLiteral("/.complete"));
    return marker.open(QIODevice::WriteOnly);
}

// The card's day as an import leaves it: recordings known by name, their information unknown.
QDayVideo* walkDay(const QString& dir, DayList& days)
{
    SearchCondition condition;
    condition.path = dir;
    condition.allTime = false;
    condition.date = kDay;
    condition.startTime = QTime(0, 0);
    condition.stopTime = QTime(23, 59, 59);
    CardWalk walk(condition, &days);
    walk.run();
    for (QDayVideo* day : qAsConst(days)) {
        if (day->date == kDay)
            return day;
    }
    return nullptr;
}

struct Figures {
    qint64 openMs = 0, readMs = 0;
    AnswerWatch::Longest open, read;
};

Figures measureDialog(QDayVideo* day, AnswerWatch& watch)
{
    // The process's first window loads fonts and styles: not part of opening the dialog.
    {
        QDayVideo empty(kDay);
        QDlgConvert warm(&empty);
        warm.show();
        runEventsUntil([&] { return warm.windowHandle() && warm.windowHandle()->isExposed(); });
    }
    Figures f;
    runEventsFor(200);
    watch.take();
    QElapsedTimer timer;
    timer.start();
    QDlgConvert dialog(day);
    dialog.show();
    runEventsUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); });
    f.openMs = timer.elapsed();
    f.open = watch.take();
    runEventsUntil([&] { return !dialog.isReadingInformation(); });
    f.readMs = timer.elapsed();
    f.read = watch.take();
    return f;
}

// What opening the dialog did before: every recording's information read on the GUI thread.
qint64 measureReference(QDayVideo* day, AnswerWatch& watch, AnswerWatch::Longest* longest)
{
    runEventsFor(200);
    watch.take();
    QElapsedTimer timer;
    timer.start();
    for (QDiskVideo* video : qAsConst(day->videos))
        readFileInfo(video);
    const qint64 ms = timer.elapsed();
    runEventsFor(50);
    *longest = watch.take();
    return ms;
}

void printRow(const char* what, qint64 ms, const AnswerWatch::Longest& longest)
{
    std::printf("  %-36s %7lld ms   longest wait %6lld ms, busy %6lld ms\n", what, ms, longest.waitMs,
                longest.busyMs);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    int recordings = 20000;
    QString dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--recordings") == 0 && i + 1 < argc) {
            recordings = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_convert_dialog [--dir DIR] [--recordings N]\n");
            return 2;
        }
    }
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("vexa-bench-convert-dialog-%1").arg(recordings));
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
    if (recordings <= 0 || !ensureCard(dir, recordings)) {
        std::fprintf(stderr, "bench_convert_dialog: the card could not be written\n");
        return 1;
    }
    DayList days;
    QDayVideo* day = walkDay(dir, days);
    if (!day) {
        std::fprintf(stderr, "bench_convert_dialog: no recordings on %s\n",
                     qPrintable(kDay.toString(Qt::ISODate)));
        return 1;
    }
    AnswerWatch watch;
    const Figures f = measureDialog(day, watch);
    // The same information read again on the GUI thread (the files are in the page cache now,
    // as they were for the dialog's own read, which came second to the walk).
    for (QDiskVideo* video : qAsConst(day->videos))
        video->durationSeconds = 0;
    AnswerWatch::Longest reference;
    const qint64 referenceMs = measureReference(day, watch, &reference);
    std::printf("Conversion dialog on a day of %d recordings whose information is unknown:\n",
                int(day->videos.size()));
    printRow("open and show", f.openMs, f.open);
    printRow("information read in the background", f.readMs, f.read);
    printRow("reference: read on the GUI thread", referenceMs, reference);
    const qint64 busiest = std::max(f.open.busyMs, f.read.busyMs);
    std::printf("  longest busy stretch, dialog / reference: %lld / %lld ms = %.3f\n", busiest,
                reference.busyMs, double(busiest) / double(std::max<qint64>(1, reference.busyMs)));
    deleteDays(days);
    return 0;
}
