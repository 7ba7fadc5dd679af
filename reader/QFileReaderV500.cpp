// QFileReaderV500: opening, channel selection, reading, seeking and index repair of the
// multi-channel formats 0x500 to 0x600.
#include "reader/QFileReaderV500.h"

#include "reader/ByteReader.h"
#include "reader/FrameDemuxer.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace {

// Plays one channel out of a file that interleaves the frames of several. Opening depends on its
// order: header, channel table, channel choice, that channel's index block, demuxer, start frame,
// audio scan. Reading and seeking share one file position: the demuxer searches from it, and
// readAcceptedHeader moves it behind the accepted header, where deliverFrame takes over. The area
// offsets derive from the channel count, so they hold only once the header is parsed. Repair walks
// the frames again and builds a new index area, in which unused entries keep the fill value below.
constexpr uint8_t kIndexFillByte = 0xFF;
// Index offsets are 32-bit: frames beyond this position cannot be indexed.
constexpr int64_t kLargestIndexableOffset = 0xFFFFFFFFLL;

}  // namespace

// Both layouts take up the 12 bytes from 36 to 47 but place the audio code and the channel count
// differently. deviceWord is written only for the later layout, so the caller's value survives
// otherwise.
bool V500FileHeader::parseRest(ByteReader& in, ChannelTable layout, uint16_t& deviceWord)
{
    value36 = in.u32();
    byte40 = in.u8();
    if (layout == ChannelTable::NthPresent) {
        byte41 = in.u8();
        audioCode = in.u8();
        byte43 = in.u8();
        channelCount = in.u8();
        in.bytes(tail, sizeof tail);
        return in.ok();
    }
    // The later layout, converted: audio code from 41, N from 42, the device word from 44.
    audioCode = in.u8();
    channelCount = in.u8();
    in.skip(1);
    deviceWord = in.u16();
    in.skip(2);
    return in.ok();
}

QFileReaderV500::QFileReaderV500(int channel) : QFileReaderV500(channel, formats::kV500)
{ }

QFileReaderV500::QFileReaderV500(int channel, const FormatTraits& traits) : QFileReaderV400(channel, traits)
{ }

int64_t QFileReaderV500::indexAreaStart() const
{
    // With 4 channels the table ends, and the index area starts, at 48 + 8 × 4 = 80.
    return int64_t(V500FileHeader::kSize) + int64_t(ChannelEntry::kSize) * m_fileHeaderV500.channelCount;
}

int64_t QFileReaderV500::alarmAreaStart() const
{
    // With 4 channels this is 80 + 4 × 28800 = 115280. Each table entry has an index block,
    // whether or not its channel is present.
    return indexAreaStart() + kIndexBlockSize * m_fileHeaderV500.channelCount;
}

int64_t QFileReaderV500::framesStart() const
{
    // The table's size counts whenever the format has an alarm area, even if its content is not
    // read; otherwise the first frame header would be sought inside the table.
    return alarmAreaStart() + (traits().alarms != AlarmArea::None ? int64_t(kAlarmTableSize) : 0);
}

void QFileReaderV500::rewind()
{
    seekTo(framesStart());
}

// ---------------------------------------------------------------------------------------------
// Opening

bool QFileReaderV500::parseFile()
{
    uint8_t bytes[V500FileHeader::kSize];
    if (!readFileHeader(bytes, m_fileHeaderV500))
        return false;
    std::memcpy(rawHeader_, bytes, sizeof rawHeader_);
    ByteReader rest(bytes, sizeof bytes);
    rest.seek(FileHeaderStart::kSize);
    m_fileHeaderV500.parseRest(rest, traits().channels, deviceWord_);
    // Channel numbers start at 1 and 0 asks for the first present channel, so a negative number
    // has no meaning and would put the index block before its area.
    if (channel_ < 0)
        return refuse(QStringLiteral("channel %1 asked for").arg(channel_));

    std::vector<ChannelEntry> table;
    if (!readChannelTable(table))
        return false;
    if (channel_ == 0)
        channel_ = presentChannels_[0];
    else
        selectChannel(table);
    // Only a request for channel 0 can end here, when no table entry is present. A non-zero
    // request that matches nothing keeps its number and leaves selectedEntry_ zeroed.
    if (channel_ == 0)
        return refuse(
            QStringLiteral("no channel present in the channel table of %1 entries").arg(table.size()));

    if (!loadChannelIndex())
        return false;
    // The readers of the file's other channels share their demuxer with this one.
    if (!demuxer_)
        demuxer_ = std::make_shared<FrameDemuxer>(file(), traits());
    // An unreadable alarm table does not stop the opening; the flag records whether the whole
    // table was read.
    if (traits().alarms == AlarmArea::Read && seekTo(alarmAreaStart()))
        alarmTableValid_ = readExact(alarmTable_.get(), int64_t(kAlarmTableSize));
    StoredFrame start;
    rewind();
    if (!findStartFrame(start))
        return false;
    startTime_ = currentTime_ = start.header.timestamp;
    // This needs the demuxer and the chosen channel, because it reads through readNextFrame. It
    // leaves the file position further on, hence the rewind after it.
    scanForAudio();
    rewind();
    if (traits().nameFromHeader)
        name_ = m_fileHeaderV500.name();
    return true;
}

bool QFileReaderV500::readChannelTable(std::vector<ChannelEntry>& table)
{
    // N is one byte, so at most 255 entries of 8 bytes.
    const size_t n = m_fileHeaderV500.channelCount;
    // The index area starts where the table ends, so this checks that the whole table is in the
    // file before it is read.
    if (!endsWithinFile(QStringLiteral("channel table of %1 entries").arg(n), uint64_t(indexAreaStart())))
        return false;
    std::vector<uint8_t> bytes(n * ChannelEntry::kSize);
    if (!seekTo(int64_t(V500FileHeader::kSize)) || !readExact(bytes.data(), int64_t(bytes.size())))
        return refuse(QStringLiteral("cannot read the channel table"));
    table.resize(n);
    int present = 0;
    for (size_t i = 0; i < n; ++i) {
        table[i].parse(bytes.data() + i * ChannelEntry::kSize, ChannelEntry::kSize);
        // The list holds 1-based table positions, not the entries' number bytes, packed from the
        // front with zeros behind. Entries 0 and 2 present give 1, 3, 0 and so on; present entries
        // after the eighth are not listed.
        if (table[i].present && present < kMaxPresentChannels)
            presentChannels_[present++] = int(i) + 1;
    }
    return true;
}

void QFileReaderV500::selectChannel(const std::vector<ChannelEntry>& table)
{
    if (traits().channels == ChannelTable::NthPresent) {
        // The requested number counts present channels: the n-th present entry is taken.
        int seen = 0;
        for (size_t i = 0; i < table.size(); ++i) {
            // The counter advances only on present entries. With entries 0, 2 and 3 present, a
            // request for 2 matches at i = 2, and the channel becomes 3.
            if (table[i].present && ++seen == channel_) {
                selectedEntry_ = table[i];
                channel_ = int(i) + 1;
                // Leaving at once matters because channel_ has just changed: in the example above,
                // entry 3 would raise the counter to 3 and match again.
                return;
            }
        }
        return;
    }
    // The first present entry whose channel number matches; the channel stays the number asked.
    for (const ChannelEntry& entry : table) {
        if (entry.present && entry.number == channel_) {
            selectedEntry_ = entry;
            return;
        }
    }
}

bool QFileReaderV500::loadChannelIndex()
{
    // A channel beyond the table has no index block of its own (the bytes there belong to other
    // channels, the alarm table or the frames): it is read without an index.
    if (channel_ > int(m_fileHeaderV500.channelCount)) {
        // A zero duration also makes seekToSecond return without moving.
        m_fileHeaderV500.duration = 0;
        return true;
    }
    std::vector<IndexEntry> stored;
    // Blocks are found by channel number, counted from 1. For channel 3 of 4 the block starts at
    // 80 + 2 × 28800 = 57680.
    const int64_t blockAt = indexAreaStart() + int64_t(channel_ - 1) * kIndexBlockSize;
    if (!readStoredIndex(blockAt, kIndexEntriesPerChannel,
                         QStringLiteral("index block of channel %1").arg(channel_), stored))
        return false;
    appendStoredIndex(stored);
    // Whole seconds, rounded down, unlike the 0x400 formats: 59400 ms gives 59, and a span below
    // 1000 ms gives 0, which disables seeking.
    m_fileHeaderV500.duration = index_.timeSpan() / 1000;
    // The first version of the layout says what it computed.
    if (traits().channels == ChannelTable::NthPresent)
        qDebug("m_fileHeaderV500.dwDuration = %d\r\n", int(m_fileHeaderV500.duration));
    return true;
}

void QFileReaderV500::scanForAudio()
{
    // The scan reads frames ahead; the reader still stands at the start of the recording after it.
    const uint64_t startTime = currentTime_;
    rewind();
    // The limit counts frames delivered for this channel, channel-less GPS included, not headers
    // passed over. Audio that first appears after these 50 frames is not reported by hasAudio.
    for (int i = 0; i < kAudioScanFrames; ++i) {
        QMemUnit* unit = nullptr;
        if (!readNextFrame(&unit))
            break;
        FrameHeader h;
        // The type is decoded before the unit is deleted; this loop owns each unit it receives.
        const bool audio = decodeRecordHeader(*unit, h) && h.type() == FrameAudio;
        delete unit;
        if (audio) {
            audioFound_ = true;
            break;
        }
    }
    currentTime_ = startTime;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool QFileReaderV500::isOwnFrame(const FrameHeader& header) const
{
    // GPS frames on channel 0 belong to no single channel, so a reader of any channel accepts
    // them.
    return header.channel() == channel_ || (header.channel() == 0 && header.type() == FrameGps);
}

bool QFileReaderV500::isAuxFrame(const FrameHeader& header) const
{
    if (header.channel() != 0)
        return false;
    if (traits().aux == AuxFrames::ChannelLessAudio)
        return header.type() == FrameAudio;
    // This includes channel-less GPS frames, which readNextFrame accepts too. Both calls advance
    // the same position, so whichever gets there first consumes the frame.
    return header.type() != FrameVideo && header.type() != FrameAudio;
}

bool QFileReaderV500::readAcceptedHeader(FrameHeader& header,
                                         bool (QFileReaderV500::*accept)(const FrameHeader&) const)
{
    if (!isOpen() || !demuxer_)
        return false;
    // The demuxer follows the frames from this reader's position, as reading their headers here
    // would, and the reader then stands where that reading would leave it.
    DemuxedFrame frame;
    int64_t stop = 0;
    const bool found = demuxer_->next(
        filePos(), [this, accept](const FrameHeader& h) { return (this->*accept)(h); }, frame, stop);
    if (!found) {
        // The position moves even on failure, so a repeated call continues from where the search
        // stopped instead of scanning the same frames again.
        seekTo(stop);
        return false;
    }
    // The payload follows the header directly, and deliverFrame reads from the current position.
    seekTo(frame.offset + int64_t(frameHeaderSize(frameLayout())));
    header = frame.header;
    return true;
}

bool QFileReaderV500::readNextFrame(QMemUnit** out)
{
    if (out)
        *out = nullptr;
    FrameHeader h;
    if (!readAcceptedHeader(h, &QFileReaderV500::isOwnFrame))
        return false;
    // Only the channel's own video sets the playback time; audio and GPS frames leave it alone.
    if (h.isVideo() && h.channel() == channel_)
        currentTime_ = h.timestamp;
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

// ---------------------------------------------------------------------------------------------
// Seeking

void QFileReaderV500::seekToSecond(int seconds)
{
    if (!isOpen() || m_fileHeaderV500.duration == 0)
        return;
    logSeek(seconds);
    uint64_t offset = 0;
    // No estimate is offered, unlike in the 0x400 formats. Without a target the reader stays where
    // it was.
    if (!seekTarget(seconds, nullptr, offset))
        return;
    qDebug("dwSeek = %d\r\n", int(offset));
    seekToOffset(offset);
    FrameHeader h;
    if (!readFrameHeader(h) || atEnd() || !h.hasSyncWords())
        return;
    if (h.isVideo() && h.channel() == channel_) {
        // The header is given back so that the next readNextFrame delivers this very frame.
        unreadFrameHeader();
        currentTime_ = h.timestamp;
    } else {
        // Skipping the payload puts the reader on the next header; currentTime_ waits for the next
        // own video frame.
        skipPayload(h);
    }
}

// ---------------------------------------------------------------------------------------------
// Repair

uint32_t QFileReaderV500::buildRepairedIndex(std::vector<uint8_t>& area)
{
    const int n = m_fileHeaderV500.channelCount;
    const int indexed = std::min(n, kMaxPresentChannels);
    // The area covers all n channels, but only the first eight get entries; the blocks of further
    // channels stay filled.
    area.assign(size_t(n) * size_t(kIndexBlockSize), kIndexFillByte);
    std::vector<uint32_t> firstKeyTime(size_t(indexed), 0);
    std::vector<uint32_t> counts(size_t(indexed), 0);

    rewind();
    // Each pass consumes at least one header, so the scan ends at the end of the file.
    for (;;) {
        // Taken before the header is read, because an index entry must point at the header itself.
        const int64_t headerAt = filePos();
        FrameHeader h;
        if (headerAt > kLargestIndexableOffset || !readFrameHeader(h) || atEnd() || h.isEndMarker() ||
            !h.hasSyncWords())
            break;
        // A frame cut off by the end of the file is not indexed: a seek there could not read it.
        if (h.length > uint64_t(fileSize() - filePos()))
            break;
        const int c = h.channel();
        // The range check excludes channel-less frames and keeps the accesses to both vectors in
        // bounds.
        if (h.isVideo() && h.isKeyFrame() && c >= 1 && c <= indexed) {
            // Only the low 32 bits are kept. The unsigned difference survives a wrap: from
            // 0xFFFFFF00 to 0x00000100 it is 512.
            const uint32_t time = uint32_t(h.timestamp);
            uint32_t& first = firstKeyTime[size_t(c - 1)];
            if (first == 0)
                first = time;
            uint32_t& count = counts[size_t(c - 1)];
            // 3600 entries of 8 bytes fill a block exactly, so one more would run into the next
            // channel's block. The scan goes on for the other channels.
            if (int(count) < kIndexEntriesPerChannel) {
                ByteWriter out(area.data(), area.size());
                // The third entry of channel 2 goes to 1 × 28800 + 2 × 8 = 28816.
                out.seek(size_t(c - 1) * size_t(kIndexBlockSize) + size_t(count) * kIndexEntrySize);
                out.u32(time - first);
                out.u32(uint32_t(headerAt));
                ++count;
            }
        }
        skipPayload(h);
    }
    return counts.empty() ? 0 : counts[0];
}

void QFileReaderV500::fixFile()
{
    // The rebuilt area is as long as the stored one, n blocks, so it ends at alarmAreaStart() and
    // leaves alarm table and frames in place.
    rebuildIndexInPlace(indexAreaStart(),
                        [this](std::vector<uint8_t>& area) { return buildRepairedIndex(area); });
}

// ---------------------------------------------------------------------------------------------
// Accessors

void QFileReaderV500::getFileInfo(FileInfoRecord* info) const
{
    if (!info)
        return;
    m_fileHeaderV500.fillFileInfo(*info);
    // Picture values come from the selected table entry and stay 0 if none was selected; the audio
    // code applies to the whole file.
    info->frameRate = selectedEntry_.frameRate;
    info->width = selectedEntry_.width;
    info->height = selectedEntry_.height;
    info->audioCode = m_fileHeaderV500.audioCode;
    info->channelCount = m_fileHeaderV500.channelCount;
    info->presentChannels = uint32_t(channelCount());
}

int QFileReaderV500::channelCount() const
{
    const int limit = std::min(int(m_fileHeaderV500.channelCount), kMaxPresentChannels);
    int count = 0;
    for (int i = 0; i < limit; ++i) {
        if (presentChannels_[i] != 0)
            ++count;
    }
    return count;
}

int QFileReaderV500::channelAt(int index) const
{
    // 0 stands for both an index out of range and an unused slot, as real channels start at 1.
    return index >= 0 && index < kMaxPresentChannels ? presentChannels_[index] : 0;
}

uint16_t QFileReaderV500::deviceType() const
{
    // Stays 0 for the first header layout, which has no such word.
    return deviceWord_;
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
    return audioFound_;
}

int QFileReaderV500::frameRate() const
{
    return selectedEntry_.frameRate;
}

int QFileReaderV500::videoWidth() const
{
    return selectedEntry_.width;
}

int QFileReaderV500::videoHeight() const
{
    return selectedEntry_.height;
}
