// Shared helpers of the reader tests: writing recordings with the recording writer into a
// temporary folder, opening them through the factory, and reading frames back as plain values.
#pragma once

#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "tools/recwriter/RecordingWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace readertest {

// One frame as a reader handed it out.
struct ReadFrame {
    FrameHeader record;  // the 22-byte record header
    QByteArray payload;  // the bytes stored after it
};

using ReaderPtr = std::unique_ptr<QFileReader>;

ReaderPtr openReader(const QString& path, int channel = 0, bool writable = false);

// One readFrame call; false when the reader gave no frame (out is then checked to be null).
bool readOne(QFileReader& reader, int step, ReadFrame& frame, bool aux = false);
// Every frame from the current position on with step 0.
std::vector<ReadFrame> readAll(QFileReader& reader);

// A recording written into a temporary folder.
class TestRecording {
public:
    // Writes spec with its synthetic frames, or with the given frames when not empty.
    explicit TestRecording(const recwriter::RecordingSpec& spec,
                           const std::vector<recwriter::Frame>& frames = {});

    bool ok() const { return m_result.ok; }
    QString error() const { return m_result.error; }
    const QStringList& paths() const { return m_paths; }
    const QString& path(int file = 0) const { return m_paths.at(file); }
    const recwriter::WrittenFile& file(int i = 0) const { return m_result.files.at(size_t(i)); }
    const recwriter::WriteResult& result() const { return m_result; }

private:
    QTemporaryDir m_dir;
    QStringList m_paths;
    recwriter::WriteResult m_result;
};

// Frame builders for hand-made frame lists.
recwriter::Frame videoFrame(uint64_t timestamp, bool key, int size = 64, int channel = 1);
recwriter::Frame audioFrame(uint64_t timestamp, const QByteArray& payload, int channel = 1);
recwriter::Frame rawFrame(uint8_t type, uint8_t kind, uint64_t timestamp, const QByteArray& payload,
                          int channel = 1);

// Little-endian patch bytes.
QByteArray le32(uint32_t value);

// The bytes of a file (empty when it cannot be read).
QByteArray fileBytes(const QString& path);
// Overwrites bytes of a file in place, or cuts it to a size.
bool patchFile(const QString& path, int64_t offset, const QByteArray& bytes);
bool truncateFile(const QString& path, int64_t size);

} // namespace readertest
