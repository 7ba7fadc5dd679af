// `vexa export --day YYYY-MM-DD --from hh:mm:ss (--to hh:mm:ss | --until YYYY-MM-DD hh:mm:ss)
// [--channels 1,2] [--format avi|mp4] [--gpx] [--overwrite] [--g726] CARD OUTDIR`: runs the
// player's export without a window. The card is searched as the player's import does, and the
// channels (those asked for, or every channel with a recording in the range) are written into
// OUTDIR, one output per channel, each file named after its first picture's time. The range may
// run past midnight (--to up to 47:59:59, or --until on the next day); a recording of the day
// before that runs into the range is read too.
//
// Prints the files of each channel as it ends, with the moment and reason where its pictures
// ended early. Exit codes: 0 every channel whole; 1 the card cannot be read; 2 bad usage (also an
// empty range); 4 failed (nothing exported, a channel asked for without pictures, a file that
// cannot be created or written: the system's reason is given); 5 incomplete (every file written,
// but a channel ends or breaks before the end of the range); 6 stopped by SIGINT, SIGTERM or
// SIGHUP at the next frame, with every file closed properly and the partial files named.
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
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

namespace {

const char* const kUsage =
    "--day YYYY-MM-DD --from hh:mm:ss (--to hh:mm:ss | --until YYYY-MM-DD hh:mm:ss) [--channels 1,2] "
    "[--format avi|mp4] [--gpx] [--overwrite] [--g726] CARD OUTDIR";
constexpr int kMaxChannelNumber = 16;
constexpr int kSecondsPerDay = 86400;
// --to may name a time of the next day: up to 47:59:59.
constexpr int kMaxToHours = 47;

std::atomic<bool> g_stop{false};

void onStopSignal(int)
{
    g_stop.store(true);
}

// SIGINT, SIGTERM and SIGHUP stop the export at the next frame; SIGHUP and SIGINT stay ignored
// when they were ignored at start (nohup, a job a shell started in the background), as the
// player keeps them. A file size limit reached makes a write fail with EFBIG, which the
// export reports, instead of ending the process. Everything is put back at the end.
class StopSignals {
public:
    StopSignals()
    {
        for (int i = 0; i < kCount; ++i) {
            struct sigaction action { };
            sigemptyset(&action.sa_mask);
            action.sa_handler = kSignals[i] == SIGXFSZ ? SIG_IGN : onStopSignal;
            sigaction(kSignals[i], nullptr, &previous_[i]);
            if ((kSignals[i] == SIGHUP || kSignals[i] == SIGINT) && previous_[i].sa_handler == SIG_IGN)
                continue;
            sigaction(kSignals[i], &action, nullptr);
        }
    }
    ~StopSignals()
    {
        for (int i = 0; i < kCount; ++i)
            sigaction(kSignals[i], &previous_[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static constexpr int kCount = 4;
    static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
    struct sigaction previous_[kCount] { };
};

struct ExportOptions {
    QDate day;
    int from = -1;  // seconds after the day's midnight
    int to = -1;    // the same; beyond 86,400 on the next day
    bool toGiven = false;
    bool untilGiven = false;
    QVector<int> rows;  // channel numbers - 1
    ExportFormat format = ExportFormat::Avi;
    bool g726 = false;
    bool overwrite = false;
    bool gpx = false;
    QString card;
    QString outDir;
};

// `vexa export --help`: what the options mean and what each exit code says.
const char* const kHelpText =
    "Exports the channels of a day of the card over a time range, one output per channel, each\n"
    "file named after its first picture's time.\n"
    "\n"
    "  --day YYYY-MM-DD       the day the times count from\n"
    "  --from hh:mm:ss        the start of the range\n"
    "  --to hh:mm:ss          the end (up to 47:59:59: past 24:00:00 on the next day)\n"
    "  --until YYYY-MM-DD hh:mm:ss  the end as a date and a time, in place of --to\n"
    "  --channels 1,2         the channels to export (default: those with a recording in the range)\n"
    "  --format avi|mp4       the container (default avi; MP4 is fragmented)\n"
    "  --gpx                  also write the range's GPS track as GPX\n"
    "  --overwrite            replace files of the same names (a link is never written through)\n"
    "  --g726                 decode the voice as the player's G.726 mode does\n"
    "  --                     ends the options\n"
    "\n"
    "Exit codes: 0 every channel whole; 1 the card cannot be read; 2 bad usage (also an empty\n"
    "range or a channel that does not exist); 4 failed (nothing exported, a channel asked for\n"
    "without pictures, a file that cannot be created or written); 5 incomplete (a channel ends or\n"
    "breaks before the end of the range); 6 stopped by SIGINT, SIGTERM or SIGHUP (the partial files\n"
    "are named).\n";

// Whether --help (or -h) is among the options.
bool asksForHelp(int argc, char** argv)
{
    const int end = endOfOptions(argc, argv);
    for (int i = 1; i < end; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

int usage(const char* why = nullptr)
{
    if (why)
        std::fprintf(stderr, "vexa export: %s\n", why);
    std::fprintf(stderr, "usage: vexa export %s\n", kUsage);
    return ExitUsage;
}

// "h:mm:ss" or "hh:mm:ss" with hours up to maxHours; -1 when it is none.
int parseClock(const QString& text, int maxHours)
{
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = clock.match(text);
    if (!m.hasMatch())
        return -1;
    const int h = m.captured(1).toInt();
    const int mi = m.captured(2).toInt();
    const int s = m.captured(3).toInt();
    if (h > maxHours || mi > 59 || s > 59)
        return -1;
    return secondOfDay(h, mi, s);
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

// "YYYY-MM-DD hh:mm:ss" (or with a T): the moment, taken against the day once that is known.
struct Until {
    QDate date;
    int second = -1;
};

bool parseUntil(const QString& text, Until& until)
{
    const QStringList parts =
        QString(text).replace(QLatin1Char('T'), QLatin1Char(' ')).split(QLatin1Char(' '));
    if (parts.size() != 2)
        return false;
    until.date = QDate::fromString(parts.at(0), QStringLiteral("yyyy-MM-dd"));
    until.second = parseClock(parts.at(1), 23);
    return until.date.isValid() && until.second >= 0;
}

// Applies an option that takes a value; false on an unknown option or a bad value.
bool applyOption(const char* name, const QString& text, ExportOptions& o, Until& until)
{
    if (std::strcmp(name, "--day") == 0) {
        o.day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return o.day.isValid();
    }
    if (std::strcmp(name, "--from") == 0)
        return (o.from = parseClock(text, 23)) >= 0;
    if (std::strcmp(name, "--to") == 0) {
        o.toGiven = true;
        return (o.to = parseClock(text, kMaxToHours)) >= 0;
    }
    if (std::strcmp(name, "--until") == 0) {
        o.untilGiven = true;
        return parseUntil(text, until);
    }
    if (std::strcmp(name, "--channels") == 0)
        return parseChannels(text.toLatin1().constData(), o.rows);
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

bool applyFlag(const char* arg, ExportOptions& o)
{
    if (std::strcmp(arg, "--g726") == 0)
        o.g726 = true;
    else if (std::strcmp(arg, "--overwrite") == 0)
        o.overwrite = true;
    else if (std::strcmp(arg, "--gpx") == 0)
        o.gpx = true;
    else
        return false;
    return true;
}

// The value of an option at argv[*i + 1]; --until takes its time as a word of its own too.
QString optionValue(int argc, char** argv, int* i)
{
    QString value = QString::fromLocal8Bit(argv[++*i]);
    if (std::strcmp(argv[*i - 1], "--until") == 0 && !value.contains(QLatin1Char(' ')) &&
        !value.contains(QLatin1Char('T')) && *i + 1 < argc && std::strchr(argv[*i + 1], ':'))
        value += QLatin1Char(' ') + QString::fromLocal8Bit(argv[++*i]);
    return value;
}

bool parseOptions(int argc, char** argv, ExportOptions& o, QString* why)
{
    QStringList places;
    Until until;
    const int end = endOfOptions(argc, argv);
    for (int i = 1; i < end; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' || arg[1] != '-') {
            places << QString::fromLocal8Bit(arg);
        } else if (!applyFlag(arg, o)) {
            if (i + 1 >= end || !applyOption(arg, optionValue(end, argv, &i), o, until)) {
                *why = QStringLiteral("bad option or value: %1").arg(QString::fromLocal8Bit(arg));
                return false;
            }
        }
    }
    for (int i = end + 1; i < argc; ++i)
        places << QString::fromLocal8Bit(argv[i]);
    if (places.size() != 2 || !o.day.isValid() || o.from < 0 || o.toGiven == o.untilGiven) {
        *why = QStringLiteral("give --day, --from, one of --to and --until, the card and the output folder");
        return false;
    }
    if (o.untilGiven) {
        const qint64 days = o.day.daysTo(until.date);
        if (days < 0 || days > 1) {
            *why = QStringLiteral("--until must lie on the day or the next");
            return false;
        }
        o.to = int(days) * kSecondsPerDay + until.second;
    }
    o.card = places.at(0);
    o.outDir = places.at(1);
    return true;
}

// For the tests of the stop signals: VEXA_EXPORT_HOLD_AT=P holds the export once the first
// channel has come P percent of the way, until a stop signal arrives (a line on stderr says so),
// so that the signal meets an export under way, however fast or busy the machine.
int holdPercent()
{
    bool ok = false;
    const int percent = qEnvironmentVariableIntValue("VEXA_EXPORT_HOLD_AT", &ok);
    return ok ? percent : -1;
}

void holdUntilStopped()
{
    std::fprintf(stderr, "vexa export: holding until a stop signal\n");
    std::fflush(stderr);
    while (!g_stop.load())
        usleep(10000);
}

// Prints what the export does: a line per channel as it advances (rewritten in place on a
// terminal), and each channel's files as it ends.
class PrintingListener : public ExportListener {
public:
    PrintingListener(bool terminal, const QDate& day) : terminal_(terminal), day_(day), holdAt_(holdPercent())
    { }

    void fileNamed(int row, const QString& path) override
    {
        files_[row] << path;
        created << path;
    }
    void stepDone(int row, int percent) override
    {
        if (terminal_)
            std::fprintf(stderr, "\rchannel %d: %3d%%", row + 1, percent);
        if (holdAt_ >= 0 && percent >= holdAt_) {
            holdAt_ = -1;
            holdUntilStopped();
        }
    }
    void fileDone(int row) override
    {
        endLine();
        std::printf("channel %d: 100%% %s\n", row + 1, qPrintable(filesOf(row)));
        std::fflush(stdout);
        ++written;
    }
    void fileIncomplete(int row, int reached, const QString& why) override
    {
        endLine();
        std::printf("channel %d: incomplete, up to %s: %s\n", row + 1,
                    qPrintable(rangeMomentText(day_, reached)), qPrintable(filesOf(row)));
        std::fflush(stdout);
        std::fprintf(stderr, "channel %d: incomplete: %s\n", row + 1, qPrintable(why));
        ++incomplete;
    }
    void fileFailed(int row, const QString& why) override
    {
        endLine();
        std::fprintf(stderr, "channel %d: failed: %s\n", row + 1, qPrintable(why));
        ++failures;
    }
    void channelSkipped(int row, const QString& why) override
    {
        endLine();
        std::fprintf(stderr, "channel %d: %s\n", row + 1, qPrintable(why));
    }
    void notice(int row, const QString& text) override
    {
        endLine();
        if (row >= 0)
            std::fprintf(stderr, "channel %d: %s\n", row + 1, qPrintable(text));
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void trackWritten(const QString& path, int points, const QString& error) override
    {
        endLine();
        if (!path.isEmpty()) {
            std::printf("track: %d fixes %s\n", points, qPrintable(path));
            created << path;
        } else if (error.isEmpty()) {
            std::fprintf(stderr, "track: no GPS fix in the range, no track written\n");
        } else {
            std::fprintf(stderr, "track: failed: %s\n", qPrintable(error));
            ++failures;
        }
    }
    void allDone() override { }

    int failures = 0;
    int written = 0;
    int incomplete = 0;
    QStringList created;  // every file created, in order

private:
    QString filesOf(int row) const
    {
        const auto it = files_.find(row);
        return it == files_.end() ? QString() : it->second.join(QStringLiteral(", "));
    }
    void endLine()
    {
        if (terminal_)
            std::fputc('\n', stderr);
    }

    bool terminal_;
    QDate day_;
    int holdAt_;  // -1: no hold
    std::map<int, QStringList> files_;
};

// The recordings of the card on the day, the day before (which may run into it) and, for a
// range past midnight, the next day, as the player's import finds them.
QList<QDiskVideo*> findRecordings(const ExportOptions& o, DayList& days)
{
    SearchCondition condition;
    condition.path = QDir::cleanPath(QFileInfo(o.card).absoluteFilePath());
    condition.allTime = true;
    CardWalk walk(condition, &days);
    walk.run();
    QList<QDiskVideo*> recordings;
    const QDate last = o.day.addDays(o.to > kSecondsPerDay ? 1 : 0);
    for (QDayVideo* day : qAsConst(days)) {
        if (day->date >= o.day.addDays(-1) && day->date <= last)
            recordings += day->videos;
    }
    return recordings;
}

// A channel asked for that no recording of the day or the range has.
bool checkChannels(const ExportOptions& o, int channels)
{
    for (int row : o.rows) {
        if (row >= channels) {
            std::fprintf(stderr, "vexa export: channel %d does not exist on %s (%d channels)\n", row + 1,
                         qPrintable(o.day.toString(QStringLiteral("yyyy-MM-dd"))), channels);
            return false;
        }
    }
    return true;
}

int checkRange(const ExportOptions& o)
{
    if (o.to < o.from) {
        std::fprintf(stderr, "vexa export: the range ends (%s) before it starts (%s)\n",
                     qPrintable(rangeMomentText(o.day, o.to)), qPrintable(rangeMomentText(o.day, o.from)));
        return ExitUsage;
    }
    if (o.to == o.from) {
        std::fprintf(stderr, "vexa export: the range is empty: it starts and ends at %s\n",
                     qPrintable(rangeMomentText(o.day, o.from)));
        return ExitUsage;
    }
    return ExitOk;
}

int checkPlaces(const ExportOptions& o)
{
    if (!QFileInfo(o.card).isDir()) {
        std::fprintf(stderr, "vexa export: not a folder: %s\n", qPrintable(o.card));
        return ExitBadFile;
    }
    const QFileInfo out(o.outDir);
    if (!out.isDir() || !out.isWritable()) {
        std::fprintf(stderr, "vexa export: the output folder cannot be written: %s\n", qPrintable(o.outDir));
        return ExitFailed;
    }
    return ExitOk;
}

int outcome(const PrintingListener& listener)
{
    if (g_stop.load()) {
        if (listener.created.isEmpty())
            std::fprintf(stderr, "vexa export: stopped before any file was written\n");
        else
            std::fprintf(stderr, "vexa export: stopped; partial files: %s\n",
                         qPrintable(listener.created.join(QStringLiteral(", "))));
        return ExitStopped;
    }
    const int total = listener.failures + listener.written + listener.incomplete;
    if (listener.written + listener.incomplete == 0) {
        std::fprintf(stderr, "vexa export: nothing was exported\n");
        return ExitFailed;
    }
    if (listener.failures > 0) {
        std::fprintf(stderr, "vexa export: %d of %d channels failed\n", listener.failures, total);
        return ExitFailed;
    }
    if (listener.incomplete > 0) {
        std::fprintf(stderr, "vexa export: %d of %d channels incomplete\n", listener.incomplete, total);
        return ExitIncomplete;
    }
    return ExitOk;
}

int runExport(int argc, char** argv)
{
    if (asksForHelp(argc, argv)) {
        std::printf("usage: vexa export %s\n\n%s", kUsage, kHelpText);
        return ExitOk;
    }
    ExportOptions o;
    QString why;
    if (!parseOptions(argc, argv, o, &why))
        return usage(qPrintable(why));
    if (const int refused = checkRange(o))
        return refused;
    if (const int refused = checkPlaces(o))
        return refused;
    readerjson::quietReaderLog();
    av_log_set_level(AV_LOG_ERROR);
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");

    DayList days;
    const QList<QDiskVideo*> recordings = findRecordings(o, days);
    ExportSettings settings;
    settings.day = o.day;
    settings.startSecond = o.from;
    settings.stopSecond = o.to;
    settings.folder = QDir::toNativeSeparators(QFileInfo(o.outDir).absoluteFilePath());
    settings.format = o.format;
    settings.g726Mode = o.g726;
    settings.rows = o.rows;
    settings.replace = o.overwrite;
    settings.gpx = o.gpx;
    PrintingListener listener(isatty(STDERR_FILENO) != 0, o.day);
    int refused = ExitOk;
    {
        const StopSignals stopSignals;
        ExportJob job(recordings, settings, g_stop, &listener);
        // The recordings' information is read through the readers the export reads with.
        job.prepare();
        if (!job.hasRecordings()) {
            std::fprintf(stderr, "vexa export: no recordings on %s in %s\n",
                         qPrintable(o.day.toString(QStringLiteral("yyyy-MM-dd"))), qPrintable(o.card));
            refused = ExitFailed;
        } else if (!checkChannels(o, job.channelCount())) {
            refused = ExitUsage;
        } else {
            job.run();
        }
    }
    deleteDays(days);
    if (refused != ExitOk)
        return refused;
    return outcome(listener);
}

const VexaCommandRegistration kRegistration({
    "export",
    kUsage,
    "exports the channels of a day of the card over a time range to AVI or MP4 files (exit codes: "
    "4 failed, 5 incomplete, 6 stopped)",
    runExport,
});

}  // namespace
