// The whole route on an 8-hour day of 1 Hz GPS: eight one-hour recordings of one channel
// (28,800 fixes), written once by `vexa sample` into DIR (default: vexa-bench-route in the
// temporary folder).
//
//   bench_route [--dir DIR] [--runs R]
//
// 1. Reading: the route of one recording (3,600 fixes) and of the whole day, read as the player
//    reads it (readRecordingRoute), against reading the same files' bytes (the reference).
// 2. Drawing: the script that hands the day's 28,800 fixes to the page, built on the GUI thread.
// 3. In the main window on the OpenStreetMap page (Leaflet, no tiles): the time from play to the
//    route of the recording on the page, and the longest GUI-thread block meanwhile; then the
//    whole day's 28,800 fixes drawn in the same page (the page's time to take and draw them,
//    thinned to the zoom shown) and the longest block while it does. Goals: ready within 1 s,
//    no block over 50 ms. Run it under `xvfb-run -a`.
#include "app/QMainFrame.h"
#include "app/RouteOnMap.h"
#include "base/AppSettings.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "map/BrowserEngine.h"
#include "map/QWebView.h"
#include "map/core/GpsRoute.h"
#include "map/miniblink.h"
#include "playback/QVideoPanel.h"
#include "resources/PlayerResources.h"
#include "support/GuiBlockWatch.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options {
    QString dir;
    int runs = 3;
};

bool parse(const QStringList& args, Options& o)
{
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--dir" && i + 1 < args.size())
            o.dir = args[++i];
        else if (args[i] == "--runs" && i + 1 < args.size())
            o.runs = std::max(1, args[++i].toInt());
        else
            return false;
    }
    if (o.dir.isEmpty())
        o.dir = QDir::temp().filePath(QStringLiteral("vexa-bench-route"));
    return true;
}

QStringList dayFiles(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, {QStringLiteral("*.264")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

bool writeDay(const QString& dir)
{
    const QStringList arguments{
        "sample",  dir,   "--recordings", "8",   "--minutes", "60",   "--channels", "1",    "--fps",  "1",
        "--width", "176", "--height",     "144", "--only",    "V502", "--audio",    "none", "--quiet"};
    std::printf("writing the day: vexa %s\n", qPrintable(arguments.join(' ')));
    std::fflush(stdout);
    QProcess vexa;
    vexa.setProcessChannelMode(QProcess::ForwardedChannels);
    vexa.start(QCoreApplication::applicationDirPath() + "/vexa", arguments);
    return vexa.waitForFinished(-1) && vexa.exitStatus() == QProcess::NormalExit && vexa.exitCode() == 0;
}

// The best of the runs, in milliseconds.
template <typename F>
double bestMs(int runs, F work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

GpsRoute wholeDay(const QStringList& files)
{
    std::vector<RouteFix> all;
    int64_t base = 0;
    for (const QString& file : files) {
        const GpsRoute route = readRecordingRoute(file);
        for (RouteFix f : route.fixes()) {
            f.offsetMs += base;
            all.push_back(f);
        }
        base += 3600 * 1000;
    }
    return GpsRoute(std::move(all));
}

void readingFigures(const QStringList& files, int runs)
{
    const double plainOne = bestMs(runs, [&] {
        QFile f(files.first());
        if (f.open(QIODevice::ReadOnly))
            f.readAll();
    });
    size_t fixes = 0;
    const double routeOne = bestMs(runs, [&] { fixes = readRecordingRoute(files.first()).fixes().size(); });
    std::printf(
        "one recording: route of %zu fixes read in %.1f ms; plain read of the file %.1f ms (ratio %.1f)\n",
        fixes, routeOne, plainOne, routeOne / std::max(plainOne, 0.001));
    const double plainDay = bestMs(runs, [&] {
        for (const QString& file : files) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                f.readAll();
        }
    });
    GpsRoute day;
    const double routeDay = bestMs(runs, [&] { day = wholeDay(files); });
    std::printf("whole day: %zu fixes read in %.1f ms; plain read of the %d files %.1f ms (ratio %.1f)\n",
                day.fixes().size(), routeDay, int(files.size()), plainDay,
                routeDay / std::max(plainDay, 0.001));
    RouteTexts texts;
    texts.legendTitle = "Speed";
    texts.unit = "km/h";
    int size = 0;
    const double script = bestMs(runs, [&] { size = showRouteScript(day, 2, texts, true).size(); });
    std::printf(
        "whole day: page script of %d characters built in %.1f ms on the GUI thread (goal <= 50 ms)\n", size,
        script);
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QVariant evaluate(miniblink* web, const QString& js)
{
    QVariant result;
    bool done = false;
    web->evaluateJs(js, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    waitFor([&] { return done; }, 30000);
    return result;
}

int windowFigures(const QString& dir, const QStringList& files)
{
    AppSettings& s = appSettings();
    s.Audio = false;
    s.ShowMap = true;
    s.MapName = 2;
    s.MapFollowCar = false;
    s.MapTileServer = "http://127.0.0.1:9/{z}/{x}/{y}.png";
    QMainFrame frame;
    frame.applyStartupSettings();
    frame.stopAll();
    frame.resize(1366, 768);
    frame.show();
    miniblink* web = frame.mapPane()->view()->widget();
    if (!web || !waitFor([&] { return evaluate(web, "typeof showRoute").toString() == "function"; }, 30000)) {
        std::printf("the map page did not load\n");
        return 1;
    }
    SearchCondition condition;
    condition.path = dir;
    condition.allTime = true;
    frame.importFolder(condition, QMainFrame::ImportOrigin::CommandLine);
    QElapsedTimer play;
    GuiBlockWatch watch;
    watch.start();
    play.start();
    frame.onClick_PlayFile();
    const bool ready = waitFor([&] { return frame.mapPane()->route()->isReady(); }, 30000);
    const qint64 readyMs = play.elapsed();
    const bool shown =
        waitFor([&] { return evaluate(web, "routeData != null && routeAhead.length > 0").toBool(); }, 30000);
    const qint64 shownMs = play.elapsed();
    const GuiBlockWatch::Result block = watch.stop();
    std::printf(
        "window: play to route read %lld ms, to route on the page %lld ms (%d fixes; goal <= 1000 ms); "
        "longest GUI block %lld ms (busy %lld ms, own %lld ms; goal <= 50 ms)%s\n",
        static_cast<long long>(readyMs), static_cast<long long>(shownMs),
        int(frame.mapPane()->route()->route().fixes().size()), static_cast<long long>(block.wallMs),
        static_cast<long long>(block.busyMs), static_cast<long long>(block.ownMs),
        ready && shown ? "" : " NOT SHOWN");

    const GpsRoute day = wholeDay(files);
    RouteTexts texts;
    texts.legendTitle = "Speed";
    texts.unit = "km/h";
    watch.start();
    QElapsedTimer draw;
    draw.start();
    web->runJs(showRouteScript(day, 2, texts, true));
    const bool dayShown = waitFor(
        [&] {
            return evaluate(web, "routeData != null ? routeData.pts.length : 0").toInt() ==
                int(day.fixes().size());
        },
        30000);
    const qint64 dayMs = draw.elapsed();
    const int kept =
        evaluate(web, "var n = 0; for (var i = 0; i < routeKept.length; i++) n += routeKept[i].length; n")
            .toInt();
    const GuiBlockWatch::Result dayBlock = watch.stop();
    std::printf("window: the day's %d fixes on the page in %lld ms, %d points drawn at zoom %d; longest GUI "
                "block %lld ms (busy %lld ms, own %lld ms)%s\n",
                int(day.fixes().size()), static_cast<long long>(dayMs), kept,
                evaluate(web, "map.getZoom()").toInt(), static_cast<long long>(dayBlock.wallMs),
                static_cast<long long>(dayBlock.busyMs), static_cast<long long>(dayBlock.ownMs),
                dayShown ? "" : " NOT SHOWN");
    frame.stopAll();
    return ready && shown && dayShown ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    prepareBrowserEngine();
    QApplication app(argc, argv);
    // The readers write a line per frame; as in the player, only when asked for.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    initPlayerResources();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    Options o;
    if (!parse(app.arguments(), o)) {
        std::printf("usage: bench_route [--dir DIR] [--runs R]\n");
        return 2;
    }
    QStringList files = dayFiles(o.dir);
    if (files.size() != 8) {
        QDir(o.dir).removeRecursively();
        if (!writeDay(o.dir))
            return 1;
        files = dayFiles(o.dir);
    }
    if (files.isEmpty())
        return 1;
    readingFigures(files, o.runs);
    const int result = windowFigures(o.dir, files);
    SDL_Quit();
    return result;
}
