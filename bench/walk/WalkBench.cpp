// Times the card walk over a generated card and compares it with `find DIR -type f` on the same
// tree, page cache warm, in the same run. Also times what finding each recording by a linear
// scan of the catalogue would cost, against the hashed lookup the walk uses.
//
// Usage: bench_walk [--files N] [--runs R] [--dir DIR] [--no-lookups]
//   N files (default 100000) in a tree four levels deep (10 x 10 x 10 folders of files), half of
//   them recording names of both layouts spread over days and times, half other names. The tree
//   is built in DIR (default: a temporary folder, removed afterwards). Each timing is the best of
//   R runs (default 5).
#include "catalogue/CardWalk.h"
#include "catalogue/Catalogue.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

constexpr int kFanOut = 10;         // folders per level, three levels of folders
constexpr qint64 kFileBytes = 200;  // over the walk's size limit (written sparse)

struct Options {
    int files = 100000;
    int runs = 5;
    QString dir;
    bool lookups = true;
};

bool parseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--files") == 0 && hasValue)
            o.files = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && hasValue)
            o.runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--no-lookups") == 0)
            o.lookups = false;
        else if (std::strcmp(argv[i], "--dir") == 0 && hasValue)
            o.dir = QString::fromLocal8Bit(argv[++i]);
        else
            return false;
    }
    return o.files > 0 && o.runs > 0;
}

// The name of file number i: even numbers are recordings (single files, members of sets and
// fixed-width "HAY" names), odd numbers are other files of a card.
QString fileName(int i)
{
    const int day = 1 + (i / 2) % 28;
    const int second = (i / 2) / 28;
    const int hh = (second / 3600) % 24, mm = (second / 60) % 60, ss = second % 60;
    switch (i % 8) {
    case 0:
        return QString::asprintf("H264_202103%02d_%02d%02d%02d_N0_01.264", day, hh, mm, ss);
    case 2:
        return QString::asprintf("H265_202104%02d_%02d%02d%02d_N%d_05.265", day, hh, mm, ss, 1 + i % 4);
    case 4:
        return QString::asprintf("HAY_202105%02d_%02d%02d%02d_N0_012.264", day, hh, mm, ss);
    case 6:
        return QString::asprintf("cam_x_y_z_202106%02d%02d%02d%02d.tac", day, hh, mm, ss);
    case 1:
        return QString::asprintf("thumb_%06d.jpg", i);
    case 3:
        return QString::asprintf("H264_%06d.264", i);  // accepted prefix, wrong length
    case 5:
        return QString::asprintf("index_%06d.dat", i);  // accepted suffix, wrong length
    default:
        return QString::asprintf("log_%06d.txt", i);
    }
}

bool buildTree(const QString& root, int files)
{
    const int leaves = kFanOut * kFanOut * kFanOut;
    for (int i = 0; i < files; ++i) {
        const int leaf = i % leaves;
        const QString folder =
            QString::asprintf("%s/d%d/d%d/d%d", qPrintable(root), leaf / 100, leaf / 10 % 10, leaf % 10);
        if (i < leaves && !QDir().mkpath(folder))
            return false;
        QFile f(folder + QLatin1Char('/') + fileName(i));
        if (!f.open(QIODevice::WriteOnly) || !f.resize(kFileBytes))
            return false;
    }
    return true;
}

int runFind(const QString& root, const QStringList& tests = {QStringLiteral("-type"), QStringLiteral("f")})
{
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start(QStringLiteral("find"), QStringList{root} + tests);
    find.waitForFinished(-1);
    return find.exitCode();
}

// The walk as the search dialog runs it: path reports throttled to one per 50 ms. Freeing the
// catalogue afterwards (which the player does at the next import) is not timed.
double cpuMs(const timeval& t)
{
    return t.tv_sec * 1000.0 + t.tv_usec / 1000.0;
}

// Processor time (user + system) used so far by this process or by its finished children.
double cpuUsed(int who)
{
    rusage r;
    getrusage(who, &r);
    return cpuMs(r.ru_utime) + cpuMs(r.ru_stime);
}

struct Timing {
    double wallMs = 1e300;  // best of the runs
    double cpuMs = 1e300;   // best of the runs
};

Timing timeRuns(int runs, int who, const std::function<void()>& work)
{
    Timing best;
    for (int r = 0; r < runs; ++r) {
        const double cpuBefore = cpuUsed(who);
        QElapsedTimer t;
        t.start();
        work();
        best.wallMs = std::min(best.wallMs, double(t.nsecsElapsed()) / 1e6);
        best.cpuMs = std::min(best.cpuMs, cpuUsed(who) - cpuBefore);
    }
    return best;
}

// The walk as the search dialog runs it: path reports throttled to one per 50 ms. Freeing the
// catalogue afterwards (which the player does at the next import) is not timed.
Timing timeWalk(const QString& root, int runs, int* recordings, int* reports)
{
    Timing best;
    for (int r = 0; r < runs; ++r) {
        SearchCondition condition;
        condition.path = root;
        condition.allTime = true;
        DayList days;
        CardWalk walk(condition, &days);
        *reports = 0;
        walk.setPathListener([reports](const QString&) { ++*reports; });
        const Timing one = timeRuns(1, RUSAGE_SELF, [&walk] { walk.run(); });
        best.wallMs = std::min(best.wallMs, one.wallMs);
        best.cpuMs = std::min(best.cpuMs, one.cpuMs);
        *recordings = 0;
        for (const QDayVideo* d : qAsConst(days))
            *recordings += d->videos.size();
        deleteDays(days);
    }
    return best;
}

// What finding every recording by walking the whole catalogue costs (the first entry with that
// start, days in order), against the hash of starts.
void compareLookups(const QString& root, int runs)
{
    SearchCondition condition;
    condition.path = root;
    condition.allTime = true;
    DayList days;
    CardWalk walk(condition, &days);
    walk.run();
    QList<QDiskVideo*> all;
    for (const QDayVideo* d : qAsConst(days))
        all += d->videos;
    const int probes = std::min(2000, int(all.size()));
    int hits = 0;
    const double linear =
        timeRuns(1, RUSAGE_SELF, [&] {
            for (int p = 0; p < probes; ++p) {
                const QDateTime& start = all.at(p * all.size() / std::max(1, probes))->start;
                for (const QDayVideo* d : qAsConst(days)) {
                    const auto it = std::find_if(d->videos.begin(), d->videos.end(),
                                                 [&](const QDiskVideo* v) { return v->start == start; });
                    if (it != d->videos.end()) {
                        ++hits;
                        break;
                    }
                }
            }
        }).wallMs;
    const double hashed =
        timeRuns(runs, RUSAGE_SELF, [&] {
            for (int p = 0; p < probes; ++p)
                hits += walk.findVideoByStart(all.at(p * all.size() / std::max(1, probes))->start) ? 1 : 0;
        }).wallMs;
    const double perFileLinear = linear / probes;
    std::printf("lookup of a start among %d recordings: linear scan %.4f ms, hash %.6f ms per file\n",
                int(all.size()), perFileLinear, hashed / probes);
    std::printf("  a linear scan for each of the %d recordings would add about %.1f s to the walk\n",
                int(all.size()), perFileLinear * all.size() / 2 / 1000.0);
    deleteDays(days);
    (void)hits;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_walk [--files N] [--runs R] [--dir DIR] [--no-lookups]\n");
        return 2;
    }
    // The per-file diagnostic line is a debug message; like the vexa tool, the benchmark keeps
    // debug output off so that the terminal's speed is not measured.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    std::unique_ptr<QTemporaryDir> temporary;
    QString root = options.dir;
    if (root.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        root = temporary->path();
    }
    root += QStringLiteral("/card");
    QElapsedTimer build;
    build.start();
    if (!QDir(root).exists() && !buildTree(root, options.files)) {
        std::fprintf(stderr, "could not build the tree in %s\n", qPrintable(root));
        return 1;
    }
    std::printf("tree: %d files, 4 levels, in %s (built in %.1f s)\n", options.files, qPrintable(root),
                build.elapsed() / 1000.0);

    runFind(root);  // warms the page cache
    int recordings = 0;
    int reports = 0;
    const Timing find = timeRuns(options.runs, RUSAGE_CHILDREN, [&] { runFind(root); });
    // find that also reads every file's size, as the walk must for the names it accepts.
    const QStringList sized{QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-size"),
                            QStringLiteral("+100c")};
    const Timing findSized = timeRuns(options.runs, RUSAGE_CHILDREN, [&] { runFind(root, sized); });
    const Timing walk = timeWalk(root, options.runs, &recordings, &reports);
    std::printf("best of %d runs              wall ms    cpu ms\n", options.runs);
    std::printf("find -type f               %8.1f  %8.1f\n", find.wallMs, find.cpuMs);
    std::printf("find -type f -size +100c   %8.1f  %8.1f\n", findSized.wallMs, findSized.cpuMs);
    std::printf("card walk                  %8.1f  %8.1f   (%d recordings, %d path reports)\n", walk.wallMs,
                walk.cpuMs, recordings, reports);
    // Every local date-time conversion makes the C library look at /etc/localtime again unless TZ
    // is set; the walk converts each recording's start once. Pinning TZ shows that share.
    Timing pinned;
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", ":/etc/localtime");
        pinned = timeWalk(root, options.runs, &recordings, &reports);
        std::printf("card walk, TZ set          %8.1f  %8.1f\n", pinned.wallMs, pinned.cpuMs);
    }
    // With debug output on, the walk writes a diagnostic line for every file over 100 bytes and
    // so needs every file's size first; the lines themselves are dropped here.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const Timing diagnostics = timeWalk(root, options.runs, &recordings, &reports);
    qInstallMessageHandler(nullptr);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    std::printf("card walk, TZ set, debug   %8.1f  %8.1f\n", diagnostics.wallMs, diagnostics.cpuMs);
    std::printf("ratio walk / find -type f: wall %.2f, cpu %.2f (goal <= 2.00)\n", walk.wallMs / find.wallMs,
                walk.cpuMs / find.cpuMs);
    std::printf("ratio walk / find -size:   wall %.2f, cpu %.2f\n", walk.wallMs / findSized.wallMs,
                walk.cpuMs / findSized.cpuMs);
    if (pinned.wallMs < 1e300)
        std::printf("ratio walk with TZ set / find -type f: wall %.2f, cpu %.2f\n",
                    pinned.wallMs / find.wallMs, pinned.cpuMs / find.cpuMs);
    if (options.lookups)
        compareLookups(root, options.runs);
    return 0;
}
