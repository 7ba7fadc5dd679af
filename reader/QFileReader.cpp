// QFileReader: base behaviour shared by every format reader (file access, frame delivery, second
// index, readFrame stepping).
#include "reader/QFileReader.h"

#include "reader/ByteReader.h"
#include "reader/GpsRecord.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// The fifth all-zero index entry ends the index under IndexRule::SkipZeroEntries.
constexpr int kZeroEntriesEndingIndex = 5;

}  // namespace

QFileReader::QFileReader(int channel) : QFileReader(channel, formats::kNone)
{
}

QFileReader::QFileReader(int channel, const FormatTraits& traits)
    : m_traits(&traits), m_channel(channel), m_alarmTable(new (std::nothrow) uint8_t[kAlarmTableSize])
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

// ---------------------------------------------------------------------------------------------
// Refusals

bool QFileReader::refuse(const QString& why, RefusalStage stage)
{
    m_refusal = why;
    m_refusalStage = stage;
    return false;
}

bool QFileReader::endsWithinFile(const QString& what, uint64_t end)
{
    if (end <= uint64_t(m_fileSize))
        return true;
    return refuse(QStringLiteral("%1 ends at %2, past the end of the file at %3")
                      .arg(what, number(end), number(uint64_t(m_fileSize))));
}

QString QFileReader::number(uint64_t value)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(qulonglong(value));
}

namespace {

#ifdef Q_OS_UNIX
QString fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}
#endif

}  // namespace

// Opens an existing regular file. On Unix the file is opened without O_CREAT (a missing file or
// the target of a dangling link is never made) and without waiting (O_NONBLOCK: a named pipe
// would block the open until a writer came), then checked with fstat before anything is read.
bool QFileReader::openFile(const QString& path, bool writable)
{
    close();
    m_refusal.clear();
    m_refusalStage = RefusalStage::None;
    if (!m_alarmTable)  // out of memory when the reader was made
        return refuse(QStringLiteral("out of memory"), RefusalStage::FileAccess);
    // Reads go through the reader's own read-ahead block, so the file itself is unbuffered.
    const QIODevice::OpenMode mode = (writable ? QIODevice::ReadWrite : QIODevice::ReadOnly) | QIODevice::Unbuffered;
    auto file = std::make_unique<QFile>(path);
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return refuse(QStringLiteral("cannot open%1: %2").arg(writable ? QStringLiteral(" for writing") : QString(),
                                                              qt_error_string(errno)),
                      RefusalStage::FileAccess);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const QString why = qt_error_string(errno);
        ::close(fd);
        return refuse(QStringLiteral("cannot open: %1").arg(why), RefusalStage::FileAccess);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("not a regular file but %1").arg(fileKind(info.st_mode)),
                      RefusalStage::FileAccess);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
        !file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(QStringLiteral("cannot open: %1").arg(qt_error_string(errno)), RefusalStage::FileAccess);
    }
#else
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QStringLiteral("cannot open: no such file"), RefusalStage::FileAccess);
    if (!info.isFile())
        return refuse(QStringLiteral("not a regular file"), RefusalStage::FileAccess);
    if (!file->open(mode))
        return refuse(QStringLiteral("cannot open: %1").arg(file->errorString()), RefusalStage::FileAccess);
#endif
    m_fileSize = file->size();
    m_file = std::move(file);
    m_path = path;
    resetCursor();
    m_osPosition = 0;
    return true;
}

bool QFileReader::openHeader(const QString& path, bool writable, uint8_t* bytes, FileHeaderStart& start)
{
    if (!openFile(path, writable))
        return false;
    const int64_t size = m_traits->headerSize;
    const int64_t got = readUpTo(bytes, size);
    if (got < int64_t(kSignatureSize))
        return refuse(QStringLiteral("the file is %1 bytes long, too short for a recording")
                          .arg(number(uint64_t(m_fileSize))),
                      RefusalStage::Signature);
    ByteReader in(bytes, size_t(got));
    start.parse(in);
    if (start.magic != kRecordingMagic) {
        const QByteArray found = QByteArray(reinterpret_cast<const char*>(bytes), 4).toHex(' ').toUpper();
        return refuse(QStringLiteral("no recording signature: the file begins %1, not DA CA FA 5A")
                          .arg(QString::fromLatin1(found)),
                      RefusalStage::Signature);
    }
    if (!m_traits->acceptsVersion(start.version))
        return refuse(QStringLiteral("unknown format version 0x%1").arg(start.version, 0, 16),
                      RefusalStage::Signature);
    return endsWithinFile(QStringLiteral("%1 file header").arg(QLatin1String(m_traits->name)), uint64_t(size));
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
    if (!m_file || !m_file->flush())
        return false;
#ifdef Q_OS_UNIX
    int result;
    do {
        result = ::fsync(m_file->handle());
    } while (result != 0 && errno == EINTR);
    return result == 0;
#else
    return true;
#endif
}

// ---------------------------------------------------------------------------------------------
// Repair

namespace {

// Makes sure the file system has room for the bytes at [at, at + count) (a sparse file's holes,
// or a copy-on-write file system, need new blocks even where bytes are only replaced). Returns 0
// or an errno value; file systems that cannot reserve room answer as if they had it.
int reserveRoom(QFile& file, int64_t at, int64_t count)
{
#ifdef Q_OS_UNIX
    const int error = ::posix_fallocate(file.handle(), off_t(at), off_t(count));
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL ? 0 : error;
#else
    Q_UNUSED(file) Q_UNUSED(at) Q_UNUSED(count)
    return 0;
#endif
}

constexpr int64_t kDurationFieldAt = 28;

}  // namespace

void QFileReader::rebuildIndexInPlace(int64_t at, const std::function<uint32_t(std::vector<uint8_t>& area)>& build)
{
    m_refusal.clear();
    m_refusalStage = RefusalStage::None;
    if (!reopenForWriting())
        return;
    try {
        std::vector<uint8_t> area;
        const uint32_t duration = build(area);
        writeRebuiltIndex(at, area, duration);
    } catch (const std::bad_alloc&) {
        refuse(QStringLiteral("out of memory"), RefusalStage::Repair);
    }
}

bool QFileReader::writeRebuiltIndex(int64_t at, const std::vector<uint8_t>& area, uint32_t duration)
{
    const int64_t size = int64_t(area.size());
    if (!m_file)
        return refuse(QStringLiteral("the file is not open"), RefusalStage::Repair);
    // The repair replaces bytes; it never makes a file longer.
    if (!endsWithinFile(QStringLiteral("index area"), uint64_t(at + size)))
        return refuse(m_refusal, RefusalStage::Repair);
    std::vector<uint8_t> previous(area.size());
    uint8_t previousDuration[4];
    if (readAt(at, previous.data(), size) != size || readAt(kDurationFieldAt, previousDuration, 4) != 4)
        return refuse(QStringLiteral("cannot read the old index: %1").arg(m_file->errorString()),
                      RefusalStage::Repair);
    if (const int error = reserveRoom(*m_file, at, size))
        return refuse(QStringLiteral("no room to write the index: %1").arg(qt_error_string(error)),
                      RefusalStage::Repair);
    uint8_t durationBytes[4];
    ByteWriter field(durationBytes, sizeof durationBytes);
    field.u32(duration);
    if (writeAt(at, area.data(), size) && writeAt(kDurationFieldAt, durationBytes, 4) && flushFile())
        return true;
    const QString why = m_file->errorString();
    // Put back what was there; whatever of it the storage still takes.
    const bool restored = writeAt(at, previous.data(), size) && writeAt(kDurationFieldAt, previousDuration, 4) &&
                          flushFile();
    return refuse(QStringLiteral("cannot write the index: %1; %2")
                      .arg(why, restored ? QStringLiteral("the file was left as it was")
                                         : QStringLiteral("the old index could not be put back either")),
                  RefusalStage::Repair);
}

// ---------------------------------------------------------------------------------------------
// Frame headers and delivery

bool QFileReader::readFrameHeader(FrameHeader& out)
{
    uint8_t bytes[32];
    const FrameLayout layout = frameLayout();
    const size_t size = frameHeaderSize(layout);
    if (!readExact(bytes, int64_t(size)))
        return false;
    return decodeFrameHeader(layout, bytes, size, out);
}

bool QFileReader::decodeStoredFrame(FrameLayout layout, const uint8_t* bytes, size_t size, StoredFrame& out)
{
    if (!decodeFrameHeader(layout, bytes, size, out.header))
        return false;
    out.type = hasPlainType(layout) ? bytes[plainTypeOffset(layout)] : out.header.type();
    return true;
}

bool QFileReader::readStoredFrame(StoredFrame& out)
{
    uint8_t bytes[32];
    const FrameLayout layout = frameLayout();
    const size_t size = frameHeaderSize(layout);
    return readExact(bytes, int64_t(size)) && decodeStoredFrame(layout, bytes, size, out);
}

bool QFileReader::unreadFrameHeader()
{
    if (!m_file)
        return false;
    return seekTo(m_position - int64_t(frameHeaderSize(frameLayout())));
}

namespace {

bool acceptsAsStart(StartFrame rule, const FrameHeader& header, int channel)
{
    switch (rule) {
    case StartFrame::FirstFrame:
        return true;
    case StartFrame::KeyFrame:
    case StartFrame::CheckedKeyFrame:
    case StartFrame::ResyncedKeyFrame:
        return header.isKeyFrame();
    case StartFrame::OwnVideoFrame:
        return header.isVideo() && header.channel() == channel;
    case StartFrame::AnyVideoFrame:
        return header.isVideo();
    }
    return false;
}

const char* startFrameName(StartFrame rule)
{
    switch (rule) {
    case StartFrame::FirstFrame:
        return "frame";
    case StartFrame::OwnVideoFrame:
    case StartFrame::AnyVideoFrame:
        return "video frame";
    default:
        return "key frame";
    }
}

}  // namespace

bool QFileReader::findStartFrame(StoredFrame& start)
{
    const StartFrame rule = m_traits->start;
    const QLatin1String what(startFrameName(rule));
    const bool checksSync = rule != StartFrame::FirstFrame && rule != StartFrame::KeyFrame;
    int passedOver = 0;
    int64_t resyncBytes = 0;
    // Each pass consumes a header or steps one byte on, so the search ends at the end of the file.
    for (;;) {
        const int64_t at = filePos();
        if (!readStoredFrame(start))
            return refuse(QStringLiteral("no %1 before the end of the file at %2").arg(what, number(uint64_t(m_fileSize))));
        if (checksSync && !start.header.hasSyncWords()) {
            if (rule != StartFrame::ResyncedKeyFrame)
                return refuse(QStringLiteral("wrong sync words in the frame header at %1").arg(number(uint64_t(at))));
            // Stray bytes: try again one byte further on, within a bounded distance.
            if (++resyncBytes > kMaxStartResyncBytes || !seekTo(at + 1))
                return refuse(QStringLiteral("no frame header within %1 bytes of the start of the frames")
                                  .arg(number(uint64_t(kMaxStartResyncBytes))));
            continue;
        }
        if (acceptsAsStart(rule, start.header, m_channel))
            return true;
        if (++passedOver >= m_traits->startSearchFrames)
            return refuse(QStringLiteral("no %1 among the first %2 frames").arg(what).arg(m_traits->startSearchFrames));
        skipPayload(start.header);
    }
}

bool QFileReader::readEveryFrame(QMemUnit** out, uint8_t channelBits)
{
    if (out)
        *out = nullptr;
    StoredFrame frame;
    if (!readStoredFrame(frame) || !frame.header.hasSyncWords())
        return false;
    if (frame.type == FrameVideo)
        m_currentTime = frame.header.timestamp;
    frame.header.typeChannel = uint8_t(frame.header.typeChannel | channelBits);
    return deliverFrame(frame.header, out, frame.type);
}

void QFileReader::logSeek(int seconds) const
{
    if (m_traits->seekLog == SeekLog::Pos)
        qDebug("dwPos = %d\r\n", seconds);
    else if (m_traits->seekLog == SeekLog::TimeStamp)
        qDebug("dwTimeStamp = %d\r\n", seconds);
}

bool QFileReader::seekTarget(int seconds, const uint64_t* estimate, uint64_t& offset)
{
    offset = lookupSecond(seconds);
    if (offset != 0 && int64_t(offset) <= m_fileSize)
        return true;
    if (estimate && indexEntryCount() == 0) {
        offset = *estimate;
        return true;
    }
    seekTo(m_fileSize);
    return false;
}

void QFileReader::scanToVideoFrame(StoredFrame frame)
{
    // Each pass consumes at least one header, so the scan ends at the end of the file.
    for (;;) {
        if (frame.type == FrameVideo) {
            unreadFrameHeader();
            m_currentTime = frame.header.timestamp;
            return;
        }
        skipPayload(frame.header);
        if (!readStoredFrame(frame) || atEnd() || !frame.header.hasSyncWords())
            return;
    }
}

void QFileReader::landOnVideoFrame()
{
    StoredFrame frame;
    if (readStoredFrame(frame) && !atEnd() && frame.header.hasSyncWords())
        scanToVideoFrame(frame);
}

bool QFileReader::skipPayload(const FrameHeader& header)
{
    return skipForward(header.length);
}

bool QFileReader::deliverFrame(const FrameHeader& header, QMemUnit** out, uint8_t storedType)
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
    if (storedType == FrameGps && m_traits->gps == GpsPayload::TextDecoded)
        convertTextGpsPayload(*unit);
    else if (storedType == FrameAudio && m_traits->audio == AudioPayload::VoiceHeaderAdded)
        addVoiceFrameHeader(*unit);
    *out = unit.release();
    return true;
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

bool QFileReader::readStoredIndex(int64_t at, size_t count, const QString& what, std::vector<IndexEntry>& stored)
{
    const uint64_t end = uint64_t(at) + uint64_t(count) * kIndexEntrySize;
    if (!endsWithinFile(what, end))
        return false;
    std::vector<uint8_t> bytes(count * kIndexEntrySize);
    if (!seekTo(at) || !readExact(bytes.data(), int64_t(bytes.size())))
        return refuse(QStringLiteral("cannot read the %1 at %2").arg(what, number(uint64_t(at))));
    ByteReader in(bytes.data(), bytes.size());
    stored.resize(count);
    for (IndexEntry& e : stored) {
        e.time = in.u32();
        e.offset = in.u32();
    }
    return true;
}

void QFileReader::appendStoredIndex(const std::vector<IndexEntry>& stored)
{
    if (m_traits->index == IndexRule::SkipZeroEntries) {
        int zeroEntries = 0;
        for (const IndexEntry& e : stored) {
            if (e.time == 0 && e.offset == 0) {
                if (++zeroEntries == kZeroEntriesEndingIndex)
                    break;
                continue;
            }
            appendIndexEntry(e);
        }
        return;
    }
    const bool sizeCheck = m_fileSize < (int64_t(1) << 32);
    uint32_t previous = 0;
    for (const IndexEntry& e : stored) {
        if (sizeCheck && int64_t(e.offset) >= m_fileSize)
            break;
        if (uint32_t(e.offset - previous) > m_traits->indexMaxGap)
            break;
        if (e.time == 0 && e.offset == 0)
            break;
        if (m_traits->indexStopsAtAllOnes && e.time == 0xFFFFFFFFu && e.offset == 0xFFFFFFFFu)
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
