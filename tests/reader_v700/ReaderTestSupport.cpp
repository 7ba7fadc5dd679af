// Helpers of the reader tests: recordings written into temporary folders and frames read back.
#include "ReaderTestSupport.h"

#include "reader/QMemUnit.h"

#include <QFile>

#include <gtest/gtest.h>

namespace readertest {

// Turns frame lists into recordings on disk and turns what a reader returns into plain values that
// tests can compare. A TestRecording writes its files when constructed, openReader hands out an
// owned reader for one of them, and readOne and readAll copy frames out of it. The byte helpers
// work on the file behind the reader's back, to damage it or inspect it.
ReaderPtr openReader(const QString& path, int channel, bool writable)
{
    return ReaderPtr(createFileReader(path, channel, writable));
}

bool readOne(QFileReader& reader, int step, ReadFrame& frame, bool aux)
{
    // A marker address that no real container has, so a failed read that left the pointer alone
    // can be told from one that set it to null or left something else there.
    QMemUnit* unit = reinterpret_cast<QMemUnit*>(uintptr_t(1));
    if (!reader.readFrame(step, &unit, aux)) {
        // A failed read must not leave a stale or dangling container behind.
        EXPECT_TRUE(unit == nullptr || unit == reinterpret_cast<QMemUnit*>(uintptr_t(1)));
        return false;
    }
    if (!unit)
        return false;
    // A returned container belongs to the caller. It is freed here on all paths, which is why the
    // payload is copied out below.
    std::unique_ptr<QMemUnit> owned(unit);
    EXPECT_GE(owned->length, kRecordHeaderSize);
    EXPECT_LE(owned->length, QMemUnit::kCapacity);
    if (!decodeRecordHeader(*owned, frame.record))
        return false;
    frame.payload = QByteArray(reinterpret_cast<const char*>(owned->data) + kRecordHeaderSize,
                               int(owned->length - kRecordHeaderSize));
    return true;
}

std::vector<ReadFrame> readAll(QFileReader& reader)
{
    std::vector<ReadFrame> frames;
    ReadFrame frame;
    // Bounded so that a reader that never stops fails the test instead of hanging it.
    for (int i = 0; i < 1000000 && readOne(reader, 0, frame); ++i)
        frames.push_back(frame);
    return frames;
}

// An empty list selects the writer's synthetic frames, so a recording with no frames cannot be
// asked for this way.
TestRecording::TestRecording(const recwriter::RecordingSpec& spec,
                             const std::vector<recwriter::Frame>& frames)
{
    m_paths = recwriter::recordingPaths(spec, m_dir.path(), "rec");
    if (frames.empty()) {
        recwriter::writeRecording(spec, m_paths, &m_result);
        return;
    }
    size_t next = 0;
    // Hands out one frame per call and ends the recording by returning false. It refers to locals,
    // so it must not outlive this constructor.
    const recwriter::FrameSource source = [&frames, &next](recwriter::Frame& frame) {
        if (next >= frames.size())
            return false;
        frame = frames[next++];
        return true;
    };
    recwriter::writeRecording(spec, m_paths, source, &m_result);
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
    // The fill byte differs between key and plain frames, and the first byte is then replaced by
    // the low byte of the timestamp, so neighbouring payloads differ. size must be at least 1.
    QByteArray payload(size, char(key ? 0x65 : 0x41));
    payload[0] = char(timestamp & 0xFF);
    return rawFrame(recwriter::FrameVideo, key ? recwriter::kKeyFrameKind : 0, timestamp, payload,
                    channel);
}

recwriter::Frame audioFrame(uint64_t timestamp, const QByteArray& payload, int channel)
{
    return rawFrame(recwriter::FrameAudio, 0, timestamp, payload, channel);
}

QByteArray le32(uint32_t value)
{
    // Lowest byte first: 0x01020304 becomes 04 03 02 01.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool patchFile(const QString& path, int64_t offset, const QByteArray& bytes)
{
    // ReadWrite keeps the existing contents; opening with WriteOnly would empty the file before
    // the patch.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) &&
           file.write(bytes) == bytes.size();
}

bool truncateFile(const QString& path, int64_t size)
{
    return QFile::resize(path, size);
}

} // namespace readertest
