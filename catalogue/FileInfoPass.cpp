// The file-information pass on one recording: file info, alarm records, and the index repair.
#include "catalogue/FileInfoPass.h"

#include "catalogue/QDiskVideo.h"
#include "reader/QFileReader.h"

#include <QDir>
#include <QStringList>

#include <climits>
#include <memory>

bool isFixFile(const QDiskVideo* video)
{
    return video->durationSeconds < kMinPlausibleSeconds || video->durationSeconds > kMaxPlausibleSeconds;
}

bool needsFileInfo(const QDiskVideo* video)
{
    return video->durationSeconds == 0 || video->durationSeconds > kMaxPlausibleSeconds;
}

namespace {

// Header fields are unsigned 32-bit; counts beyond an int are clamped rather than turned negative.
int clampedCount(uint32_t value)
{
    return value > uint32_t(INT_MAX) ? INT_MAX : int(value);
}

QVector<AlarmRecord> alarmsOf(const QFileReader& reader)
{
    QVector<AlarmRecord> alarms;
    if (!reader.alarmTableValid())
        return alarms;
    const uint8_t* table = reader.alarmTable();
    const size_t count = alarmRecordsInUse(table);
    alarms.reserve(int(count));
    for (size_t i = 0; i < count; ++i)
        alarms.append(alarmRecordAt(table, i));
    return alarms;
}

}  // namespace

FileInformation readFileInformation(const QString& firstFile)
{
    FileInformation information;
    std::unique_ptr<QFileReader> reader(createFileReader(firstFile, 0, false, &information.refusal));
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

void applyFileInformation(QDiskVideo* video, const FileInformation& information)
{
    if (!information.read) {
        if (!information.refusal.isEmpty())
            video->unreadableReason = information.refusal;
        return;
    }
    video->unreadableReason.clear();
    video->durationSeconds = information.durationSeconds;
    video->channels = information.channels;
    video->alarms = information.alarms;
    video->end = video->start.addSecs(video->durationSeconds);
}

bool readFileInfo(QDiskVideo* video)
{
    const FileInformation information = readFileInformation(video->firstFile());
    applyFileInformation(video, information);
    return information.read;
}

int alarmListRows(const QDiskVideo* video)
{
    if (!video->isAlarm())
        return 0;
    if (!video->alarmCapable || (video->multiFile && video->alarmCode.startsWith(QLatin1Char('0'))))
        return 1;
    return video->alarms.size();
}

int repairFiles(const QStringList& files, QString* failure)
{
    int repaired = 0;
    for (const QString& path : files) {
        QString why;
        std::unique_ptr<QFileReader> reader(createFileReader(path, 0, true, &why));
        if (reader) {
            reader->close();
            reader->fixFile();
            why = reader->refusal();
        }
        if (!why.isEmpty()) {
            if (failure)
                *failure = QDir::toNativeSeparators(path) + QStringLiteral(": ") + why;
            break;
        }
        ++repaired;
    }
    return repaired;
}
