// `vexa scan [--date YYYY-MM-DD [--from hh:mm:ss] [--to hh:mm:ss]] [--info] DIR`: runs the
// player's storage search over DIR (all time unless a day is given) and prints the catalogue it
// finds as one JSON object: the days in the order the player shows them, each with its
// recordings by start. With --info it also reads every recording's information as the player's
// background pass does.
#include "Command.h"
#include "CommandLine.h"
#include "ReaderJson.h"

#include "catalogue/CardWalk.h"
#include "catalogue/Catalogue.h"
#include "catalogue/FileInfoPass.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage = "[--date YYYY-MM-DD [--from hh:mm:ss] [--to hh:mm:ss]] [--info] DIR";

struct ScanOptions {
    SearchCondition condition;
    bool info = false;
    bool timeGiven = false;
};

int usage()
{
    std::fprintf(stderr, "usage: vexa scan %s\n", kUsage);
    return ExitUsage;
}

bool parseTime(const char* text, QTime& time)
{
    time = QTime::fromString(QString::fromLatin1(text), QStringLiteral("hh:mm:ss"));
    return time.isValid();
}

// Fills options from the arguments; false on anything it does not understand.
bool parseOptions(int argc, char** argv, ScanOptions& options)
{
    SearchCondition& c = options.condition;
    c.allTime = true;
    c.startTime = QTime(0, 0, 0);
    c.stopTime = QTime(23, 59, 59);
    const int end = endOfOptions(argc, argv);
    for (int i = 1; i < end; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < end;
        if (std::strcmp(arg, "--date") == 0 && hasValue) {
            c.date = QDate::fromString(QString::fromLatin1(argv[++i]), QStringLiteral("yyyy-MM-dd"));
            if (!c.date.isValid())
                return false;
            c.allTime = false;
        } else if (std::strcmp(arg, "--from") == 0 && hasValue) {
            if (!parseTime(argv[++i], c.startTime))
                return false;
            options.timeGiven = true;
        } else if (std::strcmp(arg, "--to") == 0 && hasValue) {
            if (!parseTime(argv[++i], c.stopTime))
                return false;
            options.timeGiven = true;
        } else if (std::strcmp(arg, "--info") == 0) {
            options.info = true;
        } else if (arg[0] == '-' || !c.path.isEmpty()) {
            return false;
        } else {
            c.path = QString::fromLocal8Bit(arg);
        }
    }
    // After "--" the one operand left is the folder.
    if (end + 1 < argc) {
        if (!c.path.isEmpty() || end + 2 < argc)
            return false;
        c.path = QString::fromLocal8Bit(argv[end + 1]);
    }
    // A time window only means something within a chosen day.
    return !c.path.isEmpty() && !(options.timeGiven && c.allTime);
}

QJsonValue startValue(const QDiskVideo& video)
{
    if (!video.start.isValid())
        return QJsonValue(QJsonValue::Null);
    return video.start.toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss"));
}

QJsonObject describeRecording(const QDiskVideo& video, bool withInfo)
{
    QJsonObject o;
    o.insert(QStringLiteral("start"), startValue(video));
    o.insert(QStringLiteral("multiFile"), video.multiFile);
    o.insert(QStringLiteral("alarmCapable"), video.alarmCapable);
    o.insert(QStringLiteral("alarmCode"), video.alarmCode);
    // The single file, or the members of a set in their kept order, as a user reads them.
    QJsonArray files;
    for (const QString& path : video.files())
        files.append(readableFileName(path));
    o.insert(QStringLiteral("files"), files);
    if (withInfo) {
        o.insert(QStringLiteral("duration"), video.durationSeconds);
        // The count the player's list shows: the set's size, or the file's channels.
        o.insert(QStringLiteral("channels"), video.channelCount());
        o.insert(QStringLiteral("alarms"), video.alarms.size());
        o.insert(QStringLiteral("isAlarm"), video.isAlarm());
        o.insert(QStringLiteral("fixFile"), isFixFile(&video));
    }
    return o;
}

QJsonObject describeDay(QDayVideo& day, bool withInfo)
{
    day.sortByStart();
    QJsonArray recordings;
    for (QDiskVideo* video : qAsConst(day.videos)) {
        if (withInfo && needsFileInfo(video))
            readFileInfo(video);
        recordings.append(describeRecording(*video, withInfo));
    }
    QJsonObject o;
    o.insert(QStringLiteral("date"),
             day.date.isValid() ? QJsonValue(day.dateText()) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("recordings"), recordings);
    return o;
}

int runScan(int argc, char** argv)
{
    ScanOptions options;
    if (!parseOptions(argc, argv, options))
        return usage();
    const QFileInfo folder(options.condition.path);
    if (!folder.isDir()) {
        std::fprintf(stderr, "vexa scan: not a folder: %s\n",
                     readableFileName(options.condition.path).toUtf8().constData());
        return ExitBadFile;
    }
    options.condition.path = QDir::cleanPath(folder.absoluteFilePath());
    readerjson::quietReaderLog();
    // Without TZ the C library looks at /etc/localtime again for every local time conversion,
    // one per recording found; the zone cannot change during one scan.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");

    DayList days;
    CardWalk walk(options.condition, &days);
    if (!walk.run())
        std::fprintf(stderr, "vexa scan: the folder vanished during the search; listing what was found\n");
    for (const QString& skipped : walk.skippedFolders())
        std::fprintf(stderr, "vexa scan: skipped a folder that could not be read: %s\n",
                     readableFileName(skipped).toUtf8().constData());
    sortDays(days);
    QJsonArray dayArray;
    for (QDayVideo* day : qAsConst(days))
        dayArray.append(describeDay(*day, options.info));
    deleteDays(days);

    QJsonObject root;
    root.insert(QStringLiteral("days"), dayArray);
    std::fputs(QJsonDocument(root).toJson(QJsonDocument::Indented).constData(), stdout);
    return ExitOk;
}

const VexaCommandRegistration kRegistration({
    "scan",
    kUsage,
    "runs the player's storage search over DIR and prints the days and recordings found, as JSON",
    runScan,
});

}  // namespace
