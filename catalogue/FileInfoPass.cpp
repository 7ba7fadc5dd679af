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

void copyAlarms(const QFileReader& reader, QDiskVideo* video)
{
    video->alarms.clear();
    if (!reader.alarmTableValid())
        return;
    const uint8_t* table = reader.alarmTable();
    const size_t count = alarmRecordsInUse(table);
    video->alarms.reserve(int(count));
    for (size_t i = 0; i < count; ++i)
        video->alarms.append(alarmRecordAt(table, i));
}

} // namespace

bool readFileInfo(QDiskVideo* video)
{
    std::unique_ptr<QFileReader> reader(createFileReader(video->firstFile(), 0, false));
    if (!reader)
        return false;
    FileInfoRecord info{};
    reader->getFileInfo(&info);
    video->durationSeconds = clampedCount(info.duration);
    video->channels = clampedCount(info.presentChannels);
    copyAlarms(*reader, video);
    video->end = video->start.addSecs(video->durationSeconds);
    return true;
}

int alarmListRows(const QDiskVideo* video)
{
    if (!video->isAlarm())
        return 0;
    if (!video->alarmCapable || (video->multiFile && video->alarmCode.startsWith(QLatin1Char('0'))))
        return 1;
    return video->alarms.size();
}

int repairFiles(const QDiskVideo* video, QString* failure)
{
    int repaired = 0;
    for (const QString& path : video->files()) {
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
