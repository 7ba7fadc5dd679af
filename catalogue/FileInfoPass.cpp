// The file-information pass on one recording: file info, alarm records, and the index repair.
#include "catalogue/FileInfoPass.h"

#include "catalogue/QDiskVideo.h"
#include "reader/QFileReader.h"
#include "reader/RecordingRepair.h"

#include <QDir>
#include <QStringList>

#include <climits>
#include <memory>

// Reads a recording's length, channel count and alarms through a channel-0 reader into a
// FileInformation value, and writes that value into the recording as a separate step. The split
// lets file work run without touching a QDiskVideo; readFileInfo joins both halves. Repair works
// on paths alone, and repairNoteFor has to run after applyFileInformation, because it tests and
// quotes the recording's current durationSeconds.
bool isFixFile(const QDiskVideo* video)
{
    return video->durationSeconds < kMinPlausibleSeconds || video->durationSeconds > kMaxPlausibleSeconds;
}

bool needsFileInfo(const QDiskVideo* video)
{
    // Narrower than isFixFile: a length of 1 counts as damaged but is already known, so it is not
    // read again, while 0 and 5001 satisfy both tests.
    return video->durationSeconds == 0 || video->durationSeconds > kMaxPlausibleSeconds;
}

namespace {

// Header fields are unsigned 32-bit; counts beyond an int are clamped rather than turned negative.
int clampedCount(uint32_t value)
{
    // A stored 3000000000 becomes 2147483647, still above kMaxPlausibleSeconds, so such a
    // recording keeps counting as damaged.
    return value > uint32_t(INT_MAX) ? INT_MAX : int(value);
}

QVector<AlarmRecord> alarmsOf(const QFileReader& reader)
{
    QVector<AlarmRecord> alarms;
    // The table is walked only once the reader vouches for it; otherwise the recording simply has
    // no alarms.
    if (!reader.alarmTableValid())
        return alarms;
    const uint8_t* table = reader.alarmTable();
    const size_t count = alarmRecordsInUse(table);
    alarms.reserve(int(count));
    for (size_t i = 0; i < count; ++i)
        alarms.append(alarmRecordAt(table, i));
    return alarms;
}

// What a channel-0 reader of the file reports, as the pass reads it.
FileInformation informationFrom(std::unique_ptr<QFileReader> reader, const QString& refusal)
{
    FileInformation information;
    information.refusal = refusal;
    if (!reader)
        return information;
    FileInfoRecord record{};
    reader->getFileInfo(&record);
    information.read = true;
    information.durationSeconds = clampedCount(record.duration);
    information.channels = clampedCount(record.presentChannels);
    information.alarms = alarmsOf(*reader);
    return information;
}

}  // namespace

FileInformation readFileInformation(const QString& firstFile)
{
    QString refusal;
    std::unique_ptr<QFileReader> reader(createFileReader(firstFile, 0, false, &refusal));
    return informationFrom(std::move(reader), refusal);
}

FileInformation readFileInformation(const QFileReader& openReader)
{
    QString refusal;
    std::unique_ptr<QFileReader> reader(
        createFileReader(openReader.file(), 0, &refusal, openReader.demuxer()));
    return informationFrom(std::move(reader), refusal);
}

void applyFileInformation(QDiskVideo* video, const FileInformation& information)
{
    if (!information.read) {
        // A default FileInformation, as the information worker posts when it skips the read, has
        // no refusal, so an earlier reason stays.
        if (!information.refusal.isEmpty())
            video->unreadableReason = information.refusal;
        return;
    }
    video->unreadableReason.clear();
    video->durationSeconds = information.durationSeconds;
    video->channels = information.channels;
    video->alarms = information.alarms;
    // Needs the duration set just above: a start of 10:00:00 and 90 seconds give 10:01:30. An
    // invalid start leaves the end invalid.
    video->end = video->start.addSecs(video->durationSeconds);
}

bool readFileInfo(QDiskVideo* video)
{
    const QFileReader* open = video->readersCurrent() ? video->reader(0) : nullptr;
    // A reader that is closed or open on another path would describe the wrong file, so the first
    // file is then opened by its path.
    const FileInformation information = open && open->isOpen() && open->path() == video->firstFile()
        ? readFileInformation(*open)
        : readFileInformation(video->firstFile());
    applyFileInformation(video, information);
    return information.read;
}

int alarmListRows(const QDiskVideo* video)
{
    if (!video->isAlarm())
        return 0;
    // These get their one row even with an empty alarm list; any other alarm recording with no
    // records gets no row.
    if (!video->alarmCapable || (video->multiFile && video->alarmCode.startsWith(QLatin1Char('0'))))
        return 1;
    return video->alarms.size();
}

RepairReport repairFiles(const QStringList& files)
{
    RepairReport report;
    for (const QString& path : files) {
        const RecordingRepair repair = repairRecording(path);
        const QString file = QDir::toNativeSeparators(path);
        if (repair.outcome == RecordingRepair::Outcome::Repaired) {
            ++report.repaired;
        } else if (repair.outcome == RecordingRepair::Outcome::NothingToRepair) {
            report.unchanged << QStringLiteral("nothing to repair: %1: %2").arg(file, repair.reason);
        } else {
            // A file the repair cannot open is told as such, whatever a reader says of it.
            const QString why = repair.writeRefusal.isEmpty() ? repair.reason : repair.writeRefusal;
            report.failure = file + QStringLiteral(": ") + why;
            // Files repaired earlier stay rebuilt and counted: if the second of three fails,
            // repaired is 1 and the third is untouched.
            break;
        }
    }
    return report;
}

QString repairNoteFor(const QDiskVideo* video, const RepairReport& report)
{
    if (!isFixFile(video))
        return QString();
    QStringList lines = report.unchanged;
    if (!report.failure.isEmpty())
        lines << QStringLiteral("cannot repair: %1").arg(report.failure);
    // Reached only while the length is still implausible, for example when the rebuilt index gives
    // 1 second.
    if (report.repaired > 0)
        lines << QStringLiteral("the index was rebuilt; the recording is %1 seconds long")
                     .arg(video->durationSeconds);
    return lines.join(QLatin1Char('\n'));
}
