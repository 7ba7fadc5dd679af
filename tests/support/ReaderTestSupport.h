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

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace readertest {

// One frame as a reader handed it out.
struct ReadFrame {
    FrameHeader header;  // the 22-byte record header
    QByteArray payload;  // the bytes stored after it
};

using ReaderPtr = std::unique_ptr<QFileReader>;

ReaderPtr openReader(const QString& path, int channel = 0, bool writable = false);

// One readFrame call; false when the reader gave no frame (out is then checked to be untouched
// or null; only an aux read may succeed without a frame). A frame handed out is checked to be a
// whole record.
bool readOne(QFileReader& reader, int step, ReadFrame& frame, bool aux = false);
// Reads with the given step until the reader fails or `limit` frames were read.
std::vector<ReadFrame> readAll(QFileReader& reader, int step = 0, int limit = 1000000);

// A recording written into a temporary folder (the write is checked to succeed).
class WrittenRecording {
public:
    // With the spec's synthetic frames; base names the files.
    explicit WrittenRecording(const recwriter::RecordingSpec& spec, const QString& base = "rec");
    // With the frames of a source, or of a list.
    WrittenRecording(const recwriter::RecordingSpec& spec, const recwriter::FrameSource& source);
    WrittenRecording(const recwriter::RecordingSpec& spec, const std::vector<recwriter::Frame>& frames);

    bool ok() const { return result_.ok; }
    QString error() const { return result_.error; }
    const QStringList& paths() const { return paths_; }
    QString path(int file = 0) const { return paths_.value(file); }
    const recwriter::WrittenFile& file(int i = 0) const { return result_.files.at(size_t(i)); }
    const recwriter::WriteResult& result() const { return result_; }
    QString dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QStringList paths_;
    recwriter::WriteResult result_;
};

// The written frames of a file that the predicate keeps, in file order.
std::vector<recwriter::WrittenFrame>
framesWhere(const recwriter::WrittenFile& file,
            const std::function<bool(const recwriter::WrittenFrame&)>& keep);

// Frame builders for hand-made frame lists.
recwriter::Frame videoFrame(uint64_t timestamp, bool key, int size = 64, int channel = 1);
recwriter::Frame audioFrame(uint64_t timestamp, const QByteArray& payload, int channel = 1);
recwriter::Frame rawFrame(uint8_t type, uint8_t kind, uint64_t timestamp, const QByteArray& payload,
                          int channel = 1);

// The versions whose index a repair rebuilds (and whose frames the key-frame scan reads).
extern const recwriter::Version kRepairableVersions[12];

// A small recording of a repairable version for the repair and scan tests: `seconds` of three
// channels (one in a one-channel-per-file version) of `frameRate` frames a second, small key and
// other frames, GPS, and on the first channel two voice frames a second.
recwriter::RecordingSpec repairableSpec(recwriter::Version version, uint32_t seed, int seconds,
                                        int frameRate = 5);

// Little-endian patch bytes.
QByteArray le32(uint32_t value);

// The bytes of a file (empty when it cannot be read); a file's whole new content.
QByteArray fileBytes(const QString& path);
bool writeBytes(const QString& path, const QByteArray& bytes);
// Overwrites bytes of a file in place, or cuts it to a size.
bool patchFile(const QString& path, int64_t offset, const QByteArray& bytes);
bool truncateFile(const QString& path, int64_t size);

}  // namespace readertest
