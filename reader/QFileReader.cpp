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
{ }

QFileReader::QFileReader(int channel, const FormatTraits& traits)
    : traits_(&traits), channel_(channel), alarmTable_(new (std::nothrow) uint8_t[kAlarmTableSize])
{
    if (alarmTable_)
        std::memset(alarmTable_.get(), 0, 4);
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
    if (file_) {
        file_->close();
        file_.reset();
    }
    resetCursor();
    clearIndex();
}

void QFileReader::getFileInfo(FileInfoRecord*) const
{ }

bool QFileReader::isH265() const
{
    return h265_;
}

void QFileReader::fixFile()
{ }

bool QFileReader::atEnd() const
{
    return !file_ || position_ >= fileSize_;
}

void QFileReader::reservedA()
{ }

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
{ }

int QFileReader::elapsedSeconds() const
{
    return int((currentTime_ - startTime_) / 1000);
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
    if (!file_ || atEnd())
        return false;
    if (aux)
        return readNextAuxFrame(out);
    if (step == 1 || step == -1) {
        uint32_t offset = 0;
        {
            QMutexLocker lock(&indexMutex_);
            if (step == 1) {
                const int next = currentEntry_ + 1;
                if (next >= int(index_.size()))
                    return false;
                currentEntry_ = next;
            } else {
                if (currentEntry_ <= 0)
                    return false;
                --currentEntry_;
            }
            if (currentEntry_ >= int(index_.size()))
                return false;
            offset = index_[size_t(currentEntry_)].offset;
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
{ }

void QFileReader::reservedB()
{ }

void QFileReader::seekFilePos(uint32_t pos)
{
    if (file_)
        seekToOffset(pos);
}

int64_t QFileReader::filePos() const
{
    return file_ ? position_ : 0;
}

int QFileReader::indexEntryCount() const
{
    QMutexLocker lock(&indexMutex_);
    return int(index_.size());
}

int QFileReader::currentIndexEntry() const
{
    QMutexLocker lock(&indexMutex_);
    return currentEntry_;
}

// ---------------------------------------------------------------------------------------------
// File access

// ---------------------------------------------------------------------------------------------
// Refusals

bool QFileReader::refuse(const QString& why, RefusalStage stage)
{
    refusal_ = why;
    refusalStage_ = stage;
    return false;
}

bool QFileReader::endsWithinFile(const QString& what, uint64_t end)
{
    if (end <= uint64_t(fileSize_))
        return true;
    return refuse(QStringLiteral("%1 ends at %2, past the end of the file at %3")
                      .arg(what, number(end), number(uint64_t(fileSize_))));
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
    refusal_.clear();
    refusalStage_ = RefusalStage::None;
    if (!alarmTable_)  // out of memory when the reader was made
        return refuse(QStringLiteral("out of memory"), RefusalStage::FileAccess);
    // Reads go through the reader's own read-ahead block, so the file itself is unbuffered.
    const QIODevice::OpenMode mode =
        (writable ? QIODevice::ReadWrite : QIODevice::ReadOnly) | QIODevice::Unbuffered;
    auto file = std::make_unique<QFile>(path);
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return refuse(QStringLiteral("cannot open%1: %2")
                          .arg(writable ? QStringLiteral(" for writing") : QString(), qt_error_string(errno)),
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
        return refuse(QStringLiteral("cannot open: %1").arg(qt_error_string(errno)),
                      RefusalStage::FileAccess);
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
    fileSize_ = file->size();
    file_ = std::move(file);
    path_ = path;
    resetCursor();
    osPosition_ = 0;
    return true;
}

bool QFileReader::openHeader(const QString& path, bool writable, uint8_t* bytes, FileHeaderStart& start)
{
    if (!openFile(path, writable))
        return false;
    const int64_t size = traits_->headerSize;
    const int64_t got = readUpTo(bytes, size);
    if (got < int64_t(kSignatureSize))
        return refuse(QStringLiteral("the file is %1 bytes long, too short for a recording")
                          .arg(number(uint64_t(fileSize_))),
                      RefusalStage::Signature);
    ByteReader in(bytes, size_t(got));
    start.parse(in);
    if (start.magic != kRecordingMagic) {
        const QByteArray found = QByteArray(reinterpret_cast<const char*>(bytes), 4).toHex(' ').toUpper();
        return refuse(QStringLiteral("no recording signature: the file begins %1, not DA CA FA 5A")
                          .arg(QString::fromLatin1(found)),
                      RefusalStage::Signature);
    }
    if (!traits_->acceptsVersion(start.version))
        return refuse(QStringLiteral("unknown format version 0x%1").arg(start.version, 0, 16),
                      RefusalStage::Signature);
    return endsWithinFile(QStringLiteral("%1 file header").arg(QLatin1String(traits_->name)), uint64_t(size));
}

bool QFileReader::reopenForWriting()
{
    if (file_)
        return true;
    if (path_.isEmpty())
        return false;
    const QString path = path_;
    return openFile(path, true);
}

void QFileReader::resetCursor()
{
    position_ = 0;
    osPosition_ = -1;
    aheadStart_ = 0;
    aheadLength_ = 0;
    fetchedEnd_ = -1;
    blockSize_ = kSmallReadAhead;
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
    const int fd = file_->handle();
    if (fd >= 0) {
        iovec parts[2] = {{dst, size_t(count)}, {readAhead_.get(), size_t(aheadSize)}};
        ssize_t got;
        do {
            got = ::preadv(fd, parts, aheadSize > 0 ? 2 : 1, off_t(pos));
        } while (got < 0 && errno == EINTR);
        readError_ = got < 0 ? errno : 0;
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
    if (osPosition_ != pos) {
        if (!file_->seek(pos)) {
            osPosition_ = -1;
            return 0;
        }
        osPosition_ = pos;
    }
    const int64_t got = file_->read(reinterpret_cast<char*>(dst), count);
    readError_ = got < 0 ? EIO : 0;
    if (got <= 0) {
        osPosition_ = -1;
        return 0;
    }
    osPosition_ = pos + got;
    return got;
}

int64_t QFileReader::readUpTo(void* dst, int64_t count)
{
    if (!file_ || count <= 0)
        return 0;
    if (!readAhead_)
        readAhead_.reset(new (std::nothrow) uint8_t[kMaxReadAhead]);
    if (!readAhead_)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(dst);
    int64_t done = 0;
    while (done < count && position_ < fileSize_) {
        const int64_t aheadEnd = aheadStart_ + aheadLength_;
        if (position_ >= aheadStart_ && position_ < aheadEnd) {
            const int64_t n = std::min(count - done, aheadEnd - position_);
            std::memcpy(out + done, readAhead_.get() + (position_ - aheadStart_), size_t(n));
            position_ += n;
            done += n;
            continue;
        }
        // Reading on right where the last fetch ended (the file is read front to back): fetch
        // ever larger blocks. After a skip (another channel's frames), fetch only enough for a
        // frame header and a small frame, so that skipped payloads are not read.
        blockSize_ = position_ == fetchedEnd_ ? std::min(blockSize_ * 2, kMaxReadAhead) : kSmallReadAhead;
        const int64_t want = count - done;
        if (want >= blockSize_) {
            // Large reads (payloads) go straight into the caller's buffer; the same system call
            // fetches the bytes after them (the next frame header) into the read-ahead block.
            int64_t ahead = 0;
            const int64_t got = readWithAhead(position_, out + done, want, blockSize_, ahead);
            aheadStart_ = position_ + want;
            aheadLength_ = ahead;
            position_ += got;
            done += got;
            fetchedEnd_ = got == want ? aheadStart_ + ahead : -1;
            break;
        }
        int64_t unused = 0;
        aheadStart_ = position_;
        aheadLength_ = readWithAhead(position_, readAhead_.get(), blockSize_, 0, unused);
        fetchedEnd_ = aheadStart_ + aheadLength_;
        if (aheadLength_ == 0)
            break;
    }
    return done;
}

bool QFileReader::readExact(void* dst, int64_t count)
{
    if (!file_ || count < 0)
        return false;
    return count == 0 || readUpTo(dst, count) == count;
}

bool QFileReader::seekTo(int64_t pos)
{
    if (!file_ || pos < 0)
        return false;
    // Positions past the end are taken as the end; nothing is read until the next read.
    position_ = std::min(pos, fileSize_);
    return true;
}

bool QFileReader::seekToOffset(uint64_t pos)
{
    return seekTo(pos >= uint64_t(fileSize_) ? fileSize_ : int64_t(pos));
}

bool QFileReader::skipForward(int64_t count)
{
    if (!file_ || count < 0)
        return false;
    // Clamp instead of adding past the end: a hostile length cannot move the cursor beyond it.
    const int64_t room = fileSize_ - position_;
    return seekTo(count >= room ? fileSize_ : position_ + count);
}

bool QFileReader::writeAt(int64_t pos, const void* src, int64_t count)
{
    if (!file_ || pos < 0)
        return false;
    aheadLength_ = 0;  // the read-ahead block may hold the bytes being replaced
    osPosition_ = -1;
    if (!file_->seek(pos))
        return false;
    const int64_t written = file_->write(static_cast<const char*>(src), count);
    if (written > 0) {
        osPosition_ = pos + written;
        position_ = pos + written;
        fileSize_ = std::max(fileSize_, position_);
    }
    return written == count;
}

bool QFileReader::flushFile()
{
    if (!file_ || !file_->flush())
        return false;
#ifdef Q_OS_UNIX
    int result;
    do {
        result = ::fsync(file_->handle());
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
    Q_UNUSED(file)
    Q_UNUSED(at)
    Q_UNUSED(count)
    return 0;
#endif
}

constexpr int64_t kDurationFieldAt = 28;

}  // namespace

void QFileReader::rebuildIndexInPlace(int64_t at,
                                      const std::function<uint32_t(std::vector<uint8_t>& area)>& build)
{
    refusal_.clear();
    refusalStage_ = RefusalStage::None;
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
    if (!file_)
        return refuse(QStringLiteral("the file is not open"), RefusalStage::Repair);
    // The repair replaces bytes; it never makes a file longer.
    if (!endsWithinFile(QStringLiteral("index area"), uint64_t(at + size)))
        return refuse(refusal_, RefusalStage::Repair);
    std::vector<uint8_t> previous(area.size());
    uint8_t previousDuration[4];
    if (readAt(at, previous.data(), size) != size || readAt(kDurationFieldAt, previousDuration, 4) != 4)
        return refuse(QStringLiteral("cannot read the old index: %1").arg(file_->errorString()),
                      RefusalStage::Repair);
    if (const int error = reserveRoom(*file_, at, size))
        return refuse(QStringLiteral("no room to write the index: %1").arg(qt_error_string(error)),
                      RefusalStage::Repair);
    uint8_t durationBytes[4];
    ByteWriter field(durationBytes, sizeof durationBytes);
    field.u32(duration);
    if (writeAt(at, area.data(), size) && writeAt(kDurationFieldAt, durationBytes, 4) && flushFile())
        return true;
    const QString why = file_->errorString();
    // Put back what was there; whatever of it the storage still takes.
    const bool restored =
        writeAt(at, previous.data(), size) && writeAt(kDurationFieldAt, previousDuration, 4) && flushFile();
    return refuse(QStringLiteral("cannot write the index: %1; %2")
                      .arg(why,
                           restored ? QStringLiteral("the file was left as it was")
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
    if (!file_)
        return false;
    return seekTo(position_ - int64_t(frameHeaderSize(frameLayout())));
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
    const StartFrame rule = traits_->start;
    const QLatin1String what(startFrameName(rule));
    const bool checksSync = rule != StartFrame::FirstFrame && rule != StartFrame::KeyFrame;
    int passedOver = 0;
    int64_t resyncBytes = 0;
    // Each pass consumes a header or steps one byte on, so the search ends at the end of the file.
    for (;;) {
        const int64_t at = filePos();
        if (!readStoredFrame(start))
            return refuse(QStringLiteral("no %1 before the end of the file at %2")
                              .arg(what, number(uint64_t(fileSize_))));
        if (checksSync && !start.header.hasSyncWords()) {
            if (rule != StartFrame::ResyncedKeyFrame)
                return refuse(
                    QStringLiteral("wrong sync words in the frame header at %1").arg(number(uint64_t(at))));
            // Stray bytes: try again one byte further on, within a bounded distance.
            if (++resyncBytes > kMaxStartResyncBytes || !seekTo(at + 1))
                return refuse(QStringLiteral("no frame header within %1 bytes of the start of the frames")
                                  .arg(number(uint64_t(kMaxStartResyncBytes))));
            continue;
        }
        if (acceptsAsStart(rule, start.header, channel_))
            return true;
        if (++passedOver >= traits_->startSearchFrames)
            return refuse(
                QStringLiteral("no %1 among the first %2 frames").arg(what).arg(traits_->startSearchFrames));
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
        currentTime_ = frame.header.timestamp;
    frame.header.typeChannel = uint8_t(frame.header.typeChannel | channelBits);
    return deliverFrame(frame.header, out, frame.type);
}

void QFileReader::logSeek(int seconds) const
{
    if (traits_->seekLog == SeekLog::Pos)
        qDebug("dwPos = %d\r\n", seconds);
    else if (traits_->seekLog == SeekLog::TimeStamp)
        qDebug("dwTimeStamp = %d\r\n", seconds);
}

bool QFileReader::seekTarget(int seconds, const uint64_t* estimate, uint64_t& offset)
{
    offset = lookupSecond(seconds);
    if (offset != 0 && int64_t(offset) <= fileSize_)
        return true;
    if (estimate && indexEntryCount() == 0) {
        offset = *estimate;
        return true;
    }
    seekTo(fileSize_);
    return false;
}

void QFileReader::scanToVideoFrame(StoredFrame frame)
{
    // Each pass consumes at least one header, so the scan ends at the end of the file.
    for (;;) {
        if (frame.type == FrameVideo) {
            unreadFrameHeader();
            currentTime_ = frame.header.timestamp;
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
    if (storedType == FrameGps && traits_->gps == GpsPayload::TextDecoded)
        convertTextGpsPayload(*unit);
    else if (storedType == FrameAudio && traits_->audio == AudioPayload::VoiceHeaderAdded)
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
    QMutexLocker lock(&indexMutex_);
    index_.clear();
    index_.shrink_to_fit();
    currentEntry_ = 0;
}

void QFileReader::appendIndexEntry(const IndexEntry& entry)
{
    QMutexLocker lock(&indexMutex_);
    if (index_.size() < size_t(kMaxIndexEntries))
        index_.push_back(entry);
}

bool QFileReader::readStoredIndex(int64_t at, size_t count, const QString& what,
                                  std::vector<IndexEntry>& stored)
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
    if (traits_->index == IndexRule::SkipZeroEntries) {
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
    const bool sizeCheck = fileSize_ < (int64_t(1) << 32);
    uint32_t previous = 0;
    for (const IndexEntry& e : stored) {
        if (sizeCheck && int64_t(e.offset) >= fileSize_)
            break;
        if (uint32_t(e.offset - previous) > traits_->indexMaxGap)
            break;
        if (e.time == 0 && e.offset == 0)
            break;
        if (traits_->indexStopsAtAllOnes && e.time == 0xFFFFFFFFu && e.offset == 0xFFFFFFFFu)
            break;
        appendIndexEntry(e);
        previous = e.offset;
    }
}

uint32_t QFileReader::lookupSecond(int n)
{
    QMutexLocker lock(&indexMutex_);
    if (n < 0 || n >= int(index_.size()))
        return 0;
    currentEntry_ = n;
    return index_[size_t(n)].offset;
}

bool QFileReader::indexEntryAt(int n, IndexEntry& out) const
{
    QMutexLocker lock(&indexMutex_);
    if (n < 0 || n >= int(index_.size()))
        return false;
    out = index_[size_t(n)];
    return true;
}

uint32_t QFileReader::indexTimeSpan() const
{
    QMutexLocker lock(&indexMutex_);
    if (index_.empty())
        return 0;
    return index_.back().time - index_.front().time;
}

uint64_t QFileReader::estimatedOffset(int64_t base, uint32_t durationSeconds, int seconds) const
{
    if (durationSeconds == 0 || seconds < 0 || fileSize_ <= base)
        return 0;
    const uint64_t perSecond = uint64_t(fileSize_ - base) / durationSeconds;
    // Saturate rather than wrap: the result is only used as a seek target, clamped to the end.
    if (seconds != 0 && perSecond > UINT64_MAX / uint64_t(seconds))
        return UINT64_MAX;
    return perSecond * uint64_t(seconds);
}
