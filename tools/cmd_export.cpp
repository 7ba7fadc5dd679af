// `vexa export --day YYYY-MM-DD --from hh:mm:ss --to hh:mm:ss [--channels 1,2] [--format avi|mp4]
// [--g726] CARD OUTDIR`: runs the player's export without a window. The card is searched for the
// day as the player's import does, and the chosen channels (all without --channels) are written
// into OUTDIR, one file per channel, over the time range. Prints one progress line per channel
// and the files written; exits non-zero with a reason for a day without recordings, a range that
// ends before it starts, an output folder that cannot be written, or a channel that failed (also
// one with no picture in the range that could be read: it leaves no file).
// Ctrl-C stops at the next frame with every file closed properly.
#include "Command.h"
#include "CommandLine.h"
#include "ReaderJson.h"

#include "catalogue/CardWalk.h"
#include "catalogue/Catalogue.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "export/ExportJob.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

namespace {

const char* const kUsage =
    "--day YYYY-MM-DD --from hh:mm:ss --to hh:mm:ss [--channels 1,2] [--format avi|mp4] [--g726] "
    "CARD OUTDIR";
constexpr int kMaxChannelNumber = 16;

std::atomic<bool> g_stop{false};

void onInterrupt(int)
{
    g_stop.store(true);
}

struct ExportOptions {
    QDate day;
    QTime from;
    QTime to;
    QVector<int> rows;  // channel numbers - 1
    ExportFormat format = ExportFormat::Avi;
    bool g726 = false;
    QString card;
    QString outDir;
};

int usage()
{
    std::fprintf(stderr, "usage: vexa export %s\n", kUsage);
    return ExitUsage;
}

bool parseChannels(const char* text, QVector<int>& rows)
{
    for (const QString& part : QString::fromLatin1(text).split(QLatin1Char(','))) {
        bool ok = false;
        const int channel = part.trimmed().toInt(&ok);
        if (!ok || channel < 1 || channel > kMaxChannelNumber)
            return false;
        if (!rows.contains(channel - 1))
            rows.append(channel - 1);
    }
    return !rows.isEmpty();
}

// Applies an option that takes a value; false on an unknown option or a bad value.
bool applyOption(const char* name, const char* value, ExportOptions& o)
{
    const QString text = QString::fromLatin1(value);
    if (std::strcmp(name, "--day") == 0) {
        o.day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return o.day.isValid();
    }
    if (std::strcmp(name, "--from") == 0) {
        o.from = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
        return o.from.isValid();
    }
    if (std::strcmp(name, "--to") == 0) {
        o.to = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
        return o.to.isValid();
    }
    if (std::strcmp(name, "--channels") == 0)
        return parseChannels(value, o.rows);
    if (std::strcmp(name, "--format") == 0) {
        if (text.compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0)
            o.format = ExportFormat::Avi;
        else if (text.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0)
            o.format = ExportFormat::Mp4;
        else
            return false;
        return true;
    }
    return false;
}

bool parseOptions(int argc, char** argv, ExportOptions& o)
{
    QStringList places;
    const int end = endOfOptions(argc, argv);
    for (int i = 1; i < end; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--g726") == 0) {
            o.g726 = true;
        } else if (arg[0] == '-' && arg[1] == '-') {
            if (i + 1 >= end || !applyOption(arg, argv[i + 1], o))
                return false;
            ++i;
        } else {
            places << QString::fromLocal8Bit(arg);
        }
    }
    for (int i = end + 1; i < argc; ++i)
        places << QString::fromLocal8Bit(argv[i]);
    if (places.size() != 2 || !o.day.isValid() || !o.from.isValid() || !o.to.isValid())
        return false;
    o.card = places.at(0);
    o.outDir = places.at(1);
    return true;
}

// Prints what the export does: a line per channel as it advances (rewritten in place on a
// terminal), and the files written.
class PrintingListener : public ExportListener {
public:
    explicit PrintingListener(bool terminal) : terminal(terminal) { }

    void fileNamed(int row, const QString& path) override { files[row] << path; }
    void stepDone(int row, int percent) override
    {
        if (terminal)
            std::fprintf(stderr, "\rchannel %d: %3d%%", row + 1, percent);
    }
    void fileDone(int row) override
    {
        endLine();
        std::printf("channel %d: 100%% %s\n", row + 1, qPrintable(files[row].join(QStringLiteral(", "))));
        std::fflush(stdout);
        ++written;
    }
    void fileFailed(int row, const QString& why) override
    {
        endLine();
        std::fprintf(stderr, "channel %d: failed: %s\n", row + 1, qPrintable(why));
        ++failures;
    }
    void notice(int row, const QString& text) override
    {
        endLine();
        if (row >= 0)
            std::fprintf(stderr, "channel %d: %s\n", row + 1, qPrintable(text));
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void allDone() override { }

    int failures = 0;
    int written = 0;

private:
    void endLine()
    {
        if (terminal)
            std::fputc('\n', stderr);
    }

    bool terminal;
    std::map<int, QStringList> files;
};

// The day of the card as the player's import of that day finds it; null when it has none.
QDayVideo* findDay(const ExportOptions& o, DayList& days)
{
    SearchCondition condition;
    condition.path = QDir::cleanPath(QFileInfo(o.card).absoluteFilePath());
    condition.allTime = false;
    condition.date = o.day;
    condition.startTime = QTime(0, 0, 0);
    condition.stopTime = QTime(23, 59, 59);
    CardWalk walk(condition, &days);
    walk.run();
    for (QDayVideo* day : qAsConst(days)) {
        if (day->date == o.day && !day->videos.isEmpty())
            return day;
    }
    return nullptr;
}

int runExport(int argc, char** argv)
{
    ExportOptions o;
    if (!parseOptions(argc, argv, o))
        return usage();
    if (o.to < o.from) {
        std::fprintf(stderr, "vexa export: the range ends (%s) before it starts (%s)\n",
                     qPrintable(o.to.toString(QStringLiteral("hh:mm:ss"))),
                     qPrintable(o.from.toString(QStringLiteral("hh:mm:ss"))));
        return ExitUsage;
    }
    if (!QFileInfo(o.card).isDir()) {
        std::fprintf(stderr, "vexa export: not a folder: %s\n", qPrintable(o.card));
        return ExitBadFile;
    }
    const QFileInfo out(o.outDir);
    if (!out.isDir() || !out.isWritable()) {
        std::fprintf(stderr, "vexa export: the output folder cannot be written: %s\n", qPrintable(o.outDir));
        return ExitBadFile;
    }
    readerjson::quietReaderLog();
    av_log_set_level(AV_LOG_ERROR);
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");

    DayList days;
    QDayVideo* day = findDay(o, days);
    if (!day) {
        std::fprintf(stderr, "vexa export: no recordings on %s in %s\n",
                     qPrintable(o.day.toString(QStringLiteral("yyyy-MM-dd"))), qPrintable(o.card));
        deleteDays(days);
        return ExitBadFile;
    }
    // The information comes through the readers that the export reads with: each file is
    // opened once.
    for (QDiskVideo* video : qAsConst(day->videos))
        video->openReaders();
    completeDayInformation(day);
    const int channels = day->maxChannelCount();
    for (int row : qAsConst(o.rows)) {
        if (row >= channels) {
            std::fprintf(stderr, "vexa export: channel %d does not exist on %s (%d channels)\n", row + 1,
                         qPrintable(day->dateText()), channels);
            deleteDays(days);
            return ExitUsage;
        }
    }

    ExportSettings settings;
    settings.startSecond = secondOfDay(o.from.hour(), o.from.minute(), o.from.second());
    settings.stopSecond = secondOfDay(o.to.hour(), o.to.minute(), o.to.second());
    settings.folder = QDir::toNativeSeparators(out.absoluteFilePath());
    settings.format = o.format;
    settings.g726Mode = o.g726;
    settings.rows = o.rows;
    PrintingListener listener(isatty(STDERR_FILENO) != 0);
    std::signal(SIGINT, onInterrupt);
    ExportJob job(day, channels, settings, g_stop, &listener);
    job.run();
    std::signal(SIGINT, SIG_DFL);
    deleteDays(days);
    if (g_stop.load()) {
        std::fprintf(stderr, "vexa export: stopped\n");
        return ExitBadFile;
    }
    // A channel that failed (nothing it could write, or a file that cannot be written) fails the
    // export: exit 0 means every chosen channel's file is there.
    if (listener.written == 0 && listener.failures > 0) {
        std::fprintf(stderr, "vexa export: nothing was exported\n");
        return ExitBadFile;
    }
    if (listener.failures > 0) {
        std::fprintf(stderr, "vexa export: %d of %d channels failed\n", listener.failures,
                     listener.failures + listener.written);
        return ExitBadFile;
    }
    return ExitOk;
}

const VexaCommandRegistration registration({
    "export",
    kUsage,
    "exports the channels of a day of the card over a time range to AVI or MP4 files",
    runExport,
});

}  // namespace
