// Helpers that build storage cards for the catalogue tests.
#include "tests/catalogue/TestCard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testcard {

// Puts files on disk for tests: one helper writes filler bytes, and two fill a
// recwriter::RecordingSpec and hand it to recwriter::writeRecording. All three make the parent
// folders first, because opening a file for writing does not create them, and give up with false
// when that fails. They share no state, so the order of calls is free.
bool writeFile(const QString& dir, const QString& relativePath, qint64 size)
{
    const QString path = dir + QLatin1Char('/') + relativePath;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The size is narrowed to int, so it must fit one; a short or failed write compares unequal
    // and gives false.
    return file.write(QByteArray(int(size), 'x')) == size;
}

bool writeSingleFile(const QString& path, int seconds, int channels,
                     const std::vector<recwriter::AlarmRecord>& alarms, bool zeroIndex)
{
    recwriter::RecordingSpec spec;
    spec.version = recwriter::Version::V502;
    spec.seconds = seconds;
    // A new spec already has a channel, so it is dropped here; otherwise it would be written
    // besides the ones built below.
    spec.channels.clear();
    for (int i = 0; i < channels; ++i) {
        recwriter::ChannelSpec channel;
        // Numbers count from 1, so four channels are 1, 2, 3 and 4.
        channel.number = uint8_t(i + 1);
        channel.width = 352;
        channel.height = 288;
        channel.frameRate = 5;
        spec.channels.push_back(channel);
    }
    spec.keyFrameBytes = 400;
    spec.frameBytes = 100;
    spec.alarms = alarms;
    spec.damage.zeroIndex = zeroIndex;
    spec.logFrames = false;
    spec.logPayloads = false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return recwriter::writeRecording(spec, QStringList{path});
}

bool writeChannelFile(const QString& path, int seconds)
{
    recwriter::RecordingSpec spec;
    spec.version = recwriter::Version::V402;
    spec.seconds = seconds;
    // Relies on the channel that a new spec starts with; front() on an empty list would be
    // undefined.
    spec.channels.front().width = 352;
    spec.channels.front().height = 288;
    spec.channels.front().frameRate = 5;
    spec.keyFrameBytes = 400;
    spec.frameBytes = 100;
    spec.logFrames = false;
    spec.logPayloads = false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return recwriter::writeRecording(spec, QStringList{path});
}

} // namespace testcard
