// Helpers of the reader tests: recordings written into temporary folders and frames read back.
#include "ReaderTestSupport.h"

#include "reader/QMemUnit.h"

#include <QFile>

#include <gtest/gtest.h>

namespace readertest {

// Writes recordings into temporary folders, opens them through the reader factory and turns the
// units a reader hands out into plain values. A WrittenRecording gives the paths, openReader opens
// one of them, and readOne or readAll pull frames from it, reporting broken rules as test failures
// on the way. The remaining functions build frames and specs for the writer, or change the bytes
// of a file on disk directly.
ReaderPtr openReader(const QString& path, int channel, bool writable)
{
    return ReaderPtr(createFileReader(path, channel, writable));
}

bool readOne(QFileReader& reader, int step, ReadFrame& frame, bool aux)
{
    // The address 1 is a marker that no real unit can have. After a failed read the pointer must
    // still hold it or be null; another value means the reader left a unit pointer behind.
    QMemUnit* unit = reinterpret_cast<QMemUnit*>(uintptr_t(1));
    if (!reader.readFrame(step, &unit, aux)) {
        // A failed read must not leave a stale or dangling container behind.
        EXPECT_TRUE(unit == nullptr || unit == reinterpret_cast<QMemUnit*>(uintptr_t(1)));
        return false;
    }
    if (!unit) {
        // Only the channel-less read may succeed with nothing to hand out.
        if (!aux)
            ADD_FAILURE() << "a successful read must hand out a unit";
        return false;
    }
    // The unit belongs to this function from here on, so it is deleted on the early return below
    // as well as at the end.
    std::unique_ptr<QMemUnit> owned(unit);
    EXPECT_GE(owned->length, kRecordHeaderSize);
    EXPECT_LE(owned->length, QMemUnit::kCapacity);
    if (!decodeRecordHeader(*owned, frame.header)) {
        ADD_FAILURE() << "a frame handed out must carry a record header";
        return false;
    }
    const ByteSpan payload = owned->payload();
    // This constructor copies the bytes, which is needed because the unit that holds them is
    // destroyed when the function returns.
    frame.payload = QByteArray(reinterpret_cast<const char*>(payload.data), int(payload.size));
    return true;
}

// The limit is tested before each read, so no frame beyond it is consumed from the reader. A frame
// that readOne rejects ends the list just as the end of the recording does.
std::vector<ReadFrame> readAll(QFileReader& reader, int step, int limit)
{
    std::vector<ReadFrame> frames;
    ReadFrame frame;
    // Bounded so that a reader that never stops fails the test instead of hanging it.
    while (int(frames.size()) < limit && readOne(reader, step, frame))
        frames.push_back(frame);
    return frames;
}

WrittenRecording::WrittenRecording(const recwriter::RecordingSpec& spec, const QString& base)
{
    EXPECT_TRUE(dir_.isValid());
    // The paths lie inside dir_, whose folder is removed when this object is destroyed, so the
    // object must outlive the readers and tests that use its files. A failed write is reported but
    // does not stop the test; ok tells the caller.
    paths_ = recwriter::recordingPaths(spec, dir_.path(), base);
    EXPECT_TRUE(recwriter::writeRecording(spec, paths_, &result_)) << result_.error.toStdString();
}

WrittenRecording::WrittenRecording(const recwriter::RecordingSpec& spec, const recwriter::FrameSource& source)
{
    EXPECT_TRUE(dir_.isValid());
    paths_ = recwriter::recordingPaths(spec, dir_.path(), "rec");
    EXPECT_TRUE(recwriter::writeRecording(spec, paths_, source, &result_)) << result_.error.toStdString();
}

// Delegates to the constructor that takes a source, with a lambda that hands out the list one
// frame per call and returns false at its end. The lambda refers to the caller's list without
// copying it and keeps its own position in next, which is why it is mutable.
WrittenRecording::WrittenRecording(const recwriter::RecordingSpec& spec,
                                   const std::vector<recwriter::Frame>& frames)
    : WrittenRecording(spec, [&frames, next = size_t(0)](recwriter::Frame& frame) mutable {
          if (next >= frames.size())
              return false;
          frame = frames[next++];
          return true;
      })
{ }

std::vector<recwriter::WrittenFrame>
framesWhere(const recwriter::WrittenFile& file,
            const std::function<bool(const recwriter::WrittenFrame&)>& keep)
{
    std::vector<recwriter::WrittenFrame> kept;
    for (const recwriter::WrittenFrame& w : file.frames) {
        if (keep(w))
            kept.push_back(w);
    }
    return kept;
}

recwriter::Frame rawFrame(uint8_t type, uint8_t kind, uint64_t timestamp, const QByteArray& payload,
                          int channel)
{
    recwriter::Frame frame;
    frame.type = type;
    frame.kind = kind;
    frame.timestampMs = timestamp;
    frame.payload = payload;
    frame.channel = channel;
    return frame;
}

recwriter::Frame videoFrame(uint64_t timestamp, bool key, int size, int channel)
{
    QByteArray payload(size, char(key ? 0x65 : 0x41));
    // The low byte of the timestamp makes neighbouring payloads differ: 1000 is stored as 0xE8 and
    // 1040 as 0x10. The value repeats every 256 ms.
    payload[0] = char(timestamp & 0xFF);
    return rawFrame(recwriter::FrameVideo, key ? recwriter::kKeyFrameKind : 0, timestamp, payload, channel);
}

recwriter::Frame audioFrame(uint64_t timestamp, const QByteArray& payload, int channel)
{
    return rawFrame(recwriter::FrameAudio, 0, timestamp, payload, channel);
}

const recwriter::Version kRepairableVersions[12] = {
    recwriter::Version::V500, recwriter::Version::V501, recwriter::Version::V502, recwriter::Version::V503,
    recwriter::Version::V510, recwriter::Version::V600, recwriter::Version::V700, recwriter::Version::V710,
    recwriter::Version::V720, recwriter::Version::V730, recwriter::Version::V740, recwriter::Version::V800};

recwriter::RecordingSpec repairableSpec(recwriter::Version version, uint32_t seed, int seconds, int frameRate)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = seconds;
    spec.payloadSeed = seed;
    spec.keyFrameBytes = 300;
    spec.frameBytes = 60;
    spec.gps = true;
    spec.audioFramesPerSecond = 2;
    spec.audioFrameBytes = 24;
    // A version with one channel per file gets a single channel, the others three. Numbers start
    // at 1 while the index starts at 0, and just index 0 has audio.
    std::vector<recwriter::ChannelSpec> channels(recwriter::isOneChannelPerFile(version) ? 1 : 3);
    for (size_t i = 0; i < channels.size(); ++i) {
        channels[i].number = uint8_t(i + 1);
        channels[i].frameRate = uint8_t(frameRate);
        channels[i].audio = i == 0;
    }
    spec.channels = channels;
    return spec;
}

QByteArray le32(uint32_t value)
{
    // Byte i takes bits 8*i to 8*i+7, whatever the byte order of the machine: 0x01020304 becomes
    // 04 03 02 01.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // An empty file and one that cannot be opened give the same result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool patchFile(const QString& path, int64_t offset, const QByteArray& bytes)
{
    QFile file(path);
    // ReadWrite keeps the existing content, where WriteOnly alone would truncate it. Bytes around
    // the patch stay as they were, and a patch that runs past the end makes the file longer.
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

bool truncateFile(const QString& path, int64_t size)
{
    return QFile::resize(path, size);
}

}  // namespace readertest
