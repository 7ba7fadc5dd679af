// How long the window waits on playback. The main window plays the recordings of a card through
// a scripted session of about 40 seconds (play a row, seek, speeds up to 16 and back to -4, pause,
// resume, next row, stop) while a timer on the GUI thread measures the longest time the thread did
// not serve it: "block" in wall time, "own" the same less the time the thread waited for a
// processor (what our code made it wait: its work, locks, joins), "busy" in the GUI thread's
// processor time over that stretch.
// The session runs twice in the same process: on the card as it is, and on a slow card, whose
// every file read first stalls (100 ms unless --stall says otherwise), as a worn card, a slow USB
// reader or a network folder does (the file layer of tests/support/CardFaults).
//
// Usage: bench_gui_block [--dir DIR] [--stall MS] [--only normal|slow]
//   The card (three one-minute recordings of four 640x360 channels in one V502 file each) is
//   written once by `vexa sample` into DIR (default: vexa-bench-gui-block in the temporary
//   folder) and kept for later runs.
#include "app/QMainFrame.h"
#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "resources/PlayerResources.h"
#include "support/CardFaults.h"
#include "support/GuiBlockWatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace {

struct Options {
    QString dir;
    int stallMs = 100;
    QString only;
};

bool parseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--dir") == 0 && hasValue)
            o.dir = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--stall") == 0 && hasValue)
            o.stallMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--only") == 0 && hasValue)
            o.only = QString::fromLocal8Bit(argv[++i]);
        else
            return false;
    }
    if (o.dir.isEmpty())
        o.dir = QDir::temp().filePath(QStringLiteral("vexa-bench-gui-block"));
    return o.stallMs >= 0;
}

// Writes the card unless an earlier run left it complete.
bool ensureCard(const QString& dir)
{
    const QString done = dir + QStringLiteral("/.complete");
    if (QFile::exists(done))
        return true;
    QDir(dir).removeRecursively();
    const QStringList arguments{
        "sample",  dir,   "--recordings", "3",   "--seconds", "60", "--channels", "4",  "--only", "V502",
        "--width", "640", "--height",     "360", "--fps",     "25", "--detail",   "20", "--quiet"};
    std::printf("writing the card: vexa %s\n", qPrintable(arguments.join(QLatin1Char(' '))));
    std::fflush(stdout);
    QProcess vexa;
    vexa.setProcessChannelMode(QProcess::ForwardedChannels);
    vexa.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vexa"), arguments);
    if (!vexa.waitForFinished(-1) || vexa.exitStatus() != QProcess::NormalExit || vexa.exitCode() != 0)
        return false;
    QFile marker(done);
    return marker.open(QIODevice::WriteOnly);
}

void runFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

bool runUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

struct Step {
    const char* what;
    std::function<void(QMainFrame&)> action;
    int dwellMs;
};

const std::vector<Step>& script()
{
    static const std::vector<Step> steps = {
        {"play the first row", [](QMainFrame& f) { f.onDblClick_AllFiles(0, 2); }, 5000},
        {"seek to 0:30", [](QMainFrame& f) { f.onEvent_SliderMainPos(30); }, 3000},
        {"speed 2", [](QMainFrame& f) { f.onClick_SpeedUp(); }, 2000},
        {"speed 4", [](QMainFrame& f) { f.onClick_SpeedUp(); }, 2000},
        {"speed 8", [](QMainFrame& f) { f.onClick_SpeedUp(); }, 2000},
        {"speed 16", [](QMainFrame& f) { f.onClick_SpeedUp(); }, 2000},
        {"normal speed", [](QMainFrame& f) { f.onClick_SpeedNormal(); }, 2000},
        {"speed -2", [](QMainFrame& f) { f.onClick_SpeedDown(); }, 2000},
        {"speed -4", [](QMainFrame& f) { f.onClick_SpeedDown(); }, 2000},
        {"normal speed", [](QMainFrame& f) { f.onClick_SpeedNormal(); }, 2000},
        {"pause", [](QMainFrame& f) { f.onClick_PauseFile(); }, 2000},
        {"seek to 0:20 paused", [](QMainFrame& f) { f.onEvent_SliderMainPos(20); }, 1000},
        {"resume", [](QMainFrame& f) { f.onClick_PlayFile(); }, 2000},
        {"next row", [](QMainFrame& f) { f.onClick_NextFile(); }, 4000},
        {"stop", [](QMainFrame& f) { f.onClick_StopFile(); }, 1000},
    };
    return steps;
}

// One run of the script; gives the longest block over the whole run.
GuiBlockWatch::Result runSession(const QString& card, const char* title)
{
    std::printf("%s\n", title);
    QMainFrame frame;
    frame.applyStartupSettings();
    frame.show();
    runUntil([&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); }, 10000);
    SearchCondition condition;
    condition.path = card;
    condition.allTime = true;
    frame.importFolder(condition);
    if (!runUntil([&] { return frame.shownDay() && frame.currentFileList()->rowCount() >= 2; }, 60000)) {
        std::printf("  the card's recordings were not listed\n");
        return {};
    }
    runFor(500);
    GuiBlockWatch whole;
    whole.start();
    for (const Step& step : script()) {
        GuiBlockWatch watch;
        watch.start();
        QElapsedTimer call;
        const qint64 queuedBefore = GuiBlockWatch::threadQueuedNs();
        call.start();
        step.action(frame);
        const qint64 callMs = call.elapsed();
        const qint64 callOwnMs = callMs - (GuiBlockWatch::threadQueuedNs() - queuedBefore) / 1000000;
        runFor(step.dwellMs);
        const GuiBlockWatch::Result r = watch.stop();
        std::printf("  %-22s call %5lld ms, longest block %5lld ms (own %4lld ms, busy %4lld ms)\n",
                    step.what, static_cast<long long>(callMs),
                    static_cast<long long>(std::max(r.wallMs, callMs)),
                    static_cast<long long>(std::max(r.ownMs, callOwnMs)), static_cast<long long>(r.busyMs));
        std::fflush(stdout);
    }
    const GuiBlockWatch::Result all = whole.stop();
    std::printf("  whole session: longest block %lld ms (own %lld ms, busy %lld ms)\n",
                static_cast<long long>(all.wallMs), static_cast<long long>(all.ownMs),
                static_cast<long long>(all.busyMs));
    frame.stopAll();
    frame.stopWorkers();
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_gui_block [--dir DIR] [--stall MS] [--only normal|slow]\n");
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    initPlayerResources();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    appSettings().Audio = false;
    appSettings().ShowMap = false;
    if (!ensureCard(o.dir)) {
        std::fprintf(stderr, "bench_gui_block: the card could not be written\n");
        return 1;
    }
    const QString card = QFileInfo(o.dir).canonicalFilePath();
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("machine load average: %.1f %.1f %.1f on %u cores\n", load[0], load[1], load[2],
                    std::thread::hardware_concurrency());
    GuiBlockWatch::Result normal;
    GuiBlockWatch::Result slow;
    if (o.only.isEmpty() || o.only == "normal")
        normal = runSession(card, "normal card:");
    if (o.only.isEmpty() || o.only == "slow") {
        cardfaults::setCard(card);
        cardfaults::setStall(o.stallMs);
        const QByteArray title =
            QStringLiteral("slow card (every read stalls %1 ms):").arg(o.stallMs).toUtf8();
        slow = runSession(card, title.constData());
        std::printf("  card reads: %d\n", cardfaults::readsSeen());
        cardfaults::reset();
    }
    std::printf("longest GUI block: normal card %lld ms, slow card %lld ms; less the waits for a "
                "processor: %lld ms and %lld ms (goal <= 50 ms on both)\n",
                static_cast<long long>(normal.wallMs), static_cast<long long>(slow.wallMs),
                static_cast<long long>(normal.ownMs), static_cast<long long>(slow.ownMs));
    SDL_Quit();
    return 0;
}
