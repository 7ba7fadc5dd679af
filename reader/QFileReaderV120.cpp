// QFileReaderV120: opening (with the measurement of the recording's length), reading and seeking
// of the 0x101/0x102 one-channel format.
#include "reader/QFileReaderV120.h"

#include "reader/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kVersion102 = 0x102;
constexpr uint32_t kTrailerWord1 = 0x44332211;
constexpr uint32_t kTrailerWord2 = 0x88776655;
constexpr int64_t kTrailerSize = 20;
constexpr int64_t kFrameHeaderSize = 20;
constexpr int64_t kSyncWordsSize = 8;
// The backward and resynchronising scans read the file in blocks of this many positions.
constexpr int64_t kScanBlock = 64 * 1024;
// Late video frames passed over before the first one is tested, and between two tested ones.
constexpr int kPassedOverAtFirst = 2;
constexpr int kPassedOverBetween = 1;

// The two sync words as they stand in the file (little-endian 0x55667788, 0x11223344).
constexpr uint8_t kSyncBytes[kSyncWordsSize] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};

// Whether the kSyncWordsSize bytes at `bytes` are the two sync words. The scans call this once
// per byte position, so it compares bytes instead of decoding a header each time.
bool startsWithSyncWords(const uint8_t* bytes)
{
    return bytes[0] == kSyncBytes[0] && std::memcmp(bytes, kSyncBytes, sizeof kSyncBytes) == 0;
}

}  // namespace

bool V120FileHeader::parseRest(ByteReader& in)
{
    byte36 = in.u8();
    frameRate = in.u8();
    width = in.u16();
    height = in.u16();
    audioCode = in.u8();
    audioFlag = in.u8();
    indexOffset = in.u32();
    indexSize = in.u32();
    in.bytes(tail, sizeof tail);
    return in.ok();
}

QFileReaderV120::QFileReaderV120(int channel) : QFileReader(channel, formats::kV120)
{ }

// ---------------------------------------------------------------------------------------------
// Opening

bool QFileReaderV120::parseFile()
{
    // The scan buffers and the index are small, but running out of memory must still end as a
    // refusal.
    try {
        return parseAndMeasure();
    } catch (const std::bad_alloc&) {
        return refuse(QStringLiteral("out of memory"));
    }
}

bool QFileReaderV120::parseAndMeasure()
{
    uint8_t bytes[V120FileHeader::kSize];
    if (!readFileHeader(bytes, header_))
        return false;
    ByteReader rest(bytes, sizeof bytes);
    rest.seek(FileHeaderStart::kSize);
    header_.parseRest(rest);

    StoredFrame first;
    if (!endsWithinFile(QStringLiteral("first frame header"), V120FileHeader::kSize + kFrameHeaderSize))
        return false;
    if (!seekTo(int64_t(V120FileHeader::kSize)) || !readStoredFrame(first))
        return refuse(QStringLiteral("cannot read the first frame header"));
    startTime_ = currentTime_ = first.header.timestamp;

    if (header_.version == kVersion102)
        readTrailer();
    measureDuration();
    readSecondIndex();
    rewind();
    return true;
}

bool QFileReaderV120::readTrailer()
{
    uint8_t bytes[kTrailerSize];
    if (fileSize() < kTrailerSize || !seekTo(fileSize() - kTrailerSize) || !readExact(bytes, sizeof bytes))
        return false;
    ByteReader in(bytes, sizeof bytes);
    if (in.u32() != kTrailerWord1 || in.u32() != kTrailerWord2)
        return false;
    header_.duration = in.u32();
    header_.indexOffset = in.u32();
    header_.indexSize = in.u32();
    return true;
}

void QFileReaderV120::measureDuration()
{
    uint64_t t1 = 0;
    uint32_t span = 0;
    if (!findFirstVideoTimestamp(t1) || !findLateVideoSpan(t1, span))
        return;
    // The span runs from the first video frame to a late one; like the index-based durations of
    // the other formats, the second that the span starts in counts as a whole second.
    header_.duration = (span + 1000) / 1000;
}

bool QFileReaderV120::findFirstVideoTimestamp(uint64_t& t1)
{
    if (!seekTo(int64_t(V120FileHeader::kSize)))
        return false;
    for (int i = 0; i < kFrontScanFrames; ++i) {
        StoredFrame frame;
        if (!readStoredFrame(frame))
            return false;
        if (frame.type == FrameVideo) {
            t1 = frame.header.timestamp;
            return true;
        }
        skipPayload(frame.header);
    }
    return false;
}

bool QFileReaderV120::findLateVideoSpan(uint64_t t1, uint32_t& span)
{
    const int64_t highest = fileSize() - kFrameHeaderSize;
    const int64_t lowest = std::max<int64_t>(0, fileSize() - kBackScanBytes);
    std::vector<uint8_t> block(size_t(kScanBlock + kFrameHeaderSize - 1));
    int passOver = kPassedOverAtFirst;
    for (int64_t hi = highest; hi >= lowest; hi -= kScanBlock) {
        const int64_t lo = std::max(lowest, hi - kScanBlock + 1);
        if (!seekTo(lo) || !readExact(block.data(), hi - lo + kFrameHeaderSize))
            return false;
        for (int64_t pos = hi; pos >= lo; --pos) {
            const uint8_t* at = block.data() + (pos - lo);
            if (!startsWithSyncWords(at))
                continue;
            StoredFrame frame;
            decodeStoredFrame(frameLayout(), at, size_t(kFrameHeaderSize), frame);
            if (frame.type != FrameVideo)
                continue;
            if (passOver > 0) {
                --passOver;
                continue;
            }
            const uint64_t t2 = frame.header.timestamp;
            const uint32_t d = uint32_t(t2 - t1);
            if (t2 > t1 && d / 1000 < kLongestMeasuredSeconds) {
                span = d;
                return true;
            }
            passOver = kPassedOverBetween;
        }
    }
    return false;
}

void QFileReaderV120::readSecondIndex()
{
    const int64_t at = header_.indexOffset;
    if (at == 0 || header_.indexSize == 0 || at >= fileSize())
        return;
    // Whole entries only, no more than the file holds after the index position and no more than
    // a reader keeps.
    const uint64_t announced = (uint64_t(header_.indexSize) + kIndexEntrySize - 1) / kIndexEntrySize;
    const uint64_t inFile = uint64_t(fileSize() - at) / kIndexEntrySize;
    const uint64_t count = std::min({announced, inFile, uint64_t(kMaxIndexEntries)});
    std::vector<uint8_t> bytes(size_t(count * kIndexEntrySize));
    if (!seekTo(at) || !readExact(bytes.data(), int64_t(bytes.size())))
        return;
    ByteReader in(bytes.data(), bytes.size());
    for (uint64_t i = 0; i < count; ++i) {
        IndexEntry e;
        e.time = in.u32();
        e.offset = in.u32();
        index_.append(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Accessors

void QFileReaderV120::getFileInfo(FileInfoRecord* info) const
{
    if (!info)
        return;
    header_.fillFileInfo(*info);
    info->frameRate = header_.frameRate;
    info->width = header_.width;
    info->height = header_.height;
    info->audioCode = header_.audioCode;
}

void QFileReaderV120::fixFile()
{
    // This format's index is not rebuilt; its length is measured from its frames at every open.
    nothingToRepair(QStringLiteral("V120 recordings have no index that a repair rebuilds"));
}

int QFileReaderV120::audioType() const
{
    return header_.audioCode;
}

int QFileReaderV120::duration() const
{
    return int(header_.duration);
}

bool QFileReaderV120::hasAudio() const
{
    return header_.audioFlag != 0;
}

int QFileReaderV120::frameRate() const
{
    return header_.frameRate;
}

int QFileReaderV120::videoWidth() const
{
    return header_.width;
}

int QFileReaderV120::videoHeight() const
{
    return header_.height;
}

void QFileReaderV120::rewind()
{
    seekTo(int64_t(V120FileHeader::kSize));
}

// ---------------------------------------------------------------------------------------------
// Reading

bool QFileReaderV120::readNextFrame(QMemUnit** out)
{
    // These frames carry no channel.
    return readEveryFrame(out, 0);
}

bool QFileReaderV120::readNextAuxFrame(QMemUnit** out)
{
    // This format has no channel-less frames to pick out.
    if (out)
        *out = nullptr;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Seeking

void QFileReaderV120::seekToSecond(int seconds)
{
    if (!isOpen() || header_.duration == 0 || seconds < 0)
        return;
    const uint64_t estimate = estimatedOffset(int64_t(V120FileHeader::kSize), header_.duration, seconds);
    uint64_t offset = 0;
    if (!seekTarget(seconds, &estimate, offset))
        return;
    seekToOffset(offset);
    const int64_t at = filePos();
    StoredFrame frame;
    if (!readStoredFrame(frame) || atEnd())
        return;
    if (!frame.header.hasSyncWords()) {
        int64_t found = 0;
        if (!findSyncWords(at, found) || !seekTo(found) || !readStoredFrame(frame))
            return;
    }
    scanToVideoFrame(frame);
}

bool QFileReaderV120::findSyncWords(int64_t from, int64_t& found)
{
    // Sync words that end exactly at the end of the file do not count: nothing can follow them.
    const int64_t highest = std::min(fileSize() - kSyncWordsSize - 1, from + kMaxResyncBytes);
    std::vector<uint8_t> block(size_t(kScanBlock + kSyncWordsSize - 1));
    for (int64_t lo = from; lo <= highest; lo += kScanBlock) {
        const int64_t hi = std::min(highest, lo + kScanBlock - 1);
        if (!seekTo(lo) || !readExact(block.data(), hi - lo + kSyncWordsSize))
            return false;
        for (int64_t pos = lo; pos <= hi; ++pos) {
            if (startsWithSyncWords(block.data() + (pos - lo))) {
                found = pos;
                return true;
            }
        }
    }
    return false;
}
