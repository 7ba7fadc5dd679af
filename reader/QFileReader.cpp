// QFileReader: base behaviour shared by every format reader: the default operations, refusals,
// opening on a shared file, frame headers and delivery, seeking, readFrame stepping and the repair.
#include "reader/QFileReader.h"

#include "reader/ByteReader.h"
#include "reader/FrameDemuxer.h"
#include "reader/GpsRecord.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

QFileReader::QFileReader(int channel) : QFileReader(channel, formats::kNone)
{ }

// traits is kept by address and must outlive the reader. The table is allocated without throwing;
// a constructor cannot refuse, so attach reports a missing table later.
QFileReader::QFileReader(int channel, const FormatTraits& traits)
    : traits_(&traits), channel_(channel), alarmTable_(new (std::nothrow) uint8_t[kAlarmTableSize])
{
    // Only the first four bytes are cleared; the rest of the table stays uninitialised, and attach
    // marks the table as not valid.
    if (alarmTable_)
        std::memset(alarmTable_.get(), 0, 4);
}

QFileReader::~QFileReader()
{
    close();
}

bool QFileReader::open(const QString& path, bool writable)
{
    // The old file is let go before the new one is opened, so a failed open leaves the reader
    // closed rather than on the previous recording.
    close();
    QString why;
    std::shared_ptr<RecordingFile> file = RecordingFile::open(path, writable, &why);
    if (!file)
        return refuse(why, RefusalStage::FileAccess);
    return attach(std::move(file));
}

bool QFileReader::attach(std::shared_ptr<RecordingFile> file, std::shared_ptr<FrameDemuxer> demuxer)
{
    // Refusal state is reset after close, so what parseFile finds is all that a caller sees. The
    // file may be shared with other readers, and demuxer may be null.
    close();
    refusal_.clear();
    refusalStage_ = RefusalStage::None;
    alarmTableValid_ = false;
    if (!file)
        return refuse(QStringLiteral("the file is not open"), RefusalStage::FileAccess);
    if (!alarmTable_)  // out of memory when the reader was made
        return refuse(QStringLiteral("out of memory"), RefusalStage::FileAccess);
    // Path and identity must be taken before file is moved into the cursor. Both outlive close:
    // reopenForWriting needs the path, and rebuildIndexInPlace hands the identity to the rewrite.
    path_ = file->path();
    checked_ = file->identity();
    cursor_.attach(std::move(file));
    demuxer_ = std::move(demuxer);
    // parseFile runs last because it reads through the cursor and may use the demuxer.
    if (parseFile())
        return true;
    // close leaves refusal_ and refusalStage_ alone, so the reason parseFile gave is still there
    // for the caller.
    close();
    return false;
}

bool QFileReader::parseFile()
{
    // The base class knows no layout. A format reader has to supply its own parseFile, or attach
    // ends in this refusal.
    return refuse(QStringLiteral("no format"), RefusalStage::Signature);
}

void QFileReader::close()
{
    // Path, refusal and repair results are kept, so a closed reader can still explain itself and
    // be reopened for a repair.
    cursor_.detach();
    demuxer_.reset();
    index_.clear();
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
    return cursor_.atEnd();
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
    // Times are in milliseconds and the fraction is dropped: a start of 1000 and a current time of
    // 62500 give 61 seconds.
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
    // 25 frames a second give 40 ms, and 30 give 33 after integer division. An unknown rate of 0
    // must not reach the division and falls back to 40 ms.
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
    if (!isOpen() || atEnd())
        return false;
    // Auxiliary frames are read in file order, and step has no effect on them.
    if (aux)
        return readNextAuxFrame(out);
    // A step of 1 or -1 goes to the neighbouring index entry first; other values read on from the
    // current position. Offset 0 is where the file header lies, so it stands for no entry. A
    // failed step returns before a frame is read.
    if (step == 1 || step == -1) {
        uint32_t offset = 0;
        if (!index_.step(step, offset) || offset == 0 || !seekToOffset(offset))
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
    if (isOpen())
        seekToOffset(pos);
}

int64_t QFileReader::filePos() const
{
    return cursor_.position();
}

// ---------------------------------------------------------------------------------------------
// Refusals

bool QFileReader::refuse(const QString& why, RefusalStage stage)
{
    // Returning false lets callers record the reason and fail in one statement. A later refusal
    // replaces an earlier one.
    refusal_ = why;
    refusalStage_ = stage;
    return false;
}

bool QFileReader::endsWithinFile(const QString& what, uint64_t end)
{
    // end is one past the last byte, so an area that ends exactly at the file size passes.
    if (end <= uint64_t(fileSize()))
        return true;
    return refuse(QStringLiteral("%1 ends at %2, past the end of the file at %3")
                      .arg(what, number(end), number(uint64_t(fileSize()))));
}

QString QFileReader::number(uint64_t value)
{
    // The locale is fixed so that messages read the same on all systems: 1234567 becomes
    // "1,234,567".
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(qulonglong(value));
}

bool QFileReader::readFileHeader(uint8_t* bytes, FileHeaderStart& start)
{
    // bytes must have room for the format's full headerSize. Signature and version are checked
    // before the length, so a cut-off recording is refused as too short for its header, not as an
    // unknown file.
    const int64_t size = traits_->headerSize;
    if (!seekTo(0))
        return refuse(QStringLiteral("the file is not open"), RefusalStage::FileAccess);
    // A short read is allowed here; the part that arrived is enough to judge the signature.
    const int64_t got = readUpTo(bytes, size);
    if (got < int64_t(kSignatureSize))
        return refuse(QStringLiteral("the file is %1 bytes long, too short for a recording")
                          .arg(number(uint64_t(fileSize()))),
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
    // Kept only once the version is accepted. start, by contrast, is filled even when the call
    // then refuses.
    versionWord_ = start.version;
    return endsWithinFile(QStringLiteral("%1 file header").arg(QLatin1String(traits_->name)), uint64_t(size));
}

bool QFileReader::reopenForWriting()
{
    // A file that is already attached is used as it is, in whatever mode it was opened.
    if (isOpen())
        return true;
    if (path_.isEmpty())
        return refuse(QStringLiteral("the file is not open"), RefusalStage::Repair);
    QString why;
    std::shared_ptr<RecordingFile> file = RecordingFile::open(path_, true, &why);
    // cursor_ is touched only after a successful open, so a failure leaves the reader closed.
    if (!file)
        return refuse(why, RefusalStage::Repair);
    cursor_.attach(std::move(file));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Repair

namespace {

// Place of the 32-bit length within the file, which the repair writes together with the index.
constexpr int64_t kDurationFieldAt = 28;

QByteArray bytesOf(const std::vector<uint8_t>& area)
{
    // This constructor copies the bytes, so the patch does not depend on the life of area.
    return QByteArray(reinterpret_cast<const char*>(area.data()), int(area.size()));
}

QByteArray durationField(uint32_t duration)
{
    uint8_t bytes[4];
    ByteWriter field(bytes, sizeof bytes);
    field.u32(duration);
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

void QFileReader::rebuildIndexInPlace(int64_t at,
                                      const std::function<uint32_t(std::vector<uint8_t>& area)>& build)
{
    refusal_.clear();
    refusalStage_ = RefusalStage::None;
    repairNote_.clear();
    // Failed is set before anything can go wrong, so each early exit, a refused rewrite and a
    // caught exception all leave the right outcome without setting it again.
    repairOutcome_ = RepairOutcome::Failed;
    if (!reopenForWriting())
        return;
    try {
        std::vector<uint8_t> area;
        // build reads the frames, fills area with the new index and returns the length to store.
        // Both patches go to one rewrite call, so index and length are handed over as a pair.
        const uint32_t duration = build(area);
        const std::vector<RecordingFile::Patch> patches = {{at, bytesOf(area)},
                                                           {kDurationFieldAt, durationField(duration)}};
        QString why;
        // checked_ is the identity taken when the recording was attached, not one taken now, so
        // the rewrite is given the file that was parsed as its reference.
        switch (cursor_.file()->rewrite(patches, checked_, &why)) {
        case RecordingFile::Rewrite::Written:
            repairOutcome_ = RepairOutcome::Repaired;
            break;
        case RecordingFile::Rewrite::Unchanged:
            repairOutcome_ = RepairOutcome::NothingToRepair;
            repairNote_ = QStringLiteral("the index and the length in the file are those of its frames");
            break;
        case RecordingFile::Rewrite::Refused:
            refuse(why, RefusalStage::Repair);
            break;
        }
    } catch (const std::bad_alloc&) {
        // Building the index can need much memory. The exception stops here, and callers see an
        // ordinary refusal.
        refuse(QStringLiteral("out of memory"), RefusalStage::Repair);
    }
}

void QFileReader::nothingToRepair(const QString& why)
{
    refusal_.clear();
    refusalStage_ = RefusalStage::None;
    repairOutcome_ = RepairOutcome::NothingToRepair;
    repairNote_ = why;
}

// ---------------------------------------------------------------------------------------------
// Frame headers and delivery

bool QFileReader::readFrameHeader(FrameHeader& out)
{
    // The buffer must hold the largest header that frameHeaderSize can return; a new layout above
    // 32 bytes needs more room here and in readStoredFrame.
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
    // Some layouts store the frame type in a byte of its own, others pack it with the channel.
    // Callers should use this type rather than header.type(), which may differ.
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
    if (!isOpen())
        return false;
    // Valid only straight after a header was read, while the cursor stands at the payload: it
    // steps back by one header of the current layout.
    return seekTo(filePos() - int64_t(frameHeaderSize(frameLayout())));
}

namespace {

bool acceptsAsStart(StartFrame rule, const FrameHeader& header, int channel)
{
    // The three key frame rules accept the same frames; they differ in how findStartFrame treats
    // sync words. Only OwnVideoFrame looks at the channel.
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
    // Reached for a value outside the enumeration; it accepts nothing.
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
    // On success the cursor stands after the accepted header, at its payload. A caller that wants
    // to read the frame again has to call unreadFrameHeader.
    const StartFrame rule = traits_->start;
    const QLatin1String what(startFrameName(rule));
    // FirstFrame and KeyFrame take headers without looking at their sync words; the other rules
    // check them.
    const bool checksSync = rule != StartFrame::FirstFrame && rule != StartFrame::KeyFrame;
    int passedOver = 0;
    int64_t resyncBytes = 0;
    // Each pass consumes a header or steps one byte on, so the search ends at the end of the file.
    for (;;) {
        const int64_t at = filePos();
        if (!readStoredFrame(start))
            return refuse(QStringLiteral("no %1 before the end of the file at %2")
                              .arg(what, number(uint64_t(fileSize()))));
        if (checksSync && !start.header.hasSyncWords()) {
            if (rule != StartFrame::ResyncedKeyFrame)
                return refuse(
                    QStringLiteral("wrong sync words in the frame header at %1").arg(number(uint64_t(at))));
            // Stray bytes: try again one byte further on, within a bounded distance.
            if (++resyncBytes > kMaxStartResyncBytes || !seekTo(at + 1))
                return refuse(QStringLiteral("no frame header within %1 bytes of the start of the frames")
                                  .arg(number(uint64_t(kMaxStartResyncBytes))));
            // Bytes stepped over do not count towards passedOver. resyncBytes is never reset, so
            // its limit covers the whole search and not each gap.
            continue;
        }
        if (acceptsAsStart(rule, start.header, channel_))
            return true;
        // Counting before comparing makes the limit exact: with startSearchFrames 3, the third
        // unsuitable frame ends the search.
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
    // Sync words are required here, so damage ends the reading instead of giving out a frame of
    // arbitrary length.
    if (!readStoredFrame(frame) || !frame.header.hasSyncWords())
        return false;
    // Only video moves the clock; audio and GPS frames leave elapsedSeconds where the last video
    // frame put it.
    if (frame.type == FrameVideo)
        currentTime_ = frame.header.timestamp;
    // The bits are added to the header that the caller receives. The type goes along separately
    // because deliverFrame picks its conversion by the stored type, not by this changed byte.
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
    // 0 from the lookup means no entry. An entry past the end of the file, as in a cut-off
    // recording, is turned down as well.
    offset = index_.lookup(seconds);
    if (offset != 0 && int64_t(offset) <= fileSize())
        return true;
    // An estimate serves only a recording without index entries; where entries exist, a second
    // they do not cover fails.
    if (estimate && indexEntryCount() == 0) {
        offset = *estimate;
        return true;
    }
    // Parking at the end makes a failed seek look like the end of the recording, so the next read
    // stops instead of going on from the old place.
    seekTo(fileSize());
    return false;
}

void QFileReader::scanToVideoFrame(StoredFrame frame)
{
    // Each pass consumes at least one header, so the scan ends at the end of the file.
    for (;;) {
        if (frame.type == FrameVideo) {
            // The header goes back so that the next read delivers this very frame. currentTime_ is
            // set at once, so the position is right before that read.
            unreadFrameHeader();
            currentTime_ = frame.header.timestamp;
            return;
        }
        skipPayload(frame.header);
        // When no video frame follows, the cursor stays where the scan stopped and currentTime_
        // keeps its old value.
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

bool QFileReader::scanKeyFrames(KeyFrameScan& scan, int frames)
{
    // Also marks the scan as done when the reader is closed, so a caller that loops until true
    // comes to an end.
    if (scan.done_ || !isOpen())
        return scan.done_ = true;
    // Playback shares this cursor. Its position is saved here and put back after the slice, so the
    // two can alternate on one thread.
    const int64_t kept = filePos();
    // The first slice lets the format's rewind find the first frame; later slices go on from
    // next_.
    if (scan.next_ < 0) {
        rewind();
        scan.next_ = filePos();
    }
    // Multi-channel files file each key frame under the channel its header names.
    const bool channels = traits().channels != ChannelTable::None;
    seekTo(scan.next_);
    for (int n = 0; n < frames; ++n) {
        const int64_t at = filePos();
        StoredFrame frame;
        // The tests run in order: the header fields mean something only after a full read, and the
        // remaining size is taken behind the header, so it is compared with the payload alone. The
        // length limit is tested even if the file is long enough.
        if (at > int64_t(UINT32_MAX) || !readStoredFrame(frame) || atEnd() || frame.header.isEndMarker() ||
            !frame.header.hasSyncWords() || frame.header.length > kMaxPayloadLength ||
            frame.header.length > uint64_t(fileSize() - filePos())) {
            // at is where the failing header begins, so endOffset leaves that frame out.
            scan.finish(at);
            break;
        }
        ++scan.framesRead_;
        const int channel = channels ? frame.header.channel() : 0;
        if (frame.type == FrameVideo && frame.header.isKeyFrame() &&
            !scan.addKeyFrame(channel, frame.header.timestamp, at)) {
            // A key frame whose time cannot be filed ends the scan in front of it, though
            // framesRead_ has already counted it.
            scan.finish(at);
            break;
        }
        skipPayload(frame.header);
        // Updated once per accepted frame, so each slice resumes at a frame boundary.
        scan.next_ = filePos();
    }
    seekTo(kept);
    return scan.done_;
}

bool QFileReader::skipPayload(const FrameHeader& header)
{
    return skipForward(header.length);
}

bool QFileReader::deliverFrame(const FrameHeader& header, QMemUnit** out, uint8_t storedType)
{
    // Cleared first, so a caller that ignores the result finds null and not an old unit.
    if (out)
        *out = nullptr;
    // The length comes from the file, so it is checked before readExact writes that many bytes
    // into a unit of fixed size.
    if (!out || header.length > kMaxPayloadLength)
        return false;
    // The unit and its buffer are allocated separately, and either can fail. unique_ptr frees the
    // unit on each failed exit; on success release passes ownership to the caller.
    std::unique_ptr<QMemUnit> unit(new (std::nothrow) QMemUnit);
    if (!unit || !unit->data)
        return false;
    encodeRecordHeader(header, unit->data);
    if (!readExact(unit->payloadArea(), header.length))
        return false;
    // Must come before the conversions below, which read the stored size through unit.payload().
    unit->setPayloadLength(header.length);
    if (storedType == FrameGps && traits_->gps == GpsPayload::TextDecoded)
        convertTextGpsPayload(*unit);
    else if (storedType == FrameAudio && traits_->audio == AudioPayload::VoiceHeaderAdded)
        addVoiceFrameHeader(*unit);
    *out = unit.release();
    return true;
}

void QFileReader::convertTextGpsPayload(QMemUnit& unit)
{
    const ByteSpan stored = unit.payload();
    if (!stored.data)
        return;
    // The text is decoded into a local record before encodeDecodedGps writes over the same payload
    // area; writing straight from the text would destroy fields not yet read.
    const DecodedGpsRecord record = decodeTextGps(stored.data, stored.size);
    encodeDecodedGps(record, unit.payloadArea());
    unit.setPayloadLength(uint32_t(kDecodedGpsSize));
}

void QFileReader::addVoiceFrameHeader(QMemUnit& unit)
{
    static const uint8_t kVoiceFrameHeader[4] = {0x00, 0x01, 0xA0, 0x00};
    const ByteSpan held = unit.payload();
    // Both of the first two bytes are looked at below.
    if (held.size < 2)
        return;
    uint8_t* payload = unit.payloadArea();
    // A first byte of 0 or a second byte of 1 counts as a voice header already in place, so the
    // frame is left alone and a second pass adds nothing.
    if (payload[0] == 0 || payload[1] == 1)
        return;
    const uint32_t stored = uint32_t(held.size);
    // A frame without four spare bytes is delivered unchanged rather than refused.
    if (stored > kMaxPayloadLength - sizeof kVoiceFrameHeader)
        return;
    // Source and target overlap, which memmove allows and memcpy does not. The shift has to come
    // before the header is written over the first four bytes.
    std::memmove(payload + sizeof kVoiceFrameHeader, payload, stored);
    std::memcpy(payload, kVoiceFrameHeader, sizeof kVoiceFrameHeader);
    unit.setPayloadLength(stored + uint32_t(sizeof kVoiceFrameHeader));
    FrameHeader header;
    // The record header written by deliverFrame still has the old length, so it is read back,
    // corrected and written again: 160 stored bytes become 164.
    decodeRecordHeader(unit, header);
    header.length = stored + uint32_t(sizeof kVoiceFrameHeader);
    encodeRecordHeader(header, unit.data);
}

// ---------------------------------------------------------------------------------------------
// Second index

bool QFileReader::readStoredIndex(int64_t at, size_t count, const QString& what,
                                  std::vector<IndexEntry>& stored)
{
    // The sum is made in 64 bits and checked before the buffer is allocated, so a damaged count is
    // refused instead of asking for a huge amount of memory.
    const uint64_t end = uint64_t(at) + uint64_t(count) * kIndexEntrySize;
    if (!endsWithinFile(what, end))
        return false;
    std::vector<uint8_t> bytes(count * kIndexEntrySize);
    if (!seekTo(at) || !readExact(bytes.data(), int64_t(bytes.size())))
        return refuse(QStringLiteral("cannot read the %1 at %2").arg(what, number(uint64_t(at))));
    // stored is replaced only here; each refusal above leaves it as it was.
    stored = SecondIndex::parse(bytes.data(), count);
    return true;
}

void QFileReader::appendStoredIndex(const std::vector<IndexEntry>& stored)
{
    index_.appendStored(stored, *traits_, fileSize());
}

uint64_t QFileReader::estimatedOffset(int64_t base, uint32_t durationSeconds, int seconds) const
{
    // These cases have no meaningful estimate. The last one also keeps the subtraction below from
    // going negative and turning into a huge unsigned number.
    if (durationSeconds == 0 || seconds < 0 || fileSize() <= base)
        return 0;
    // An average rate: 10,001,000 bytes with base 1,000 over 100 seconds give 100,000 a second, so
    // second 30 gives 3,000,000. base is not added to the result.
    const uint64_t perSecond = uint64_t(fileSize() - base) / durationSeconds;
    // Saturate rather than wrap: the result is only used as a seek target, clamped to the end.
    if (seconds != 0 && perSecond > UINT64_MAX / uint64_t(seconds))
        return UINT64_MAX;
    return perSecond * uint64_t(seconds);
}
