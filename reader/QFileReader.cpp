// QFileReader: base behaviour shared by every format reader (file access, frame delivery, second
// index, readFrame stepping).
#include "reader/QFileReader.h"

#include "reader/GpsRecord.h"

#include <QFile>
#include <QMutexLocker>

#ifdef Q_OS_UNIX
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

QFileReader::QFileReader(int channel)
    : m_channel(channel), m_alarmTable(new (std::nothrow) uint8_t[kAlarmTableSize])
{
    if (m_alarmTable)
        std::memset(m_alarmTable.get(), 0, 4);
}

QFileReader::~QFileReader()
{
    close();
}

bool QFileReader::open(const QString&, bool)
{
    return false;
}

void QFileReader::close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    resetCursor();
    clearIndex();
}

void QFileReader::getFileInfo(FileInfoRecord*) const
{
}

bool QFileReader::isH265() const
{
    return m_h265;
}

void QFileReader::fixFile()
{
}

bool QFileReader::atEnd() const
{
    return !m_file || m_position >= m_fileSize;
}

void QFileReader::reservedA()
{
}

int QFileReader::channelCount() const
{
    return 1;
}

int QFileReader::channelAt(int) const
{
    return 0;
}

uint16_t QFileReader::deviceType() const
{
    return 0;
}

int QFileReader::audioType() const
{
    return 0;
}

void QFileReader::seekToSecond(int)
{
}

int QFileReader::elapsedSeconds() const
{
    return int((m_currentTime - m_startTime) / 1000);
}

int QFileReader::duration() const
{
    return 0;
}

bool QFileReader::hasAudio() const
{
    return false;
}

int QFileReader::frameInterval() const
{
    const int rate = frameRate();
    return rate > 0 ? 1000 / rate : 40;
}

int QFileReader::frameRate() const
{
    return 0;
}

int QFileReader::videoWidth() const
{
    return 0;
}

int QFileReader::videoHeight() const
{
    return 0;
}

bool QFileReader::readFrame(int step, QMemUnit** out, bool aux)
{
    if (!m_file || atEnd())
        return false;
    if (aux)
        return readNextAuxFrame(out);
    if (step == 1 || step == -1) {
        uint32_t offset = 0;
        {
            QMutexLocker lock(&m_indexMutex);
            if (step == 1) {
                const int next = m_currentEntry + 1;
                if (next >= int(m_index.size()))
                    return false;
                m_currentEntry = next;
            } else {
                if (m_currentEntry <= 0)
                    return false;
                --m_currentEntry;
            }
            if (m_currentEntry >= int(m_index.size()))
                return false;
            offset = m_index[size_t(m_currentEntry)].offset;
        }
        if (offset == 0 || !seekToOffset(offset))
            return false;
    }
    return readNextFrame(out);
}

bool QFileReader::readNextFrame(QMemUnit**)
{
    return false;
}

bool QFileReader::readNextAuxFrame(QMemUnit**)
{
    return false;
}

void QFileReader::rewind()
{
}

void QFileReader::reservedB()
{
}

void QFileReader::seekFilePos(uint32_t pos)
{
    if (m_file)
        seekToOffset(pos);
}

int64_t QFileReader::filePos() const
{
    return m_file ? m_position : 0;
}

int QFileReader::indexEntryCount() const
{
    QMutexLocker lock(&m_indexMutex);
    return int(m_index.size());
}

int QFileReader::currentIndexEntry() const
{
    QMutexLocker lock(&m_indexMutex);
    return m_currentEntry;
}

// ---------------------------------------------------------------------------------------------
// File access

bool QFileReader::openFile(const QString& path, bool writable)
{
    close();
    if (!m_alarmTable)  // out of memory when the reader was made
        return false;
    auto file = std::make_unique<QFile>(path);
    // Reads go through the reader's own read-ahead block, so the file itself is unbuffered.
    const QIODevice::OpenMode mode = (writable ? QIODevice::ReadWrite : QIODevice::ReadOnly) | QIODevice::Unbuffered;
    if (!file->open(mode))
        return false;
    m_fileSize = file->size();
    m_file = std::move(file);
    m_path = path;
    resetCursor();
    m_osPosition = 0;
    return true;
}

bool QFileReader::reopenForWriting()
{
    if (m_file)
        return true;
    if (m_path.isEmpty())
        return false;
    const QString path = m_path;
    return openFile(path, true);
}

void QFileReader::resetCursor()
{
    m_position = 0;
    m_osPosition = -1;
    m_aheadStart = 0;
    m_aheadLength = 0;
    m_fetchedEnd = -1;
    m_blockSize = kSmallReadAhead;
}

int64_t QFileReader::readAt(int64_t pos, uint8_t* dst, int64_t count)
{
    int64_t ahead = 0;
    return readWithAhead(pos, dst, count, 0, ahead);
}

int64_t QFileReader::readWithAhead(int64_t pos, uint8_t* dst, int64_t count, int64_t aheadSize,
                                   int64_t& ahead)
{
    ahead = 0;
#ifdef Q_OS_UNIX
    // Positioned reads: one system call, no seek, the file offset untouched.
    const int fd = m_file->handle();
    if (fd >= 0) {
        iovec parts[2] = {{dst, size_t(count)}, {m_readAhead.get(), size_t(aheadSize)}};
        ssize_t got;
        do {
            got = ::preadv(fd, parts, aheadSize > 0 ? 2 : 1, off_t(pos));
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            return 0;
        if (got > count) {
            ahead = got - count;
            return count;
        }
        if (got == count)
            return count;
        // A short read (a signal or the end of the file): the rest of the caller's bytes.
        return got + readWithAhead(pos + got, dst + got, count - got, 0, ahead);
    }
#endif
    if (m_osPosition != pos) {
        if (!m_file->seek(pos)) {
            m_osPosition = -1;
            return 0;
        }
        m_osPosition = pos;
    }
    const int64_t got = m_file->read(reinterpret_cast<char*>(dst), count);
    if (got <= 0) {
        m_osPosition = -1;
        return 0;
    }
    m_osPosition = pos + got;
    return got;
}

int64_t QFileReader::readUpTo(void* dst, int64_t count)
{
    if (!m_file || count <= 0)
        return 0;
    if (!m_readAhead)
        m_readAhead.reset(new (std::nothrow) uint8_t[kMaxReadAhead]);
    if (!m_readAhead)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(dst);
    int64_t done = 0;
    while (done < count && m_position < m_fileSize) {
        const int64_t aheadEnd = m_aheadStart + m_aheadLength;
        if (m_position >= m_aheadStart && m_position < aheadEnd) {
            const int64_t n = std::min(count - done, aheadEnd - m_position);
            std::memcpy(out + done, m_readAhead.get() + (m_position - m_aheadStart), size_t(n));
            m_position += n;
            done += n;
            continue;
        }
        // Reading on right where the last fetch ended (the file is read front to back): fetch
        // ever larger blocks. After a skip (another channel's frames), fetch only enough for a
        // frame header and a small frame, so that skipped payloads are not read.
        m_blockSize = m_position == m_fetchedEnd ? std::min(m_blockSize * 2, kMaxReadAhead) : kSmallReadAhead;
        const int64_t want = count - done;
        if (want >= m_blockSize) {
            // Large reads (payloads) go straight into the caller's buffer; the same system call
            // fetches the bytes after them (the next frame header) into the read-ahead block.
            int64_t ahead = 0;
            const int64_t got = readWithAhead(m_position, out + done, want, m_blockSize, ahead);
            m_aheadStart = m_position + want;
            m_aheadLength = ahead;
            m_position += got;
            done += got;
            m_fetchedEnd = got == want ? m_aheadStart + ahead : -1;
            break;
        }
        int64_t unused = 0;
        m_aheadStart = m_position;
        m_aheadLength = readWithAhead(m_position, m_readAhead.get(), m_blockSize, 0, unused);
        m_fetchedEnd = m_aheadStart + m_aheadLength;
        if (m_aheadLength == 0)
            break;
    }
    return done;
}

bool QFileReader::readExact(void* dst, int64_t count)
{
    if (!m_file || count < 0)
        return false;
    return count == 0 || readUpTo(dst, count) == count;
}

bool QFileReader::seekTo(int64_t pos)
{
    if (!m_file || pos < 0)
        return false;
    // Positions past the end are taken as the end; nothing is read until the next read.
    m_position = std::min(pos, m_fileSize);
    return true;
}

bool QFileReader::seekToOffset(uint64_t pos)
{
    return seekTo(pos >= uint64_t(m_fileSize) ? m_fileSize : int64_t(pos));
}

bool QFileReader::skipForward(int64_t count)
{
    if (!m_file || count < 0)
        return false;
    // Clamp instead of adding past the end: a hostile length cannot move the cursor beyond it.
    const int64_t room = m_fileSize - m_position;
    return seekTo(count >= room ? m_fileSize : m_position + count);
}

bool QFileReader::writeAt(int64_t pos, const void* src, int64_t count)
{
    if (!m_file || pos < 0)
        return false;
    m_aheadLength = 0;  // the read-ahead block may hold the bytes being replaced
    m_osPosition = -1;
    if (!m_file->seek(pos))
        return false;
    const int64_t written = m_file->write(static_cast<const char*>(src), count);
    if (written > 0) {
        m_osPosition = pos + written;
        m_position = pos + written;
        m_fileSize = std::max(m_fileSize, m_position);
    }
    return written == count;
}

bool QFileReader::flushFile()
{
    return m_file && m_file->flush();
}

// ---------------------------------------------------------------------------------------------
// Frame headers and delivery

FrameLayout QFileReader::frameLayout() const
{
    return FrameLayout::Header22;
}

bool QFileReader::readFrameHeader(FrameHeader& out)
{
    uint8_t bytes[32];
    const FrameLayout layout = frameLayout();
    const size_t size = frameHeaderSize(layout);
    if (!readExact(bytes, int64_t(size)))
        return false;
    return decodeFrameHeader(layout, bytes, size, out);
}

bool QFileReader::unreadFrameHeader()
{
    if (!m_file)
        return false;
    return seekTo(m_position - int64_t(frameHeaderSize(frameLayout())));
}

bool QFileReader::skipPayload(const FrameHeader& header)
{
    return skipForward(header.length);
}

bool QFileReader::deliverFrame(const FrameHeader& header, QMemUnit** out)
{
    if (out)
        *out = nullptr;
    if (!out || header.length > kMaxPayloadLength)
        return false;
    std::unique_ptr<QMemUnit> unit(new (std::nothrow) QMemUnit);
    if (!unit || !unit->data)
        return false;
    encodeRecordHeader(header, unit->data);
    if (!readExact(unit->data + kRecordHeaderSize, header.length))
        return false;
    unit->length = kRecordHeaderSize + header.length;
    adjustPayload(header, *unit);
    *out = unit.release();
    return true;
}

void QFileReader::adjustPayload(const FrameHeader&, QMemUnit&)
{
}

void QFileReader::convertTextGpsPayload(QMemUnit& unit)
{
    if (unit.length < kRecordHeaderSize)
        return;
    const DecodedGpsRecord record =
        decodeTextGps(unit.data + kRecordHeaderSize, unit.length - kRecordHeaderSize);
    encodeDecodedGps(record, unit.data + kRecordHeaderSize);
    unit.length = kRecordHeaderSize + uint32_t(kDecodedGpsSize);
}

void QFileReader::addVoiceFrameHeader(QMemUnit& unit)
{
    static const uint8_t kVoiceFrameHeader[4] = {0x00, 0x01, 0xA0, 0x00};
    if (unit.length < kRecordHeaderSize + 2)
        return;
    uint8_t* payload = unit.data + kRecordHeaderSize;
    if (payload[0] == 0 || payload[1] == 1)
        return;
    const uint32_t stored = unit.length - kRecordHeaderSize;
    if (stored > kMaxPayloadLength - sizeof kVoiceFrameHeader)
        return;
    std::memmove(payload + sizeof kVoiceFrameHeader, payload, stored);
    std::memcpy(payload, kVoiceFrameHeader, sizeof kVoiceFrameHeader);
    unit.length += sizeof kVoiceFrameHeader;
    FrameHeader header;
    decodeRecordHeader(unit, header);
    header.length = stored + uint32_t(sizeof kVoiceFrameHeader);
    encodeRecordHeader(header, unit.data);
}

// ---------------------------------------------------------------------------------------------
// Second index

void QFileReader::clearIndex()
{
    QMutexLocker lock(&m_indexMutex);
    m_index.clear();
    m_index.shrink_to_fit();
    m_currentEntry = 0;
}

void QFileReader::appendIndexEntry(const IndexEntry& entry)
{
    QMutexLocker lock(&m_indexMutex);
    if (m_index.size() < size_t(kMaxIndexEntries))
        m_index.push_back(entry);
}

void QFileReader::appendIndexUntilInvalid(const std::vector<IndexEntry>& stored, uint32_t maxGap,
                                          bool stopOnAllOnes)
{
    const bool sizeCheck = m_fileSize < (int64_t(1) << 32);
    uint32_t previous = 0;
    for (const IndexEntry& e : stored) {
        if (sizeCheck && int64_t(e.offset) >= m_fileSize)
            break;
        if (uint32_t(e.offset - previous) > maxGap)
            break;
        if (e.time == 0 && e.offset == 0)
            break;
        if (stopOnAllOnes && e.time == 0xFFFFFFFFu && e.offset == 0xFFFFFFFFu)
            break;
        appendIndexEntry(e);
        previous = e.offset;
    }
}

uint32_t QFileReader::lookupSecond(int n)
{
    QMutexLocker lock(&m_indexMutex);
    if (n < 0 || n >= int(m_index.size()))
        return 0;
    m_currentEntry = n;
    return m_index[size_t(n)].offset;
}

bool QFileReader::indexEntryAt(int n, IndexEntry& out) const
{
    QMutexLocker lock(&m_indexMutex);
    if (n < 0 || n >= int(m_index.size()))
        return false;
    out = m_index[size_t(n)];
    return true;
}

uint32_t QFileReader::indexTimeSpan() const
{
    QMutexLocker lock(&m_indexMutex);
    if (m_index.empty())
        return 0;
    return m_index.back().time - m_index.front().time;
}

uint64_t QFileReader::estimatedOffset(int64_t base, uint32_t durationSeconds, int seconds) const
{
    if (durationSeconds == 0 || seconds < 0 || m_fileSize <= base)
        return 0;
    const uint64_t perSecond = uint64_t(m_fileSize - base) / durationSeconds;
    // Saturate rather than wrap: the result is only used as a seek target, clamped to the end.
    if (seconds != 0 && perSecond > UINT64_MAX / uint64_t(seconds))
        return UINT64_MAX;
    return perSecond * uint64_t(seconds);
}
