// Helpers that build storage cards for the catalogue tests.
#include "TestCard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testcard {

bool writeFile(const QString& dir, const QString& relativePath, qint64 size)
{
    const QString path = dir + QLatin1Char('/') + relativePath;
    // QFile does not create folders, so the parent is made first; mkpath also succeeds when the
    // folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The content is built whole in memory and its length passes through int, so size has to fit
    // one. A short write, or the -1 of a failed one, differs from size and gives false; size 0
    // leaves an empty file and gives true.
    return file.write(QByteArray(int(size), 'x')) == size;
}

bool writeSingleFile(const QString& path, int seconds, int channels,
                     const std::vector<recwriter::AlarmRecord>& alarms, bool zeroIndex)
{
    recwriter::RecordingSpec recording;
    recording.version = recwriter::Version::V502;
    recording.seconds = seconds;
    // A new spec already holds a channel, the one writeChannelFile edits through front(); without
    // the clear the file would have more channels than asked for.
    recording.channels.clear();
    for (int i = 0; i < channels; ++i) {
        recwriter::ChannelSpec channel;
        // Channel numbers start at 1 and must fit a byte, so channels can go up to 255.
        channel.number = uint8_t(i + 1);
        channel.width = 352;
        channel.height = 288;
        channel.frameRate = 5;
        recording.channels.push_back(channel);
    }
    recording.keyFrameBytes = 400;
    recording.frameBytes = 100;
    recording.alarms = alarms;
    recording.damage.zeroIndex = zeroIndex;
    recording.logFrames = false;
    recording.logPayloads = false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return recwriter::writeRecording(recording, QStringList{path});
}

bool writeChannelFile(const QString& path, int seconds)
{
    recwriter::RecordingSpec recording;
    recording.version = recwriter::Version::V402;
    recording.seconds = seconds;
    recording.channels.front().width = 352;
    recording.channels.front().height = 288;
    recording.channels.front().frameRate = 5;
    recording.keyFrameBytes = 400;
    recording.frameBytes = 100;
    recording.logFrames = false;
    recording.logPayloads = false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return recwriter::writeRecording(recording, QStringList{path});
}

}  // namespace testcard
