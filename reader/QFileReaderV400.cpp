// QFileReaderV400: opening, reading and seeking of the one-channel 0x400 to 0x402 formats; the
// V400 layer accessors shared by the per-channel file sets.
#include "reader/QFileReaderV400.h"

#include "reader/ByteReader.h"

#include <algorithm>

// Reads a recording that holds one channel: header, stored index, then frames. parseFile fills
// header400_ and the index, looks for a start frame and rewinds, so the first read begins at
// framesStart(). The accessors answer from header400_ and give zeros until it is filled. Seeking
// turns a second into a file offset through the index or an estimate, then settles on a video
// frame.
bool V400FileHeader::parseRest(ByteReader& in)
{
    byte36 = in.u8();
    frameRate = in.u8();
    audioCode = in.u8();
    audioFlag = in.u8();
    width = in.u16();
    height = in.u16();
    byte44 = in.u8();
    indexCount = in.u32();
    in.bytes(tail, sizeof tail);
    return in.ok();
}

QFileReaderV400::QFileReaderV400(int channel) : QFileReaderV400(channel, formats::kV400)
{ }

QFileReaderV400::QFileReaderV400(int channel, const FormatTraits& traits) : QFileReader(channel, traits)
{ }

int64_t QFileReaderV400::framesStart() const
{
    // The entry size is widened to 64 bits before the multiplication, so even the largest 32-bit
    // count cannot overflow. With 3600 entries the frames start at 100 + 8 × 3600 = 28900.
    return int64_t(V400FileHeader::kSize) + int64_t(kIndexEntrySize) * header400_.indexCount;
}

bool QFileReaderV400::parseFile()
{
    uint8_t bytes[V400FileHeader::kSize];
    if (!readFileHeader(bytes, header400_))
        return false;
    ByteReader rest(bytes, sizeof bytes);
    // The common start is already parsed, so reading resumes behind it; the remaining fields fill
    // bytes 36 to 99 exactly.
    rest.seek(FileHeaderStart::kSize);
    header400_.parseRest(rest);

    // All C entries must be in the file; only the first kMaxIndexEntries are read and kept.
    if (!endsWithinFile(QStringLiteral("index of %1 entries").arg(number(header400_.indexCount)),
                        uint64_t(framesStart())))
        return false;
    std::vector<IndexEntry> stored;
    const size_t count = std::min<size_t>(header400_.indexCount, size_t(kMaxIndexEntries));
    if (!readStoredIndex(int64_t(V400FileHeader::kSize), count, QStringLiteral("index"), stored))
        return false;
    appendStoredIndex(stored);
    // The value from the file is replaced. Adding 1000 ms before dividing counts the second that
    // has begun: a span of 59400 gives 60, 60000 gives 61, and 0 still gives 1.
    header400_.duration = (index_.timeSpan() + 1000) / 1000;

    StoredFrame start;
    if (!seekTo(framesStart()) || !findStartFrame(start))
        return false;
    startTime_ = currentTime_ = start.header.timestamp;
    rewind();
    return true;
}

void QFileReaderV400::rewind()
{
    seekTo(framesStart());
}

void QFileReaderV400::getFileInfo(FileInfoRecord* info) const
{
    if (!info)
        return;
    header400_.fillFileInfo(*info);
    info->frameRate = header400_.frameRate;
    info->width = header400_.width;
    info->height = header400_.height;
    info->audioCode = header400_.audioCode;
}

void QFileReaderV400::fixFile()
{
    // Nothing to rebuild in these formats; some put the cursor back to the index.
    if (traits().repair == IndexRepair::NoneRewindToIndex && isOpen())
        seekTo(int64_t(V400FileHeader::kSize));
    nothingToRepair(QStringLiteral("%1 recordings have no index that a repair rebuilds")
                        .arg(QLatin1String(traits().name)));
}

int QFileReaderV400::audioType() const
{
    return header400_.audioCode;
}

int QFileReaderV400::duration() const
{
    return int(header400_.duration);
}

bool QFileReaderV400::hasAudio() const
{
    return header400_.audioFlag != 0;
}

int QFileReaderV400::frameRate() const
{
    return header400_.frameRate;
}

int QFileReaderV400::videoWidth() const
{
    return header400_.width;
}

int QFileReaderV400::videoHeight() const
{
    return header400_.height;
}

void QFileReaderV400::seekToSecond(int seconds)
{
    if (!isOpen() || header400_.duration == 0)
        return;
    logSeek(seconds);
    const uint64_t estimate = estimatedOffset(int64_t(V400FileHeader::kSize), header400_.duration, seconds);
    uint64_t offset = 0;
    if (!seekTarget(seconds, &estimate, offset))
        return;
    seekToOffset(offset);
    landOnVideoFrame();
}

bool QFileReaderV400::readNextFrame(QMemUnit** out)
{
    // The second argument is the channel put into the delivered records: 0 here, whereas
    // QFileReaderV700 passes its own number.
    return readEveryFrame(out, 0);
}

// Success does not mean that a frame was delivered: the caller's pointer is left untouched, so it
// must be preset and tested.
bool QFileReaderV400::readNextAuxFrame(QMemUnit**)
{
    // This format has no channel-less frames to pick out.
    return true;
}
