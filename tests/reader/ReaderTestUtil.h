// Helpers for the reader tests: recordings written with the recording writer into a temporary
// directory, readers opened through the factory, and frames read back into plain values.
#pragma once

#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "tools/recwriter/RecordingWriter.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace readertest {

// One delivered frame in plain values.
struct ReadFrame {
    FrameHeader header;
    QByteArray stored;  // bytes after the 22-byte record header
};

using ReaderPtr = std::unique_ptr<QFileReader>;

inline ReaderPtr openReader(const QString& path, int channel = 0, bool writable = false)
{
    return ReaderPtr(createFileReader(path, channel, writable));
}

// Reads with the given step until the reader fails or `limit` frames were read.
inline std::vector<ReadFrame> readAll(QFileReader& reader, int step = 0, int limit = 1000000)
{
    std::vector<ReadFrame> frames;
    while (int(frames.size()) < limit) {
        QMemUnit* raw = nullptr;
        const bool got = reader.readFrame(step, &raw, false);
        std::unique_ptr<QMemUnit> unit(raw);
        if (!got) {
            EXPECT_EQ(raw, nullptr) << "a failed read must not hand out a unit";
            break;
        }
        if (!unit) {
            ADD_FAILURE() << "a successful read must hand out a unit";
            break;
        }
        ReadFrame f;
        EXPECT_TRUE(decodeRecordHeader(*unit, f.header));
        f.stored = QByteArray(reinterpret_cast<const char*>(unit->data) + kRecordHeaderSize,
                              int(unit->length - kRecordHeaderSize));
        frames.push_back(f);
    }
    return frames;
}

// A temporary directory holding the files of one written recording.
class WrittenRecording {
public:
    explicit WrittenRecording(const recwriter::RecordingSpec& spec, const QString& base = "rec")
    {
        EXPECT_TRUE(m_dir.isValid());
        m_paths = recwriter::recordingPaths(spec, m_dir.path(), base);
        m_ok = recwriter::writeRecording(spec, m_paths, &m_result);
        EXPECT_TRUE(m_ok) << m_result.error.toStdString();
    }
    WrittenRecording(const recwriter::RecordingSpec& spec, const recwriter::FrameSource& source)
    {
        EXPECT_TRUE(m_dir.isValid());
        m_paths = recwriter::recordingPaths(spec, m_dir.path(), "rec");
        m_ok = recwriter::writeRecording(spec, m_paths, source, &m_result);
        EXPECT_TRUE(m_ok) << m_result.error.toStdString();
    }

    bool ok() const { return m_ok; }
    QString path(int file = 0) const { return m_paths.value(file); }
    const recwriter::WrittenFile& file(int i = 0) const { return m_result.files.at(size_t(i)); }
    const recwriter::WriteResult& result() const { return m_result; }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QStringList m_paths;
    recwriter::WriteResult m_result;
    bool m_ok = false;
};

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace readertest
