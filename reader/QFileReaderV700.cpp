// QFileReaderV700: opening, reading, seeking and index repair of the per-channel file sets; the
// newer versions of the format differ only in their traits.
#include "reader/QFileReaderV700.h"

#include "reader/ByteReader.h"

#include <QDebug>

#include <cstring>
#include <new>

namespace {

constexpr uint8_t kIndexFillByte = 0xFF;
// Index offsets are 32-bit: frames beyond this position cannot be indexed.
constexpr int64_t kLargestIndexableOffset = 0xFFFFFFFFLL;

}  // namespace

bool V700FileHeader::parseRest(ByteReader& in, size_t headerSize)
{
    word36 = in.u32();
    byte40 = in.u8();
    audioCode = in.u8();
    byte42 = in.u8();
    extraLength = in.u8();
    word44 = in.u16();
    in.skip(2);
    extraCode = headerSize >= kSizeWithExtraCode ? in.u8() : 0;
    return in.ok();
}

QFileReaderV700::QFileReaderV700(int channel) : QFileReaderV700(channel, formats::kV700)
{ }

QFileReaderV700::QFileReaderV700(int channel, const FormatTraits& traits) : QFileReaderV402(channel, traits)
{ }

int64_t QFileReaderV700::indexAreaStart() const
{
    return int64_t(traits().headerSize) + int64_t(ChannelEntry::kSize) + int64_t(header700_.extraLength);
}

int64_t QFileReaderV700::frameAreaStart() const
{
    return indexAreaStart() + kIndexAreaSize;
}

void QFileReaderV700::rewind()
{
    seekTo(frameAreaStart());
}

// ---------------------------------------------------------------------------------------------
// Opening

bool QFileReaderV700::parseFile()
{
    // The tables read here are small, but running out of memory must still end as a refusal.
    try {
        return parseHeaderAndIndex();
    } catch (const std::bad_alloc&) {
        return refuse(QStringLiteral("out of memory"));
    }
}

bool QFileReaderV700::parseHeaderAndIndex()
{
    uint8_t bytes[V700FileHeader::kSizeWithExtraCode];
    const size_t headerSize = traits().headerSize;
    if (headerSize > sizeof bytes || !readFileHeader(bytes, header700_))
        return false;
    ByteReader rest(bytes, headerSize);
    rest.seek(FileHeaderStart::kSize);
    header700_.parseRest(rest, headerSize);
    word44_ = header700_.word44;
    if (!readChannelAndExtra())
        return false;

    std::vector<IndexEntry> stored;
    if (!readStoredIndex(indexAreaStart(), kIndexEntries, QStringLiteral("index area"), stored))
        return false;
    appendStoredIndex(stored);
    const uint32_t computedDuration = (index_.timeSpan() + 1000) / 1000;

    rewind();
    StoredFrame start;
    if (!findStartFrame(start))
        return false;
    startTime_ = currentTime_ = start.header.timestamp;
    rewind();

    uint32_t seconds = header700_.duration;
    if (traits().duration == DurationRule::HeaderElseIndex && seconds == 0)
        seconds = header700_.duration = computedDuration;
    fillV400Layer(seconds);
    name_ = header700_.name();
    return true;
}

bool QFileReaderV700::readChannelAndExtra()
{
    // n is one byte, so the extra data is at most 255 bytes.
    const uint64_t end = indexAreaStart();
    if (!endsWithinFile(
            QStringLiteral("channel description and %1 bytes of extra data").arg(header700_.extraLength),
            end))
        return false;
    uint8_t description[ChannelEntry::kSize];
    extraData_.assign(header700_.extraLength, 0);
    if (!seekTo(int64_t(traits().headerSize)) || !readExact(description, sizeof description) ||
        !channelDescription_.parse(description, sizeof description) ||
        !readExact(extraData_.data(), int64_t(extraData_.size())))
        return refuse(QStringLiteral("cannot read the channel description"));
    return true;
}

void QFileReaderV700::fillV400Layer(uint32_t durationSeconds)
{
    V400FileHeader& layer = header400_;
    layer = V400FileHeader();
    static_cast<FileHeaderStart&>(layer) = header700_;
    layer.duration = durationSeconds;
    layer.byte36 = header700_.byte40;
    layer.frameRate = channelDescription_.frameRate;
    layer.audioCode = header700_.audioCode;
    layer.audioFlag = channelDescription_.audioFlag;
    layer.width = channelDescription_.width;
    layer.height = channelDescription_.height;
}

void QFileReaderV700::getFileInfo(FileInfoRecord* info) const
{
    if (!info)
        return;
    QFileReaderV400::getFileInfo(info);
    info->oneChannelPerFile = 1;
    info->extraCode = header700_.extraCode;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool QFileReaderV700::readNextFrame(QMemUnit** out)
{
    // Frame records carry the reader's channel.
    return readEveryFrame(out, uint8_t(channel_ & 0x0F));
}

bool QFileReaderV700::readNextAuxFrame(QMemUnit** out)
{
    if (out)
        *out = nullptr;
    // Each pass consumes at least one header, so the loop ends at the end of the file.
    for (;;) {
        StoredFrame frame;
        if (!readStoredFrame(frame) || !frame.header.hasSyncWords())
            return false;
        if (frame.type != FrameVideo && frame.type != FrameAudio) {
            frame.header.typeChannel = uint8_t(frame.header.typeChannel | (channel_ & 0x0F));
            return deliverFrame(frame.header, out, frame.type);
        }
        if (!skipPayload(frame.header))
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Seeking

uint64_t QFileReaderV700::seekEstimate(int seconds) const
{
    // Second 0 of a file without index is the first frame: the header is never a frame.
    if (seconds == 0)
        return uint64_t(frameAreaStart());
    return estimatedOffset(int64_t(traits().headerSize), header400_.duration, seconds);
}

void QFileReaderV700::seekToSecond(int seconds)
{
    if (!isOpen() || header400_.duration == 0 || seconds < 0)
        return;
    logSeek(seconds);
    const uint64_t estimate = seekEstimate(seconds);
    uint64_t offset = 0;
    if (!seekTarget(seconds, &estimate, offset))
        return;
    qDebug("dwSeek = %d\r\n", int(offset));
    seekToOffset(offset);
    StoredFrame frame;
    if (!readStoredFrame(frame) || !frame.header.hasSyncWords())
        return;
    if (frame.type == FrameVideo) {
        unreadFrameHeader();
        currentTime_ = frame.header.timestamp;
    } else {
        skipPayload(frame.header);
    }
}

// ---------------------------------------------------------------------------------------------
// Repair

uint32_t QFileReaderV700::buildRepairedIndex(std::vector<uint8_t>& area)
{
    area.assign(size_t(kIndexAreaSize), kIndexFillByte);
    ByteWriter out(area.data(), area.size());
    bool haveFirstKey = false;
    uint32_t firstKeyTime = 0;
    uint32_t count = 0;
    rewind();
    // Each pass consumes at least one header, so the scan ends at the end of the file.
    for (;;) {
        const int64_t at = filePos();
        StoredFrame frame;
        if (at > kLargestIndexableOffset || !readStoredFrame(frame) || !frame.header.hasSyncWords())
            break;
        // A frame cut off by the end of the file is not indexed: a seek there could not read it.
        if (frame.header.length > uint64_t(fileSize() - filePos()))
            break;
        if (frame.type == FrameVideo && frame.header.isKeyFrame()) {
            const uint32_t time = uint32_t(frame.header.timestamp);
            if (!haveFirstKey) {
                haveFirstKey = true;
                firstKeyTime = time;
            }
            if (count < uint32_t(kIndexAreaEntries)) {
                out.u32(time - firstKeyTime);
                out.u32(uint32_t(at));
                ++count;
            }
        }
        if (!skipPayload(frame.header))
            break;
    }
    return count;
}

void QFileReaderV700::fixFile()
{
    rebuildIndexInPlace(indexAreaStart(),
                        [this](std::vector<uint8_t>& area) { return buildRepairedIndex(area); });
}
