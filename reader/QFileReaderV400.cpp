// QFileReaderV400: opening, reading and seeking of the one-channel 0x400 format; the V400 layer
// accessors shared by the derived formats.
#include "reader/QFileReaderV400.h"

#include "reader/ByteReader.h"

#include <QDebug>

#include <cstring>

namespace {

// The fifth all-zero index entry ends the index of versions 0x400 and 0x401.
constexpr int kZeroEntriesEndingIndex = 5;

} // namespace

bool V400FileHeader::parse(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    magic = in.u32();
    version = in.u32();
    in.bytes(text, sizeof text);
    duration = in.u32();
    headerValue = in.u32();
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

QFileReaderV400::QFileReaderV400(int channel) : QFileReader(channel)
{
}

uint32_t QFileReaderV400::fileVersion() const
{
    return 0x400;
}

FrameLayout QFileReaderV400::frameLayout() const
{
    return FrameLayout::Header20;
}

int64_t QFileReaderV400::framesStart() const
{
    return int64_t(V400FileHeader::kSize) + int64_t(kIndexEntrySize) * m_header400.indexCount;
}

bool QFileReaderV400::open(const QString& path, bool writable)
{
    if (!openFile(path, writable))
        return false;
    uint8_t bytes[V400FileHeader::kSize];
    if (!readExact(bytes, sizeof bytes) || !m_header400.parse(bytes, sizeof bytes))
        return false;
    if (m_header400.magic != kRecordingMagic || m_header400.version != fileVersion())
        return false;

    std::vector<IndexEntry> stored;
    if (!readStoredIndex(stored))
        return false;
    buildIndex(stored);
    m_header400.duration = (indexTimeSpan() + 1000) / 1000;

    FrameHeader start;
    if (!seekTo(framesStart()) || !findStartFrame(start))
        return false;
    m_startTime = m_currentTime = start.timestamp;
    rewind();
    return true;
}

bool QFileReaderV400::readStoredIndex(std::vector<IndexEntry>& stored)
{
    // All C entries must be in the file; only the first kMaxIndexEntries are read and kept.
    if (framesStart() > m_fileSize)
        return false;
    const size_t count = std::min<size_t>(m_header400.indexCount, size_t(kMaxIndexEntries));
    std::vector<uint8_t> bytes(count * kIndexEntrySize);
    if (!seekTo(int64_t(V400FileHeader::kSize)) || !readExact(bytes.data(), int64_t(bytes.size())))
        return false;
    ByteReader in(bytes.data(), bytes.size());
    stored.resize(count);
    for (IndexEntry& e : stored) {
        e.time = in.u32();
        e.offset = in.u32();
    }
    return in.ok();
}

void QFileReaderV400::buildIndex(const std::vector<IndexEntry>& stored)
{
    int zeroEntries = 0;
    for (const IndexEntry& e : stored) {
        if (e.time == 0 && e.offset == 0) {
            if (++zeroEntries == kZeroEntriesEndingIndex)
                break;
            continue;
        }
        appendIndexEntry(e);
    }
}

bool QFileReaderV400::findStartFrame(FrameHeader& start)
{
    return readFrameHeader(start);
}

void QFileReaderV400::rewind()
{
    seekTo(framesStart());
}

void QFileReaderV400::getFileInfo(FileInfoRecord* info) const
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->text, m_header400.text, sizeof info->text);
    info->duration = m_header400.duration;
    info->headerValue = m_header400.headerValue;
    info->frameRate = m_header400.frameRate;
    info->width = m_header400.width;
    info->height = m_header400.height;
    info->audioCode = m_header400.audioCode;
}

void QFileReaderV400::fixFile()
{
    // Nothing to rebuild in this format; the cursor goes back to the index.
    if (isOpen())
        seekTo(int64_t(V400FileHeader::kSize));
}

int QFileReaderV400::audioType() const
{
    return m_header400.audioCode;
}

int QFileReaderV400::duration() const
{
    return int(m_header400.duration);
}

bool QFileReaderV400::hasAudio() const
{
    return m_header400.audioFlag != 0;
}

int QFileReaderV400::frameInterval() const
{
    return m_header400.frameRate ? 1000 / m_header400.frameRate : 40;
}

int QFileReaderV400::frameRate() const
{
    return m_header400.frameRate;
}

int QFileReaderV400::videoWidth() const
{
    return m_header400.width;
}

int QFileReaderV400::videoHeight() const
{
    return m_header400.height;
}

void QFileReaderV400::seekToSecond(int seconds)
{
    if (!isOpen() || m_header400.duration == 0)
        return;
    qDebug("dwPos = %d\r\n", seconds);
    uint64_t offset = lookupSecond(seconds);
    if (offset == 0 || int64_t(offset) > m_fileSize) {
        if (indexEntryCount() > 0) {
            seekTo(m_fileSize);
            return;
        }
        offset = estimatedOffset(int64_t(V400FileHeader::kSize), m_header400.duration, seconds);
    }
    seekToOffset(offset);
    landOnVideoFrame();
}

void QFileReaderV400::landOnVideoFrame()
{
    FrameHeader h;
    // Every pass moves the cursor forward by at least one header, so the scan ends at the file end.
    while (readFrameHeader(h) && !atEnd() && h.hasSyncWords()) {
        if (h.isVideo()) {
            unreadFrameHeader();
            m_currentTime = h.timestamp;
            return;
        }
        skipPayload(h);
    }
}

bool QFileReaderV400::readNextFrame(QMemUnit** out)
{
    if (out)
        *out = nullptr;
    FrameHeader h;
    if (!readFrameHeader(h) || !h.hasSyncWords())
        return false;
    if (h.isVideo())
        m_currentTime = h.timestamp;
    return deliverFrame(h, out);
}

bool QFileReaderV400::readNextAuxFrame(QMemUnit**)
{
    // This format has no channel-less frames to pick out.
    return true;
}
