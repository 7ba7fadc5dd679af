// The recording writer engine: creates the files of a recording, streams frames into them in
// the layout of the chosen version, keeps the second indexes while frames are written, and at
// the end fills in the header fields, index areas, end marker or trailer and the chosen damage.
#include "tools/recwriter/RecordingWriter.h"

#include "tools/recwriter/FormatLayout.h"
#include "tools/recwriter/LittleEndian.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace recwriter {

namespace {

constexpr int kIndexEntryBytes = 8;
// The area has a fixed size in each file, however short the recording is. Entries beyond the
// capacity are not noted.
constexpr int kV700IndexCapacity = kV700IndexAreaBytes / kIndexEntryBytes;  // 3605
// One entry per second for a whole day, 86400 in all. Nothing is reserved for it, because this
// index is appended after the frames.
constexpr int kV120IndexCapacity = 24 * 3600;
// Both the table entry count and the extra data length are stored in a single header byte, hence
// the two limits of 255.
constexpr int kMaxChannelEntries = 255;
constexpr int kMaxExtraData = 255;

// The second index of one channel as it grows.
struct IndexList {
    std::vector<IndexEntry> entries;
    // Starts below zero so that a frame in second 0 counts as a new second in noteIndex().
    int64_t lastSecond = -1;
    // Time of the first entry in this list, which relative index times are counted from.
    uint32_t firstTime = 0;
};

// One file being written. Frames go out in sequence with append(), and reserved parts are filled
// later with writeAt(). Since append() does not seek, a file's appends must be finished before the
// first writeAt() on it.
struct OutFile {
    QFile file;
    WrittenFile info;
    // Kept by append() alone and not moved by writeAt(), so it also marks the end of the file's
    // content before any damage.
    uint64_t position = 0;  // where the next byte goes
    uint64_t loggedPayloadBytes = 0;
    // Negative means no cut was chosen. The cut is noted while frames are written and carried out
    // in applyDamage().
    int64_t cutOffset = -1;  // file length after a chosen cut
};

// The result must be the same at open() and at finish(): it sizes the space reserved before the
// V400 frames and later the index written into that space. A negative length in seconds counts as
// zero there.
int indexCapacity(const RecordingSpec& spec)
{
    switch (familyOf(spec.version)) {
    case Family::V120:
        return kV120IndexCapacity;
    case Family::V400:
        return std::max(0, spec.seconds);
    case Family::V500:
        return kIndexEntriesPerChannel;
    case Family::V700:
        return kV700IndexCapacity;
    }
    return 0;
}

// Stored bytes of an index area: entries (shifted when asked), then fill up to capacity.
QByteArray indexBytes(const std::vector<IndexEntry>& entries, int capacity, char fill, int64_t offsetShift)
{
    QByteArray bytes;
    bytes.reserve(capacity * kIndexEntryBytes);
    // Entries beyond the capacity are dropped, since an index editor may have added more than the
    // reserved area holds.
    const int count = std::min<int>(capacity, static_cast<int>(entries.size()));
    for (int i = 0; i < count; ++i) {
        appendU32(bytes, entries[i].timeMs);
        // The sum is made in 64 bits so that a negative shift works, then narrowed: offset 1000
        // with a shift of -16 is stored as 984.
        appendU32(bytes, static_cast<uint32_t>(int64_t(entries[i].offset) + offsetShift));
    }
    // The area keeps its full size. With a capacity of 5 and 3 entries, 2 * 8 = 16 fill bytes
    // follow.
    bytes.append(QByteArray((capacity - count) * kIndexEntryBytes, fill));
    return bytes;
}

QByteArray alarmTableBytes(const std::vector<AlarmRecord>& alarms)
{
    QByteArray bytes;
    bytes.reserve(kAlarmTableBytes);
    // Records beyond the table's fixed count are left out and missing ones become zeros, so the
    // result has exactly the size the layout reserves.
    const size_t count = std::min<size_t>(alarms.size(), kAlarmRecordCount);
    for (size_t i = 0; i < count; ++i) {
        appendU32(bytes, alarms[i].value1);
        appendU32(bytes, alarms[i].value2);
        appendU32(bytes, alarms[i].value3);
    }
    bytes.append(QByteArray(kAlarmTableBytes - bytes.size(), '\0'));
    return bytes;
}

}  // namespace

// The spec and the progress of one recording. Calls run open(), addFrame() repeatedly, finish().
// Once failed is set it stays set: addFrame() then refuses frames and finish() only closes the
// files and reports.
struct RecordingWriter::State {
    RecordingSpec spec;
    Family family = Family::V500;
    QString error;
    bool opened = false;
    bool finished = false;
    bool failed = false;
    bool haveFirstTimestamp = false;
    // Shared by all files and lists, so that second 0 means the same moment in each of them.
    uint64_t firstTimestamp = 0;  // of the first frame added: second 0 starts there
    std::vector<std::unique_ptr<OutFile>> files;
    std::vector<IndexList> lists;  // one per file (file sets) or per channel table entry

    bool fail(const QString& message)
    {
        // Only the first message is kept, because later failures tend to follow from it. Returning
        // false lets callers report and leave in one statement.
        if (!failed)
            error = message;
        failed = true;
        return false;
    }

    bool writeAt(OutFile& out, uint64_t offset, const QByteArray& bytes)
    {
        // The seek moves the file's write position but not out.position, so an append() after this
        // would land in the wrong place.
        if (!out.file.seek(static_cast<qint64>(offset)) || out.file.write(bytes) != bytes.size())
            return fail(QStringLiteral("cannot write %1: %2").arg(out.info.path, out.file.errorString()));
        return true;
    }

    bool append(OutFile& out, const char* data, qint64 size)
    {
        if (out.file.write(data, size) != size)
            return fail(QStringLiteral("cannot write %1: %2").arg(out.info.path, out.file.errorString()));
        // Moves on only after a complete write, so offsets taken from it point at bytes that were
        // really handed to the file.
        out.position += static_cast<uint64_t>(size);
        return true;
    }

    bool append(OutFile& out, const QByteArray& bytes)
    {
        return append(out, bytes.constData(), bytes.size());
    }

    bool checkSpec(int pathCount)
    {
        const int channels = static_cast<int>(spec.channels.size());
        if (channels == 0)
            return fail(QStringLiteral("a recording needs at least one channel entry"));
        if (family == Family::V500 && channels > kMaxChannelEntries)
            return fail(QStringLiteral("at most 255 channel table entries"));
        if (spec.extraData.size() > kMaxExtraData)
            return fail(QStringLiteral("at most 255 bytes of extra data"));
        // The V500 family puts its channels into one file; the others need a path per channel.
        // Four channels thus take one path in V501 but four in V700.
        const int needed = isOneChannelPerFile(spec.version) ? channels : 1;
        if (pathCount != needed)
            return fail(QStringLiteral("%1 needs %2 path(s), got %3")
                            .arg(versionName(spec.version))
                            .arg(needed)
                            .arg(pathCount));
        return true;
    }

    // Header, channel area, index placeholders and alarm table of one new file.
    bool writePreamble(OutFile& out, int fileIndex)
    {
        // The frames' start is fixed here for good. finishFile() overwrites the reserved space in
        // place and does not move any frame.
        const FileLayout layout = fileLayout(spec, indexCapacity(spec));
        out.info.framesOffset = layout.framesOffset;
        out.info.indexOffset = layout.indexOffset;
        out.info.alarmOffset = layout.alarmOffset;
        // All late fields are zero in this first header. It holds the space until finishFile()
        // writes the header again.
        QByteArray preamble = fileHeader(spec, fileIndex, HeaderFields());
        preamble.append(channelArea(spec, fileIndex));
        // Pads up to the first frame with zeros. This reserves the V400 index; for V120 nothing is
        // left to pad.
        preamble.append(QByteArray(static_cast<int>(layout.framesOffset) - preamble.size(), '\0'));
        if (family == Family::V500 || family == Family::V700) {
            // The index area ends where the next part begins: at the alarm table if there is one,
            // otherwise at the first frame.
            const int areaBytes = static_cast<int>(
                (layout.alarmOffset ? layout.alarmOffset : layout.framesOffset) - layout.indexOffset);
            // Filling the area now gives it the chosen fill even if finish() is not reached. The
            // replacement has the same length, so nothing behind it shifts.
            preamble.replace(static_cast<int>(layout.indexOffset), areaBytes,
                             QByteArray(areaBytes, char(spec.indexFill)));
        }
        // The alarm table is final at this point; finishing rewrites the header and the index but
        // leaves these bytes alone.
        if (layout.alarmOffset)
            preamble.replace(static_cast<int>(layout.alarmOffset), kAlarmTableBytes,
                             alarmTableBytes(spec.alarms));
        return append(out, preamble);
    }

    bool open(const QStringList& paths)
    {
        if (opened)
            return fail(QStringLiteral("the writer is already open"));
        // Set before the checks, so a failed open() cannot be tried again on the same writer.
        opened = true;
        family = familyOf(spec.version);
        if (spec.text.size() > kTextFieldBytes)
            spec.text.truncate(kTextFieldBytes);
        // Checked before any file is created, because opening with Truncate below destroys what a
        // path held before.
        if (!checkSpec(paths.size()))
            return false;
        // File sets get one index list per file, the single-file family one per channel table
        // entry.
        lists.resize(isOneChannelPerFile(spec.version) ? paths.size() : spec.channels.size());
        for (int i = 0; i < paths.size(); ++i) {
            auto out = std::make_unique<OutFile>();
            out->info.path = paths[i];
            out->file.setFileName(paths[i]);
            QDir().mkpath(QFileInfo(paths[i]).absolutePath());
            if (!out->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return fail(QStringLiteral("cannot create %1: %2").arg(paths[i], out->file.errorString()));
            // The file joins the list before its preamble is written, so finish() also closes and
            // reports it if that write fails.
            files.push_back(std::move(out));
            if (!writePreamble(*files.back(), i))
                return false;
        }
        return true;
    }

    QByteArray payloadOf(const Frame& frame) const
    {
        // A payload supplied by the caller wins. Only a GPS frame with an empty payload and a fix
        // gets one built here.
        if (frame.type != FrameGps || !frame.payload.isEmpty() || !frame.hasFix)
            return frame.payload;
        GpsFix fix = frame.fix;
        // A fix without a time takes the recording's start plus the frame's distance from the
        // first frame. If the first frame is at 5000 ms, one at 7500 ms gets startTime plus 2.5
        // seconds; a frame earlier than the first gets startTime itself.
        if (!fix.time.isValid()) {
            const uint64_t sinceStart =
                frame.timestampMs >= firstTimestamp ? frame.timestampMs - firstTimestamp : 0;
            fix.time = spec.startTime.addMSecs(static_cast<qint64>(sinceStart));
        }
        // Auto chooses the packed record for V730 and V740 and the text record otherwise; an
        // explicit choice overrides the version.
        const bool packed = spec.gpsEncoding == GpsEncoding::Packed ||
            (spec.gpsEncoding == GpsEncoding::Auto &&
             (spec.version == Version::V730 || spec.version == Version::V740));
        return packed ? encodePackedGps(fix) : encodeTextGps(fix);
    }

    bool checkFrame(const Frame& frame, const QByteArray& payload)
    {
        if (!opened || finished)
            return fail(QStringLiteral("frames are added between open() and finish()"));
        // Channels count from 1, so the list's size is itself a valid value. Channel 0 means the
        // frame belongs to no single channel.
        if (frame.channel < 0 || frame.channel > static_cast<int>(spec.channels.size()))
            return fail(QStringLiteral("frame channel %1 is not in the channel list").arg(frame.channel));
        // These families share one byte between type and channel, so a larger type would be cut
        // silently in typeByte().
        if ((family == Family::V400 || family == Family::V500) && frame.type > 0x0F)
            return fail(QStringLiteral("frame type %1 does not fit in four bits").arg(frame.type));
        if (uint64_t(payload.size()) > maxPayloadLength(spec.version))
            return fail(
                QStringLiteral("a payload of %1 bytes does not fit the frame header").arg(payload.size()));
        return true;
    }

    uint8_t channelBitsOf(const Frame& frame) const
    {
        if (frame.channel == 0 || family == Family::V120 || family == Family::V700)
            return 0;
        // The bits come from the entry's own number and not from its position: an entry numbered
        // 17 yields 1. checkFrame() must have passed first, or the subscript could be out of
        // range.
        return spec.channels[frame.channel - 1].number & 0x0F;
    }

    // Whether the frame is what an index entry of list `list` may point at.
    bool indexCandidate(int list, const Frame& frame, uint8_t channelBits) const
    {
        const bool singleFile = family == Family::V500;
        // In a single file, lists are matched by channel bits: list 0 takes frames with bits 1. In
        // a file set, whatever is written to the file belongs to its list.
        const bool ofChannel = !singleFile || channelBits == list + 1;
        if (spec.indexTarget == IndexTarget::KeyFrame)
            return ofChannel && frame.type == FrameVideo && frame.kind == kKeyFrameKind;
        // A GPS frame without a channel in a single file may serve every list. With the key frame
        // target it serves none, as the test above has already returned.
        return ofChannel || (singleFile && channelBits == 0 && frame.type == FrameGps);
    }

    void noteIndex(int list, const Frame& frame, uint64_t offset)
    {
        IndexList& index = lists[list];
        // A frame earlier than the first one counts as second 0, which keeps the unsigned
        // subtraction from wrapping.
        const uint64_t since = frame.timestampMs >= firstTimestamp ? frame.timestampMs - firstTimestamp : 0;
        const int64_t second = static_cast<int64_t>(since / 1000);
        // The first candidate of a second gets the entry. Frames at 0, 400, 1000 and 3200 ms give
        // entries for seconds 0, 1 and 3; second 2 gets none, and a step back in time adds
        // nothing.
        if (second <= index.lastSecond || int(index.entries.size()) >= indexCapacity(spec))
            return;
        const uint32_t time32 = static_cast<uint32_t>(frame.timestampMs);
        if (index.entries.empty())
            index.firstTime = time32;
        IndexEntry entry;
        // Relative times count from this list's own first entry, which may be later than the
        // recording's first frame. That entry is therefore stored as 0.
        entry.timeMs = spec.indexTime == IndexTime::Relative ? time32 - index.firstTime : time32;
        entry.offset = static_cast<uint32_t>(offset);
        index.entries.push_back(entry);
        index.lastSecond = second;
    }

    bool writeFrameTo(int fileIndex, const Frame& frame, const QByteArray& payload, uint8_t channelBits)
    {
        OutFile& out = *files[fileIndex];
        // Frame numbers for damage count from 0 within this file, including frames that went to
        // all files.
        const int64_t number = static_cast<int64_t>(out.info.frameCount);
        const bool damaged = fileIndex == spec.damage.file;
        // The stray byte goes out before the offset is taken, so index and log still point at the
        // real start of the frame.
        if (damaged && spec.damage.strayByteBeforeFrame == number &&
            !append(out, QByteArray(1, char(spec.damage.strayByte))))
            return false;
        const uint64_t offset = out.position;
        FrameHeaderFields fields;
        fields.type = frame.type;
        fields.channelBits = channelBits;
        fields.kind = frame.kind;
        fields.payloadLength = static_cast<uint32_t>(payload.size());
        // Masked here as well as in the header, so the log shows the time as it is stored.
        fields.timestampMs =
            hasTimestamp32(spec.version) ? (frame.timestampMs & 0xFFFFFFFFull) : frame.timestampMs;
        if (damaged && spec.damage.wrongSyncAtFrame == number)
            fields.sync1 = spec.damage.wrongSyncWord;
        const QByteArray header = frameHeader(spec.version, fields);
        // The frame is still written whole and the cut only noted, so later offsets and the index
        // describe the uncut file. An 18-byte header with a 1001-byte payload gives a cut at
        // offset + 18 + 500. The first cut noted is kept.
        if (damaged && out.cutOffset < 0) {
            if (spec.damage.cutInFrame == number)
                out.cutOffset = static_cast<int64_t>(offset + header.size() + payload.size() / 2);
            else if (spec.damage.cutInFrameHeader == number)
                out.cutOffset = static_cast<int64_t>(offset + header.size() / 2);
        }
        if (!append(out, header) || !append(out, payload))
            return false;
        const int list = family == Family::V500 ? (channelBits > 0 ? channelBits - 1 : -1) : fileIndex;
        if (family == Family::V500) {
            // Each list is asked, because one frame without a channel may earn an entry in several
            // of them.
            for (int l = 0; l < static_cast<int>(lists.size()); ++l) {
                if (indexCandidate(l, frame, channelBits))
                    noteIndex(l, frame, offset);
            }
        } else if (indexCandidate(list, frame, channelBits)) {
            noteIndex(list, frame, offset);
        }
        // Logged only after both writes succeeded, and counted last so that the number used above
        // stays this frame's own.
        logFrame(out, frame, fields, offset, payload);
        ++out.info.frameCount;
        return true;
    }

    void logFrame(OutFile& out, const Frame& frame, const FrameHeaderFields& fields, uint64_t offset,
                  const QByteArray& payload) const
    {
        if (!spec.logFrames)
            return;
        WrittenFrame written;
        written.offset = offset;
        written.type = frame.type;
        written.channelBits = fields.channelBits;
        written.channel = frame.channel;
        written.kind = frame.kind;
        written.timestampMs = fields.timestampMs;
        written.payloadLength = fields.payloadLength;
        // The limit applies to each file separately. A payload that does not fit is left out and
        // marks the file's log as incomplete, yet a smaller one later may still be kept.
        if (spec.logPayloads && out.loggedPayloadBytes + payload.size() <= spec.logPayloadLimitBytes) {
            written.payload = payload;
            out.loggedPayloadBytes += payload.size();
        } else if (spec.logPayloads) {
            out.info.payloadsComplete = false;
        }
        out.info.frames.push_back(std::move(written));
    }

    bool addFrame(const Frame& frame)
    {
        if (failed)
            return false;
        // This must come before payloadOf(), which measures a fix's time from the first timestamp.
        if (!haveFirstTimestamp) {
            firstTimestamp = frame.timestampMs;
            haveFirstTimestamp = true;
        }
        const QByteArray payload = payloadOf(frame);
        if (!checkFrame(frame, payload))
            return false;
        const uint8_t channelBits = channelBitsOf(frame);
        if (!isOneChannelPerFile(spec.version))
            return writeFrameTo(0, frame, payload, channelBits);
        // Channel n goes to file n - 1, the order in which open() received the paths.
        if (frame.channel > 0)
            return writeFrameTo(frame.channel - 1, frame, payload, channelBits);
        // A frame without a channel is copied into each file, with its own offset, index entry and
        // log record there. A failure stops the loop, so earlier files may hold one frame more.
        for (int f = 0; f < static_cast<int>(files.size()); ++f) {
            if (!writeFrameTo(f, frame, payload, channelBits))
                return false;
        }
        return true;
    }

    // The entries a file stores, after the editor; one list per file or per table entry.
    std::vector<std::vector<IndexEntry>> entriesOf(int fileIndex) const
    {
        std::vector<std::vector<IndexEntry>> result;
        // The single-file family returns a list for each table entry, the others just the file's
        // own. Either way there is at least one, which the callers' use of index[0] relies on.
        const int first = family == Family::V500 ? 0 : fileIndex;
        const int last = family == Family::V500 ? static_cast<int>(lists.size()) : fileIndex + 1;
        for (int l = first; l < last; ++l) {
            // The editor works on a copy, so the collected lists stay as they were. It also runs
            // when index writing is off, starting from an empty list that it may fill.
            std::vector<IndexEntry> entries = spec.writeIndex ? lists[l].entries : std::vector<IndexEntry>();
            // The editor is given the list's number counted from 1.
            if (spec.indexEditor)
                spec.indexEditor(l + 1, entries);
            result.push_back(std::move(entries));
        }
        return result;
    }

    QByteArray storedIndex(int fileIndex, const std::vector<IndexEntry>& entries, int capacity,
                           char fill) const
    {
        const bool damaged = fileIndex == spec.damage.file;
        // Zeroing takes precedence over the fill value and the offset shift, and covers the whole
        // area.
        if (damaged && spec.damage.zeroIndex)
            return QByteArray(capacity * kIndexEntryBytes, '\0');
        return indexBytes(entries, capacity, fill, damaged ? spec.damage.indexOffsetShift : 0);
    }

    // Index areas, end marker or trailer of one file; fills `fields`.
    bool writeTables(int fileIndex, const std::vector<std::vector<IndexEntry>>& index, HeaderFields& fields)
    {
        OutFile& out = *files[fileIndex];
        const int capacity = indexCapacity(spec);
        // The V400 index is padded with zeros, whatever fill the spec names.
        const char fill = family == Family::V400 ? '\0' : char(spec.indexFill);
        switch (family) {
        case Family::V120: {
            // This index has no reserved area, so only the entries themselves are stored, without
            // fill. 90 entries take 720 bytes.
            const int count = std::min<int>(capacity, static_cast<int>(index[0].size()));
            // Read before the append below, while the position is still the end of the last frame.
            fields.v120IndexOffset = static_cast<uint32_t>(out.position);
            fields.v120IndexBytes = static_cast<uint32_t>(count * kIndexEntryBytes);
            if (!append(out, storedIndex(fileIndex, index[0], count, fill)))
                return false;
            if (spec.version == Version::V120_102 && spec.v120Trailer)
                return append(out, v120Trailer(fields));
            return true;
        }
        case Family::V400:
            // The header gets the number of reserved entries, not the number in use. A reader
            // needs it to find the first frame behind the index.
            fields.indexEntries = static_cast<uint32_t>(capacity);
            return writeAt(out, out.info.indexOffset, storedIndex(fileIndex, index[0], capacity, fill));
        case Family::V500: {
            // The marker must follow the last frame directly, so it is appended before writeAt()
            // moves the file position into the index area.
            if (spec.endMarker && !append(out, endMarkerHeader(spec.version)))
                return false;
            // One block per table entry, in table order, joined into a single write from the start
            // of the index area.
            QByteArray blocks;
            for (const std::vector<IndexEntry>& entries : index)
                blocks.append(storedIndex(fileIndex, entries, capacity, fill));
            return writeAt(out, out.info.indexOffset, blocks);
        }
        case Family::V700:
            return writeAt(out, out.info.indexOffset, storedIndex(fileIndex, index[0], capacity, fill));
        }
        return true;
    }

    QByteArray v120Trailer(const HeaderFields& fields) const
    {
        QByteArray bytes;
        appendU32(bytes, kV120TrailerWord1);
        appendU32(bytes, kV120TrailerWord2);
        // The trailer repeats duration and index position from the header, so finishFile() has to
        // set the duration before it calls writeTables().
        appendU32(bytes, fields.durationField);
        appendU32(bytes, fields.v120IndexOffset);
        appendU32(bytes, fields.v120IndexBytes);
        return bytes;
    }

    bool applyDamage(OutFile& out)
    {
        const Damage& damage = spec.damage;
        int64_t size = static_cast<int64_t>(out.position);
        // Of the noted cut and the fixed length the shorter wins, and neither can lengthen the
        // file.
        if (out.cutOffset >= 0)
            size = std::min(size, out.cutOffset);
        if (damage.truncateTo >= 0)
            size = std::min(size, damage.truncateTo);
        // Data still in the buffer is flushed first, so that it cannot be written behind the new
        // end afterwards.
        if (size != static_cast<int64_t>(out.position) && (!out.file.flush() || !out.file.resize(size)))
            return fail(QStringLiteral("cannot cut %1").arg(out.info.path));
        // Patches come after the cut, so one that lies beyond the new end makes the file longer
        // again.
        for (const auto& patch : damage.patches) {
            if (!writeAt(out, patch.first, patch.second))
                return false;
        }
        return true;
    }

    bool finishFile(int fileIndex)
    {
        OutFile& out = *files[fileIndex];
        const std::vector<std::vector<IndexEntry>> index = entriesOf(fileIndex);
        HeaderFields fields;
        // A negative value in the spec asks for a derived duration: the number of entries in the
        // first list, up to the capacity. 90 indexed seconds give 90.
        fields.durationField = spec.durationField >= 0
            ? static_cast<uint32_t>(spec.durationField)
            : static_cast<uint32_t>(std::min<size_t>(index[0].size(), indexCapacity(spec)));
        // Tables come before the header because this call fills in the index fields that the
        // header stores.
        if (!writeTables(fileIndex, index, fields))
            return false;
        if (!writeAt(out, 0, fileHeader(spec, fileIndex, fields)))
            return false;
        out.info.durationField = fields.durationField;
        out.info.index = index;
        // Only now is the V120 index position known; the preamble recorded 0 for it.
        if (family == Family::V120)
            out.info.indexOffset = fields.v120IndexOffset;
        // Damage comes last, as the final header and index would otherwise overwrite its patches.
        if (fileIndex == spec.damage.file && !applyDamage(out))
            return false;
        out.file.close();
        // The size is read from disk after closing, so it includes buffered data, cuts and
        // patches.
        out.info.size = static_cast<uint64_t>(QFileInfo(out.info.path).size());
        return true;
    }

    bool finish(WriteResult* result)
    {
        if (!opened || finished)
            fail(QStringLiteral("finish() needs an open writer"));
        finished = true;
        // Stops at the first failure; the remaining files keep their placeholder header and index.
        for (int f = 0; f < static_cast<int>(files.size()) && !failed; ++f)
            finishFile(f);
        // Closes what a failure left open. Closing a file a second time does nothing.
        for (auto& out : files)
            out->file.close();
        if (result) {
            result->ok = !failed;
            result->error = error;
            result->files.clear();
            result->totalBytes = 0;
            for (auto& out : files) {
                result->totalBytes += out->info.size;
                // The file details are moved out, not copied, so only the first result passed in
                // gets them complete.
                result->files.push_back(std::move(out->info));
            }
        }
        return !failed;
    }
};

RecordingWriter::RecordingWriter(const RecordingSpec& spec) : state_(std::make_unique<State>())
{
    // The writer works on its own copy, so later changes to the caller's spec have no effect.
    state_->spec = spec;
}

// Defined here rather than in the header because the unique_ptr can only delete State where the
// type is complete.
RecordingWriter::~RecordingWriter() = default;

bool RecordingWriter::open(const QStringList& paths)
{
    return state_->open(paths);
}
bool RecordingWriter::addFrame(const Frame& frame)
{
    return state_->addFrame(frame);
}
bool RecordingWriter::finish(WriteResult* result)
{
    return state_->finish(result);
}
QString RecordingWriter::errorString() const
{
    return state_->error;
}

bool writeRecording(const RecordingSpec& spec, const QStringList& paths, WriteResult* result)
{
    return writeRecording(spec, paths, syntheticSource(spec), result);
}

bool writeRecording(const RecordingSpec& spec, const QStringList& paths, const FrameSource& source,
                    WriteResult* result)
{
    RecordingWriter writer(spec);
    bool ok = writer.open(paths);
    Frame frame;
    // The same Frame object is passed each time, so a field the source does not set keeps its
    // value from the frame before. An empty source writes a recording without frames.
    while (ok && source && source(frame))
        ok = writer.addFrame(frame);
    // Called even after a failure, so that files are closed and the result carries the first
    // error.
    const bool finished = writer.finish(result);
    return ok && finished;
}

QStringList recordingPaths(const RecordingSpec& spec, const QString& dir, const QString& base)
{
    QStringList paths;
    if (!isOneChannelPerFile(spec.version))
        return {QDir(dir).filePath(base + QStringLiteral(".264"))};
    // Names use the channel's position, not its number, and match the file order of addFrame():
    // base "rec" with two channels gives rec_ch1.264 and rec_ch2.264.
    for (size_t i = 0; i < spec.channels.size(); ++i)
        paths << QDir(dir).filePath(QStringLiteral("%1_ch%2.264").arg(base).arg(i + 1));
    return paths;
}

}  // namespace recwriter
