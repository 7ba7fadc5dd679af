// Times how long the main window keeps its GUI thread busy while it shows a big day and while the
// information pass reads the day's recordings, for days of growing size, in the same process.
//
// Usage: bench_big_day [--dir DIR] [--recordings N] [--sizes A,B,...]
//   The card is one day of N recordings (default 5000) of one minute, written once with
//   `vexa sample DIR --recordings N ...` into DIR (default: vexa-bench-big-day-N in the temporary
//   folder) and kept for later runs. A day holds at most 86,400 recordings (one start a second):
//   a larger card fills its last day and puts the rest on the days before. Each size S (default
//   250,500,1000,2000,5000) imports about the first S recordings of the last day through a time
//   window, as the import dialog does, in a real main window on the X display; S = N imports the
//   whole card (all days), which shows its last day.
//
// A timer on the GUI thread that should fire every 2 ms measures the longest time the thread did
// not serve it: "block" in wall time, "busy" in the GUI thread's processor time over that stretch
// (what our code spent in one go, whatever else the machine runs). Figures per size:
//   show:  from the start of the import until every row is listed;
//   info:  the information pass, until every recording is reported;
//   again: the same day shown once more (its information known);
//   scroll: the list scrolled from its top to its end in 300 steps (as a drag of the scroll bar's
//           handle passes them) and back, a step every 20 ms;
//   hover: the mouse pointer moved down the list's rows and back, a row every 20 ms (the real
//          pointer of the X display, so the list sees the moves as a user's).
// The per-row cost of showing is compared with that of the smallest size: a ratio near 1 means
// time grows in proportion to the rows.
#include "app/QMainFrame.h"
#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "map/BrowserEngine.h"
#include "resources/PlayerResources.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include <time.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace {

const QDate kDay(2026, 12, 12);
constexpr int kSecondsPerDay = 86400;
constexpr int kTickMs = 2;
constexpr int kPhaseLimitMs = 30 * 60 * 1000;

struct Options {
    QString dir;
    int recordings = 5000;
    QList<int> sizes{250, 500, 1000, 2000, 5000};
};

bool parseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--dir") == 0 && hasValue) {
            o.dir = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--recordings") == 0 && hasValue) {
            o.recordings = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--sizes") == 0 && hasValue) {
            o.sizes.clear();
            for (const QString& part : QString::fromLatin1(argv[++i]).split(QLatin1Char(',')))
                o.sizes << part.toInt();
        } else {
            return false;
        }
    }
    if (o.dir.isEmpty())
        o.dir = QDir::temp().filePath(QStringLiteral("vexa-bench-big-day-%1").arg(o.recordings));
    std::sort(o.sizes.begin(), o.sizes.end());
    return o.recordings > 0 && !o.sizes.isEmpty() && o.sizes.first() > 0 && o.sizes.last() <= o.recordings;
}

// One `vexa sample` run, writing a day of recordings into dir.
bool writeDay(const QString& dir, int recordings, const QDate& day)
{
    const QStringList arguments{QStringLiteral("sample"),       dir,
                                QStringLiteral("--recordings"), QString::number(recordings),
                                QStringLiteral("--date"),       day.toString(Qt::ISODate),
                                QStringLiteral("--channels"),   QStringLiteral("1"),
                                QStringLiteral("--fps"),        QStringLiteral("1"),
                                QStringLiteral("--width"),      QStringLiteral("16"),
                                QStringLiteral("--height"),     QStringLiteral("16"),
                                QStringLiteral("--audio"),      QStringLiteral("none"),
                                QStringLiteral("--codec"),      QStringLiteral("h264"),
                                QStringLiteral("--quiet")};
    std::printf("writing the card: vexa %s\n", qPrintable(arguments.join(QLatin1Char(' '))));
    std::fflush(stdout);
    QProcess vexa;
    vexa.setProcessChannelMode(QProcess::ForwardedChannels);
    vexa.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vexa"), arguments);
    return vexa.waitForFinished(-1) && vexa.exitStatus() == QProcess::NormalExit && vexa.exitCode() == 0;
}

// The most recordings a day holds: one start a second (the files of one start make one
// recording).
constexpr int kMaxDayRecordings = kSecondsPerDay;

// The recordings of the card on its last day, the day measured.
int lastDayRecordings(const Options& o)
{
    return std::min(o.recordings, kMaxDayRecordings);
}

// Writes the card unless an earlier run left it complete. A card of more recordings than a day
// holds fills the measured day (the card's last) and puts the rest on the days before it, each
// written by a run of its own into "partK".
bool ensureCard(const Options& o)
{
    const QString done = o.dir + QStringLiteral("/.complete");
    if (QFile::exists(done))
        return true;
    QDir(o.dir).removeRecursively();
    QElapsedTimer timer;
    timer.start();
    int left = o.recordings;
    for (int part = 0; left > 0; ++part) {
        const int recordings = std::min(left, kMaxDayRecordings);
        const QString dir =
            o.recordings <= kMaxDayRecordings ? o.dir : o.dir + QStringLiteral("/part%1").arg(part + 1);
        if (!writeDay(dir, recordings, kDay.addDays(-part)))
            return false;
        left -= recordings;
    }
    std::printf("card written in %.1f s\n\n", timer.elapsed() / 1000.0);
    QFile marker(done);
    return marker.open(QIODevice::WriteOnly);
}

// The longest time the GUI thread left a 2 ms timer waiting, in wall time and in the thread's own
// processor time. On a busy machine the wall time also counts the time the thread waited for a
// processor; the processor time is the work our code did in one go.
class BlockWatch {
public:
    struct Result {
        qint64 wallMs = 0;
        qint64 busyMs = 0;
    };

    BlockWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        result_ = Result();
        since_.start();
        cpu_ = threadCpuNs();
        timer_.start();
    }
    Result stop()
    {
        tick();
        timer_.stop();
        return result_;
    }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    void tick()
    {
        const qint64 cpu = threadCpuNs();
        result_.wallMs = std::max(result_.wallMs, since_.restart() - kTickMs);
        result_.busyMs = std::max(result_.busyMs, (cpu - cpu_) / 1000000);
        cpu_ = cpu;
    }
    QTimer timer_;
    QElapsedTimer since_;
    qint64 cpu_ = 0;
    Result result_;
};

bool runUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > kPhaseLimitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

struct Figures {
    int rows = 0;
    qint64 showMs = 0, infoMs = 0, againMs = 0;
    BlockWatch::Result show, info, again, scroll, hover;
};

constexpr int kStepMs = 20;
// A drag of the scroll bar's handle from the list's top to its end passes this many places.
constexpr int kScrollSteps = 300;
constexpr int kHoverRows = 30;

// Lets the event loop run for a step's time.
void pause(int ms)
{
    QElapsedTimer step;
    step.start();
    runUntil([&] { return step.elapsed() >= ms; });
}

void scrollThrough(QVideoListWidget* list)
{
    QScrollBar* bar = list->verticalScrollBar();
    for (int i = 0; i <= kScrollSteps; ++i) {
        bar->setValue(int(qint64(bar->maximum()) * i / kScrollSteps));
        pause(kStepMs);
    }
    for (int i = kScrollSteps; i >= 0; i -= kScrollSteps / 5) {
        bar->setValue(int(qint64(bar->maximum()) * i / kScrollSteps));
        pause(kStepMs);
    }
}

// Half a row at a time down the rows on screen and back, in the middle of the time column.
void hoverOver(QVideoListWidget* list)
{
    QWidget* rows = list->viewport();
    const int x = list->columnViewportPosition(1) + list->columnWidth(1) / 2;
    const int rowHeight = list->rowHeight(0);
    const int steps = std::min(kHoverRows * 2, rows->height() * 2 / std::max(1, rowHeight));
    for (int i = 0; i < steps; ++i) {
        QCursor::setPos(rows->mapToGlobal(QPoint(x, rowHeight / 4 + i * rowHeight / 2)));
        pause(kStepMs);
    }
    for (int i = steps - 1; i >= 0; i -= 3) {
        QCursor::setPos(rows->mapToGlobal(QPoint(x, rowHeight / 4 + i * rowHeight / 2)));
        pause(kStepMs);
    }
}

bool measure(const Options& o, int size, Figures& f)
{
    QMainFrame frame;
    frame.applyStartupSettings();
    frame.showMaximized();
    // The window's first painting is not part of showing a day.
    QElapsedTimer settle;
    settle.start();
    runUntil(
        [&] { return frame.windowHandle() && frame.windowHandle()->isExposed() && settle.elapsed() > 500; });
    int reported = 0;
    QObject::connect(&frame, &QMainFrame::eventUpdateFileInfo, [&reported] { ++reported; });
    // The first recordings of the last day, up to about size of them; the whole card (every day,
    // the last one shown) when size is all of them.
    SearchCondition condition;
    condition.path = o.dir;
    condition.allTime = size >= o.recordings;
    condition.date = kDay;
    condition.startTime = QTime(0, 0);
    condition.stopTime = size >= lastDayRecordings(o)
        ? QTime(23, 59, 59)
        : QTime(0, 0).addSecs(int(qint64(size - 1) * kSecondsPerDay / lastDayRecordings(o)));
    const QVideoListWidget* list = frame.form().tblAllFiles;
    const auto listed = [&] {
        return frame.shownDay() && list->rowCount() == frame.shownDay()->videos.size();
    };

    BlockWatch watch;
    QElapsedTimer timer;
    QTimer::singleShot(0, &frame, [&] {
        watch.start();
        timer.start();
        frame.importFolder(condition);
    });
    if (!runUntil([&] { return timer.isValid() && listed(); }))
        return false;
    f.showMs = timer.elapsed();
    f.show = watch.stop();
    f.rows = list->rowCount();

    watch.start();
    timer.start();
    if (!runUntil([&] { return reported >= f.rows; }))
        return false;
    f.infoMs = timer.elapsed();
    f.info = watch.stop();

    watch.start();
    timer.start();
    QTimer::singleShot(0, &frame, [&] { frame.showDay(frame.shownDay()); });
    QCoreApplication::processEvents();
    if (!runUntil([&] { return listed(); }))
        return false;
    f.againMs = timer.elapsed();
    f.again = watch.stop();

    // The list of the day as the user has it: scrolled, then hovered over its middle rows.
    QVideoListWidget* shown = frame.form().tblAllFiles;
    watch.start();
    scrollThrough(shown);
    f.scroll = watch.stop();
    shown->verticalScrollBar()->setValue(shown->verticalScrollBar()->maximum() / 2);
    pause(200);
    watch.start();
    hoverOver(shown);
    f.hover = watch.stop();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The window's map pane is part of what is measured: its page scheme must be known before the
    // application object exists, as in the player.
    prepareBrowserEngine();
    QApplication app(argc, argv);
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_big_day [--dir DIR] [--recordings N] [--sizes A,B,...]\n");
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    initPlayerResources();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    appSettings().Audio = false;
    if (!ensureCard(o)) {
        std::fprintf(stderr, "bench_big_day: the card could not be written\n");
        return 1;
    }
    std::printf("%6s | %-27s | %-22s | %-22s | %-13s | %-13s | %s\n", "", "show: ms, block, busy, us/row",
                "info: ms, block, busy", "again: ms, block, busy", "scroll: block", "hover: block",
                "per-row ratio");
    double firstPerRow = 0;
    for (int size : o.sizes) {
        Figures f;
        if (!measure(o, size, f)) {
            std::fprintf(stderr, "bench_big_day: %d recordings were not shown in time\n", size);
            return 1;
        }
        const double perRow = 1000.0 * f.showMs / std::max(1, f.rows);
        if (firstPerRow == 0)
            firstPerRow = perRow;
        std::printf(
            "%6d | %6lld %6lld %6lld %6.0f | %6lld %6lld %6lld | %6lld %6lld %6lld | %6lld %6lld | %6lld "
            "%6lld | %.2f\n",
            f.rows, f.showMs, f.show.wallMs, f.show.busyMs, perRow, f.infoMs, f.info.wallMs, f.info.busyMs,
            f.againMs, f.again.wallMs, f.again.busyMs, f.scroll.wallMs, f.scroll.busyMs, f.hover.wallMs,
            f.hover.busyMs, perRow / firstPerRow);
        std::fflush(stdout);
    }
    SDL_Quit();
    return 0;
}
