// QFileReaderV500: opening, channel selection, reading, seeking and index repair of the
// multi-channel 0x500 format; the shared behaviour of the later multi-channel versions.
#include "reader/QFileReaderV500.h"

#include "reader/ByteReader.h"

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

bool ChannelEntry::parse(const uint8_t* bytes, size_t size)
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

QFileReaderV500::QFileReaderV500(int channel) : QFileReaderV400(channel)
{
}

uint32_t QFileReaderV500::fileVersion() const
{
    return 0x500;
}

FrameLayout QFileReaderV500::frameLayout() const
{
    return FrameLayout::Header24;
}

bool QFileReaderV500::parseFileHeader(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    V500FileHeader& h = m_fileHeaderV500;
    h.magic = in.u32();
    h.version = in.u32();
    in.bytes(h.text, sizeof h.text);
    h.duration = in.u32();
    h.headerValue = in.u32();
    h.value36 = in.u32();
    h.byte40 = in.u8();
    h.byte41 = in.u8();
    h.audioCode = in.u8();
    h.byte43 = in.u8();
    h.channelCount = in.u8();
    in.bytes(h.tail, sizeof h.tail);
    return in.ok();
}

void QFileReaderV500::selectChannel(const std::vector<ChannelEntry>& table)
{
    // The requested number counts present channels: the n-th present entry is taken.
    int seen = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].present && ++seen == m_channel) {
            m_selectedEntry = table[i];
            m_channel = int(i) + 1;
            return;
        }
    }
}

bool QFileReaderV500::hasAlarmArea() const
{
    return false;
}

bool QFileReaderV500::readsAlarmTable() const
{
    return false;
}

bool QFileReaderV500::isStartFrame(const FrameHeader& header) const
{
    return header.isVideo() && header.channel() == m_channel;
}

bool QFileReaderV500::isAuxFrame(const FrameHeader& header) const
{
    return header.channel() == 0 && header.type() == FrameAudio;
}

bool QFileReaderV500::logsFrameTypes() const
{
    return false;
}

bool QFileReaderV500::setsNameFromHeader() const
{
    return true;
}

const char* QFileReaderV500::seekLogFormat() const
{
    return "dwPos = %d\r\n";
}

int64_t QFileReaderV500::indexAreaStart() const
{
    return int64_t(V500FileHeader::kSize) + int64_t(ChannelEntry::kSize) * m_fileHeaderV500.channelCount;
}

int64_t QFileReaderV500::alarmAreaStart() const
{
    return indexAreaStart() + kIndexBlockSize * m_fileHeaderV500.channelCount;
}

int64_t QFileReaderV500::framesStart() const
{
    return alarmAreaStart() + (hasAlarmArea() ? int64_t(kAlarmTableSize) : 0);
}

void QFileReaderV500::rewind()
{
    seekTo(framesStart());
}

bool QFileReaderV500::open(const QString& path, bool writable)
{
    if (m_channel < 0 || !openFile(path, writable))
        return false;
    uint8_t bytes[V500FileHeader::kSize];
    if (!readExact(bytes, sizeof bytes) || !parseFileHeader(bytes, sizeof bytes))
        return false;
    if (m_fileHeaderV500.magic != kRecordingMagic || m_fileHeaderV500.version != fileVersion())
        return false;

    // Channel table (N is one byte, so at most 255 entries of 8 bytes).
    const size_t n = m_fileHeaderV500.channelCount;
    std::vector<uint8_t> tableBytes(n * ChannelEntry::kSize);
    if (!readExact(tableBytes.data(), int64_t(tableBytes.size())))
        return false;
    std::vector<ChannelEntry> table(n);
    int present = 0;
    for (size_t i = 0; i < n; ++i) {
        table[i].parse(tableBytes.data() + i * ChannelEntry::kSize, ChannelEntry::kSize);
        if (table[i].present && present < kMaxPresentChannels)
            m_presentChannels[present++] = int(i) + 1;
    }

    if (m_channel == 0)
        m_channel = m_presentChannels[0];
    else
        selectChannel(table);
    if (m_channel == 0)
        return false;

    if (!loadChannelIndex())
        return false;
    if (readsAlarmTable() && seekTo(alarmAreaStart()))
        m_alarmTableValid = readExact(m_alarmTable.get(), int64_t(kAlarmTableSize));
    if (!findStartTime())
        return false;
    scanForAudio();
    rewind();
    if (setsNameFromHeader())
        m_name = QString::fromLocal8Bit(m_fileHeaderV500.text,
                                        int(strnlen(m_fileHeaderV500.text, sizeof m_fileHeaderV500.text)));
    return true;
}

bool QFileReaderV500::loadChannelIndex()
{
    // A channel beyond the table has no index block of its own (the bytes there belong to other
    // channels, the alarm table or the frames): it is read without an index.
    if (m_channel > int(m_fileHeaderV500.channelCount)) {
        m_fileHeaderV500.duration = 0;
        return true;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(kIndexBlockSize));
    const int64_t blockAt = indexAreaStart() + int64_t(m_channel - 1) * kIndexBlockSize;
    if (!seekTo(blockAt) || filePos() != blockAt || !readExact(bytes.data(), kIndexBlockSize))
        return false;
    ByteReader in(bytes.data(), bytes.size());
    std::vector<IndexEntry> stored(kIndexEntriesPerChannel);
    for (IndexEntry& e : stored) {
        e.time = in.u32();
        e.offset = in.u32();
    }
    appendIndexUntilInvalid(stored, kMaxIndexGap, true);
    m_fileHeaderV500.duration = indexTimeSpan() / 1000;
    if (fileVersion() == 0x500)
        qDebug("m_fileHeaderV500.dwDuration = %d\r\n", int(m_fileHeaderV500.duration));
    return true;
}

bool QFileReaderV500::findStartTime()
{
    rewind();
    for (int i = 0; i < kStartSearchHeaders; ++i) {
        FrameHeader h;
        if (!readFrameHeader(h) || !h.hasSyncWords())
            return false;
        if (isStartFrame(h)) {
            m_startTime = m_currentTime = h.timestamp;
            return true;
        }
        skipPayload(h);
    }
    return false;
}

void QFileReaderV500::scanForAudio()
{
    // The scan reads frames ahead; the reader still stands at the start of the recording after it.
    const uint64_t startTime = m_currentTime;
    rewind();
    for (int i = 0; i < kAudioScanFrames; ++i) {
        QMemUnit* unit = nullptr;
        if (!readNextFrame(&unit))
            break;
        FrameHeader h;
        const bool audio = decodeRecordHeader(*unit, h) && h.type() == FrameAudio;
        delete unit;
        if (audio) {
            m_audioFound = true;
            break;
        }
    }
    m_currentTime = startTime;
}

bool QFileReaderV500::readNextHeader(FrameHeader& header)
{
    if (!readFrameHeader(header) || header.isEndMarker() || !header.hasSyncWords())
        return false;
    // Checked first: the line is formatted only when debug output is on.
    if (logsFrameTypes() && QLoggingCategory::defaultCategory()->isDebugEnabled())
        qDebug("frameHeader type = %d\r\n", int(header.type()));
    return true;
}

bool QFileReaderV500::isOwnFrame(const FrameHeader& header) const
{
    return header.channel() == m_channel || (header.channel() == 0 && header.type() == FrameGps);
}

bool QFileReaderV500::readAcceptedHeader(FrameHeader& header,
                                         bool (QFileReaderV500::*accept)(const FrameHeader&) const)
{
    // Each pass consumes at least one frame header, so the loop ends at the end of the file.
    while (readNextHeader(header)) {
        if ((this->*accept)(header))
            return true;
        skipPayload(header);
    }
    return false;
}

bool QFileReaderV500::readNextFrame(QMemUnit** out)
{
    if (out)
        *out = nullptr;
    FrameHeader h;
    if (!readAcceptedHeader(h, &QFileReaderV500::isOwnFrame))
        return false;
    if (h.isVideo() && h.channel() == m_channel)
        m_currentTime = h.timestamp;
    return deliverFrame(h, out);
}

bool QFileReaderV500::readNextAuxFrame(QMemUnit** out)
{
    if (out)
        *out = nullptr;
    FrameHeader h;
    if (!readAcceptedHeader(h, &QFileReaderV500::isAuxFrame))
        return false;
    return deliverFrame(h, out);
}

void QFileReaderV500::adjustPayload(const FrameHeader& header, QMemUnit& unit)
{
    if (header.type() == FrameGps)
        convertTextGpsPayload(unit);
}

void QFileReaderV500::seekToSecond(int seconds)
{
    if (!isOpen() || m_fileHeaderV500.duration == 0)
        return;
    qDebug(seekLogFormat(), seconds);
    const uint32_t offset = lookupSecond(seconds);
    if (offset == 0 || int64_t(offset) > m_fileSize) {
        seekTo(m_fileSize);
        return;
    }
    qDebug("dwSeek = %d\r\n", int(offset));
    seekToOffset(offset);
    FrameHeader h;
    if (!readFrameHeader(h) || atEnd() || !h.hasSyncWords())
        return;
    if (h.isVideo() && h.channel() == m_channel) {
        unreadFrameHeader();
        m_currentTime = h.timestamp;
    } else {
        skipPayload(h);
    }
}

void QFileReaderV500::fixFile()
{
    if (!reopenForWriting())
        return;
    const int n = m_fileHeaderV500.channelCount;
    const int indexed = std::min(n, kMaxPresentChannels);
    std::vector<std::vector<IndexEntry>> entries(static_cast<size_t>(indexed));
    std::vector<uint32_t> firstKeyTime(static_cast<size_t>(indexed), 0);

    rewind();
    for (;;) {
        const int64_t headerAt = filePos();
        FrameHeader h;
        if (!readFrameHeader(h) || atEnd() || h.isEndMarker() || !h.hasSyncWords())
            break;
        const int c = h.channel();
        if (h.isVideo() && h.isKeyFrame() && c >= 1 && c <= indexed) {
            const uint32_t time = uint32_t(h.timestamp);
            uint32_t& first = firstKeyTime[size_t(c - 1)];
            if (first == 0)
                first = time;
            std::vector<IndexEntry>& list = entries[size_t(c - 1)];
            if (int(list.size()) < kIndexEntriesPerChannel)
                list.push_back(IndexEntry{time - first, uint32_t(headerAt)});
        }
        skipPayload(h);
    }
    writeRepairedIndex(entries);
}

bool QFileReaderV500::writeRepairedIndex(const std::vector<std::vector<IndexEntry>>& entries)
{
    const int n = m_fileHeaderV500.channelCount;
    // One channel block at a time: slots without a key frame stay all ones.
    std::vector<uint8_t> block(static_cast<size_t>(kIndexBlockSize));
    bool ok = true;
    for (int c = 0; c < n && ok; ++c) {
        std::fill(block.begin(), block.end(), uint8_t(0xFF));
        ByteWriter out(block.data(), block.size());
        if (c < int(entries.size())) {
            for (const IndexEntry& e : entries[size_t(c)]) {
                out.u32(e.time);
                out.u32(e.offset);
            }
        }
        ok = writeAt(indexAreaStart() + int64_t(c) * kIndexBlockSize, block.data(), kIndexBlockSize);
    }
    uint8_t countBytes[4];
    ByteWriter count(countBytes, sizeof countBytes);
    count.u32(entries.empty() ? 0 : uint32_t(entries[0].size()));
    ok = ok && writeAt(28, countBytes, sizeof countBytes);
    return flushFile() && ok;
}

void QFileReaderV500::getFileInfo(FileInfoRecord* info) const
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->text, m_fileHeaderV500.text, sizeof info->text);
    info->duration = m_fileHeaderV500.duration;
    info->headerValue = m_fileHeaderV500.headerValue;
    info->frameRate = m_selectedEntry.frameRate;
    info->width = m_selectedEntry.width;
    info->height = m_selectedEntry.height;
    info->audioCode = m_fileHeaderV500.audioCode;
    info->channelCount = m_fileHeaderV500.channelCount;
    info->presentChannels = uint32_t(channelCount());
}

int QFileReaderV500::channelCount() const
{
    const int limit = std::min(int(m_fileHeaderV500.channelCount), kMaxPresentChannels);
    int count = 0;
    for (int i = 0; i < limit; ++i) {
        if (m_presentChannels[i] != 0)
            ++count;
    }
    return count;
}

int QFileReaderV500::channelAt(int index) const
{
    return index >= 0 && index < kMaxPresentChannels ? m_presentChannels[index] : 0;
}

int QFileReaderV500::audioType() const
{
    return m_fileHeaderV500.audioCode;
}

int QFileReaderV500::duration() const
{
    return int(m_fileHeaderV500.duration);
}

bool QFileReaderV500::hasAudio() const
{
    return m_audioFound;
}

int QFileReaderV500::frameInterval() const
{
    return m_selectedEntry.frameRate ? 1000 / m_selectedEntry.frameRate : 40;
}

int QFileReaderV500::frameRate() const
{
    return m_selectedEntry.frameRate;
}

int QFileReaderV500::videoWidth() const
{
    return m_selectedEntry.width;
}

int QFileReaderV500::videoHeight() const
{
    return m_selectedEntry.height;
}
