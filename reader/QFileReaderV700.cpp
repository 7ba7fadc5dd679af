// QFileReaderV700: opening, reading, seeking and index repair of the per-channel file sets; the
// newer versions of the format change only the hooks declared in the header.
#include "reader/QFileReaderV700.h"

#include "reader/ByteReader.h"

#include <QByteArray>
#include <QDebug>

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint64_t kDurationFieldAt = 28;
constexpr uint8_t kIndexFillByte = 0xFF;
// Index offsets are 32-bit: frames beyond this position cannot be indexed.
constexpr int64_t kLargestIndexableOffset = 0xFFFFFFFFLL;

} // namespace

bool V700FileHeader::parse(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    magic = in.u32();
    version = in.u32();
    in.bytes(text, sizeof text);
    duration = in.u32();
    headerValue = in.u32();
    word36 = in.u32();
    byte40 = in.u8();
    audioCode = in.u8();
    byte42 = in.u8();
    extraLength = in.u8();
    word44 = in.u16();
    in.skip(2);
    extraCode = size >= kSizeWithExtraCode ? in.u8() : 0;
    return in.ok();
}

bool V700ChannelDescription::parse(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    number = in.u8();
    frameRate = in.u8();
    present = in.u8();
    audioFlag = in.u8();
    width = in.u16();
    height = in.u16();
    return in.ok();
}

QFileReaderV700::QFileReaderV700(int channel) : QFileReaderV402(channel)
{
}

uint32_t QFileReaderV700::fileVersion() const
{
    return 0x700;
}

FrameLayout QFileReaderV700::frameLayout() const
{
    return FrameLayout::Header18TypeLast;
}

size_t QFileReaderV700::headerSize() const
{
    return V700FileHeader::kSize;
}

bool QFileReaderV700::convertsTextGps() const
{
    return true;
}

bool QFileReaderV700::repairsVoiceFrames() const
{
    return false;
}

bool QFileReaderV700::durationFromHeaderOnly() const
{
    return false;
}

int64_t QFileReaderV700::indexAreaStart() const
{
    return int64_t(headerSize()) + int64_t(V700ChannelDescription::kSize) +
           int64_t(m_header700.extraLength);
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

bool QFileReaderV700::open(const QString& path, bool writable)
{
    // The tables read here are small, but running out of memory must still end as a refusal.
    try {
        return openAndParse(path, writable);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool QFileReaderV700::openAndParse(const QString& path, bool writable)
{
    if (!openFile(path, writable) || !readHeaderAndChannel() || !loadIndex())
        return false;
    const uint32_t computedDuration = (indexTimeSpan() + 1000) / 1000;

    rewind();
    FrameHeader start;
    if (!findFirstKeyFrame(start))
        return false;
    m_startTime = m_currentTime = start.timestamp;
    rewind();

    uint32_t seconds = m_header700.duration;
    if (!durationFromHeaderOnly() && seconds == 0)
        seconds = m_header700.duration = computedDuration;
    fillV400Layer(seconds);
    const uint textLength = qstrnlen(m_header700.text, sizeof m_header700.text);
    m_name = QString::fromLocal8Bit(m_header700.text, int(textLength));
    return true;
}

bool QFileReaderV700::readHeaderAndChannel()
{
    uint8_t bytes[V700FileHeader::kSizeWithExtraCode];
    const size_t size = headerSize();
    if (size > sizeof bytes || !readExact(bytes, int64_t(size)) || !m_header700.parse(bytes, size))
        return false;
    if (m_header700.magic != kRecordingMagic || m_header700.version != fileVersion())
        return false;
    m_word44 = m_header700.word44;

    uint8_t description[V700ChannelDescription::kSize];
    if (!readExact(description, sizeof description) ||
        !m_channelDescription.parse(description, sizeof description))
        return false;
    // n is one byte, so the extra data is at most 255 bytes.
    m_extraData.assign(m_header700.extraLength, 0);
    return readExact(m_extraData.data(), int64_t(m_extraData.size()));
}

bool QFileReaderV700::loadIndex()
{
    std::vector<uint8_t> bytes(size_t(kIndexEntries) * kIndexEntrySize);
    if (!seekTo(indexAreaStart()) || !readExact(bytes.data(), int64_t(bytes.size())))
        return false;
    ByteReader in(bytes.data(), bytes.size());
    std::vector<IndexEntry> stored(static_cast<size_t>(kIndexEntries));
    for (IndexEntry& e : stored) {
        e.time = in.u32();
        e.offset = in.u32();
    }
    if (!in.ok())
        return false;
    appendIndexUntilInvalid(stored, kMaxIndexGap, false);
    return true;
}

bool QFileReaderV700::findFirstKeyFrame(FrameHeader& start)
{
    for (int i = 0; i < kStartSearchFrames; ++i) {
        StoredFrame frame;
        if (!readStoredFrame(frame) || !frame.header.hasSyncWords())
            return false;
        if (frame.header.isKeyFrame()) {
            start = frame.header;
            return true;
        }
        skipPayload(frame.header);
    }
    return false;
}

void QFileReaderV700::fillV400Layer(uint32_t durationSeconds)
{
    V400FileHeader& layer = m_header400;
    layer = V400FileHeader();
    layer.magic = m_header700.magic;
    layer.version = m_header700.version;
    std::memcpy(layer.text, m_header700.text, sizeof layer.text);
    layer.duration = durationSeconds;
    layer.headerValue = m_header700.headerValue;
    layer.byte36 = m_header700.byte40;
    layer.frameRate = m_channelDescription.frameRate;
    layer.audioCode = m_header700.audioCode;
    layer.audioFlag = m_channelDescription.audioFlag;
    layer.width = m_channelDescription.width;
    layer.height = m_channelDescription.height;
}

void QFileReaderV700::getFileInfo(FileInfoRecord* info) const
{
    if (!info)
        return;
    QFileReaderV400::getFileInfo(info);
    info->oneChannelPerFile = 1;
    info->extraCode = m_header700.extraCode;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool QFileReaderV700::readStoredFrame(StoredFrame& frame)
{
    uint8_t bytes[18];
    if (!readExact(bytes, sizeof bytes) ||
        !decodeFrameHeader(FrameLayout::Header18TypeLast, bytes, sizeof bytes, frame.header))
        return false;
    frame.type = bytes[16];
    return true;
}

bool QFileReaderV700::deliverStoredFrame(const StoredFrame& frame, QMemUnit** out)
{
    FrameHeader record = frame.header;
    record.typeChannel = uint8_t((frame.type << 4) | (m_channel & 0x0F));
    if (!deliverFrame(record, out))
        return false;
    if (frame.type == FrameGps && convertsTextGps())
        convertTextGpsPayload(**out);
    else if (frame.type == FrameAudio && repairsVoiceFrames())
        addVoiceFrameHeader(**out);
    return true;
}

void QFileReaderV700::adjustPayload(const FrameHeader&, QMemUnit&)
{
}

bool QFileReaderV700::readNextFrame(QMemUnit** out)
{
    if (out)
        *out = nullptr;
    StoredFrame frame;
    if (!readStoredFrame(frame) || !frame.header.hasSyncWords())
        return false;
    if (frame.type == FrameVideo)
        m_currentTime = frame.header.timestamp;
    return deliverStoredFrame(frame, out);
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
        if (frame.type != FrameVideo && frame.type != FrameAudio)
            return deliverStoredFrame(frame, out);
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
    return estimatedOffset(int64_t(headerSize()), m_header400.duration, seconds);
}

void QFileReaderV700::seekToSecond(int seconds)
{
    if (!isOpen() || m_header400.duration == 0 || seconds < 0)
        return;
    qDebug("dwTimeStamp = %d\r\n", seconds);
    uint64_t offset = lookupSecond(seconds);
    if (offset == 0 || int64_t(offset) > m_fileSize) {
        if (indexEntryCount() > 0) {
            seekTo(m_fileSize);
            return;
        }
        offset = seekEstimate(seconds);
    }
    qDebug("dwSeek = %d\r\n", int(offset));
    seekToOffset(offset);
    StoredFrame frame;
    if (!readStoredFrame(frame) || !frame.header.hasSyncWords())
        return;
    if (frame.type == FrameVideo) {
        unreadFrameHeader();
        m_currentTime = frame.header.timestamp;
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
        if (frame.header.length > uint64_t(m_fileSize - filePos()))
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
    try {
        rebuildIndexInFile();
    } catch (const std::bad_alloc&) {
        // Nothing has been written yet when the index buffer cannot be had.
    }
}

void QFileReaderV700::rebuildIndexInFile()
{
    if (!reopenForWriting())
        return;
    // A file too short to hold its index area is left as it is rather than extended.
    if (m_fileSize < frameAreaStart())
        return;
    std::vector<uint8_t> area;
    const uint32_t count = buildRepairedIndex(area);

    uint8_t duration[4];
    ByteWriter field(duration, sizeof duration);
    field.u32(count);
    if (!writeAt(indexAreaStart(), area.data(), int64_t(area.size())))
        return;
    writeAt(int64_t(kDurationFieldAt), duration, sizeof duration);
    flushFile();
}
