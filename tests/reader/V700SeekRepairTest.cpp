// The per-channel file-set readers: seeking by second (index hit, missing entry, entry on a
// non-video frame, estimated offset), stepping through the index with readFrame, and the repair
// of the second index followed by a reopen.
#include "support/ReaderTestSupport.h"

#include "reader/ByteReader.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

using namespace readertest;
using recwriter::Version;

namespace {

// Two seconds' worth of frames per second: key frame, audio, GPS, then plain video frames.
recwriter::RecordingSpec seekSpec(Version version, int seconds = 6)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = seconds;
    recwriter::ChannelSpec channel;
    channel.frameRate = 5;
    channel.audio = true;
    spec.channels = {channel};
    spec.audioFramesPerSecond = 2;
    spec.gps = true;
    spec.keyFrameBytes = 700;
    spec.frameBytes = 300;
    return spec;
}

// The written frames that are video key frames, in file order.
std::vector<recwriter::WrittenFrame> keyFrames(const recwriter::WrittenFile& file)
{
    return framesWhere(file, [](const recwriter::WrittenFrame& w) {
        return w.type == recwriter::FrameVideo && w.kind == recwriter::kKeyFrameKind;
    });
}

// Matches the exact start offset only; an offset inside a frame gives null, which the
// estimated-offset test uses to tell a frame boundary from frame data. The pointer goes into
// file.frames, so it is valid only while the recording that owns the list lives.
const recwriter::WrittenFrame* frameAt(const recwriter::WrittenFile& file, uint64_t offset)
{
    for (const recwriter::WrittenFrame& w : file.frames) {
        if (w.offset == offset)
            return &w;
    }
    return nullptr;
}

const Version kSeekVersions[] = {Version::V700, Version::V730, Version::V800};

// The expected positions come from the writer's own index and frame list, so the reader is
// compared with what was written and not with its own idea of the file.
TEST(V700Seek, IndexHitLandsOnTheKeyFrameOfThatSecond)
{
    for (Version version : kSeekVersions) {
        SCOPED_TRACE(recwriter::versionTag(version).toStdString());
        WrittenRecording rec(seekSpec(version));
        ASSERT_TRUE(rec.ok());
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_TRUE(reader);
        const std::vector<recwriter::IndexEntry>& index = rec.file().index.at(0);
        ASSERT_EQ(reader->indexEntryCount(), int(index.size()));
        // Goes from the last second to the first, so after the first pass a seek has to move back
        // over the frame just read. A reader that could only run forward would fail on the second
        // pass.
        for (int s = int(index.size()) - 1; s >= 0; --s) {
            reader->seekToSecond(s);
            EXPECT_EQ(reader->currentIndexEntry(), s);
            const recwriter::WrittenFrame* target = frameAt(rec.file(), index[size_t(s)].offset);
            ASSERT_TRUE(target);
            // The clock has to be right straight after the seek, before a frame has been read.
            // Elapsed time is the whole seconds since startTime(): 2999 ms after it still counts
            // as 2.
            EXPECT_EQ(reader->currentTime(), target->timestampMs);
            EXPECT_EQ(reader->elapsedSeconds(), int((target->timestampMs - reader->startTime()) / 1000));
            ReadFrame frame;
            // Step 0 has to return the very frame the seek landed on, so the seek may look at its
            // header but must not use the frame up.
            ASSERT_TRUE(readOne(*reader, 0, frame));
            EXPECT_EQ(frame.header.timestamp, target->timestampMs);
            EXPECT_EQ(frame.header.kind, recwriter::kKeyFrameKind);
        }
    }
}

// Covers a second past the end of an index that exists; with no entries at all the seek takes the
// estimating path tested further down.
TEST(V700Seek, MissingEntryGoesToTheEnd)
{
    WrittenRecording rec(seekSpec(Version::V710));
    ASSERT_TRUE(rec.ok());
    ReaderPtr reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    const int entries = reader->indexEntryCount();
    ASSERT_GT(entries, 0);
    // Entries run from 0 to entries - 1, so this is the first second without one. The seek does
    // not stop at the last entry: it goes to the end of the file and sets the current entry back
    // to 0.
    reader->seekToSecond(entries);
    EXPECT_TRUE(reader->atEnd());
    EXPECT_EQ(reader->currentIndexEntry(), 0);
    ReadFrame frame;
    EXPECT_FALSE(readOne(*reader, 0, frame));
}

// A negative second is ignored, which differs from a second that is too large: that one moves the
// reader to the end.
TEST(V700Seek, NegativeSecondLeavesThePositionAlone)
{
    WrittenRecording rec(seekSpec(Version::V710));
    ASSERT_TRUE(rec.ok());
    ReaderPtr reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    const int64_t before = reader->filePos();
    reader->seekToSecond(-1);
    EXPECT_EQ(reader->filePos(), before);
}

// An entry that points at a frame other than video: that one frame is passed over.
TEST(V700Seek, EntryOnANonVideoFrameSkipsThatFrame)
{
    WrittenRecording rec(seekSpec(Version::V740));
    ASSERT_TRUE(rec.ok());
    const recwriter::WrittenFile& file = rec.file();
    // 0 doubles as "not found", which works because the search starts at frame 1. The bound i + 1
    // < size guarantees a frame after the audio frame for the checks at the end. Being over 1000
    // ms past the first frame keeps the match away from the start of the recording.
    size_t audioAt = 0;
    for (size_t i = 1; i + 1 < file.frames.size() && !audioAt; ++i) {
        if (file.frames[i].type == recwriter::FrameAudio &&
            file.frames[i].timestampMs > file.frames[0].timestampMs + 1000)
            audioAt = i;
    }
    // The patch offset below skips entry 0 (8 bytes) and the time word of entry 1 (4 bytes), so 12
    // bytes into the index just the offset word changes and the stored time stays as written.
    ASSERT_GT(audioAt, 0u);
    // Entry 1 now points at that audio frame.
    ASSERT_TRUE(patchFile(rec.path(), int64_t(file.indexOffset) + 8 + 4,
                          le32(uint32_t(file.frames[audioAt].offset))));
    // Opened after the patch, so the reader meets the changed entry.
    ReaderPtr reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    const uint64_t clock = reader->currentTime();
    reader->seekToSecond(1);
    // Landing on a non-video frame does not set the clock; it keeps the value it had before the
    // seek, although the file position has moved.
    EXPECT_EQ(reader->currentTime(), clock);
    ReadFrame frame;
    ASSERT_TRUE(readOne(*reader, 0, frame));
    // The audio frame's header was consumed by the seek, so the next read gives the frame that
    // follows it in the file, whatever its type.
    EXPECT_EQ(frame.header.timestamp, file.frames[audioAt + 1].timestampMs);
    EXPECT_EQ(frame.header.type(), file.frames[audioAt + 1].type);
}

// Without an index the seek estimates the offset from the file size; second 0 is the first frame.
TEST(V700Seek, EstimatedOffsetWithoutIndex)
{
    for (Version version : kSeekVersions) {
        SCOPED_TRACE(recwriter::versionTag(version).toStdString());
        recwriter::RecordingSpec spec = seekSpec(version);
        spec.damage.zeroIndex = true;
        // The estimate divides by the duration, and with the index zeroed the duration has to come
        // from this header field.
        spec.durationField = spec.seconds;
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        const recwriter::WrittenFile& file = rec.file();
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->indexEntryCount(), 0);
        ASSERT_EQ(reader->duration(), spec.seconds);

        ReadFrame frame;
        // Reads one frame first, so that seeking to second 0 has to go back and cannot pass by
        // staying where the reader was opened.
        ASSERT_TRUE(readOne(*reader, 0, frame));
        reader->seekToSecond(0);
        ASSERT_TRUE(readOne(*reader, 0, frame));
        EXPECT_EQ(frame.header.timestamp, file.frames[0].timestampMs);

        const int headerSize = version == Version::V800 ? 49 : 48;
        // Divides before multiplying, so the bytes per second are cut to a whole number first.
        // With a file of 12053 bytes, a header of 48 and 6 seconds, 12005 / 6 gives 2000 and
        // second 3 is at 6000; multiplying first would give 6002. The header size is subtracted
        // but not added back.
        const int64_t estimate = (int64_t(file.size) - headerSize) / spec.seconds * 3;
        reader->seekToSecond(3);
        const recwriter::WrittenFrame* there = frameAt(file, uint64_t(estimate));
        // The estimate knows nothing of frame boundaries, so both outcomes are accepted. Off a
        // boundary, the position ends 18 bytes past the estimate and the next read fails; on one,
        // a frame must come out.
        if (!there) {
            // Inside frame data: the header read there has wrong sync words and reading ends.
            EXPECT_EQ(reader->filePos(), estimate + 18);
            EXPECT_FALSE(readOne(*reader, 0, frame));
        } else {
            ASSERT_TRUE(readOne(*reader, 0, frame));
        }
    }
}

// Steps of +1 and -1 jump to the first frame of the next or previous second.
TEST(V700Seek, ReadFrameStepsWalkTheIndex)
{
    WrittenRecording rec(seekSpec(Version::V720));
    ASSERT_TRUE(rec.ok());
    const std::vector<recwriter::IndexEntry>& index = rec.file().index.at(0);
    const int last = int(index.size()) - 1;
    ReaderPtr reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    // Dereferences the result of frameAt directly, so it may be used only for entries whose offset
    // is the start of a written frame.
    auto timeOfEntry = [&](int n) { return frameAt(rec.file(), index[size_t(n)].offset)->timestampMs; };

    ReadFrame frame;
    // The reader starts on entry 0, so there is no second before it. The failed step must leave
    // the entry at 0, or the +1 steps below would be counted from the wrong place.
    EXPECT_FALSE(readOne(*reader, -1, frame));
    EXPECT_EQ(reader->currentIndexEntry(), 0);
    for (int n = 1; n <= last; ++n) {
        ASSERT_TRUE(readOne(*reader, 1, frame));
        EXPECT_EQ(reader->currentIndexEntry(), n);
        EXPECT_EQ(frame.header.timestamp, timeOfEntry(n));
    }
    // A step past the last entry fails without moving the current entry. That is why the -1 step
    // after it gives last - 1 and not last.
    EXPECT_FALSE(readOne(*reader, 1, frame));
    EXPECT_EQ(reader->currentIndexEntry(), last);
    ASSERT_TRUE(readOne(*reader, -1, frame));
    EXPECT_EQ(reader->currentIndexEntry(), last - 1);
    EXPECT_EQ(frame.header.timestamp, timeOfEntry(last - 1));
    // Step 0 reads on from there.
    ASSERT_TRUE(readOne(*reader, 0, frame));
    // Greater than t - 1 means t or later for whole milliseconds. The frame after the key frame
    // may carry the same timestamp, so a strict comparison with t would be too strong.
    EXPECT_GT(frame.header.timestamp, timeOfEntry(last - 1) - 1);
}

// ---------------------------------------------------------------------------------------------
// Repair

struct StoredIndex {
    uint32_t duration = 0;
    std::vector<recwriter::IndexEntry> entries;  // up to the first all-0xFF slot
    bool restIsFill = true;                      // every byte after them is 0xFF
};

// Parses the raw bytes of the file instead of asking a reader, so a repair that writes wrong data
// cannot be hidden by a reader that misreads it in the same way. The file must reach at least
// 28840 bytes past indexOffset.
StoredIndex storedIndex(const QString& path, uint64_t indexOffset)
{
    const QByteArray bytes = fileBytes(path);
    StoredIndex stored;
    ByteReader header(bytes.constData(), size_t(bytes.size()));
    // The duration is the 32-bit word at byte 28 of the file header.
    header.seek(28);
    stored.duration = header.u32();
    // 28840 bytes are 3605 slots of 8 bytes, a time word followed by an offset word.
    ByteReader in(bytes.constData() + indexOffset, 28840);
    while (in.remaining() >= 8) {
        // peek does not advance, so the slot that ends the loop stays unread and is included in
        // the fill check below. A used slot is consumed by the two u32 calls.
        const uint8_t* raw = in.peek(8);
        if (std::all_of(raw, raw + 8, [](uint8_t b) { return b == 0xFF; }))
            break;
        recwriter::IndexEntry e;
        e.timeMs = in.u32();
        e.offset = in.u32();
        stored.entries.push_back(e);
    }
    const uint8_t* rest = in.peek(in.remaining());
    // With all 3605 slots in use nothing remains, and all_of over an empty range is true, so a
    // full index also counts as properly filled.
    stored.restIsFill = std::all_of(rest, rest + in.remaining(), [](uint8_t b) { return b == 0xFF; });
    return stored;
}

// Opens the file writable and closes the reader before fixFile, so the repair is run on a reader
// that is no longer open. The reader is destroyed on return, before a caller looks at the file. A
// failed ASSERT here leaves just this function, and the calling test goes on.
void repair(const QString& path)
{
    ReaderPtr reader = openReader(path, 0, true);
    ASSERT_TRUE(reader);
    reader->close();
    EXPECT_FALSE(reader->isOpen());
    reader->fixFile();
}

struct RepairCase {
    const char* name;
    Version version;
    QByteArray extraData;
};

// The extra data is 0, 10, 1 and 7 bytes long, so a repair that assumed one fixed length would put
// the index in the wrong place in some case.
const RepairCase kRepairCases[] = {
    {"0x700", Version::V700, ""},
    {"0x710 with extra data", Version::V710, "abcdefghij"},
    {"0x740", Version::V740, "x"},
    {"0x800 with extra data", Version::V800, "0123456"},
};

TEST(V700Repair, RebuildsIndexAndDurationThenReopens)
{
    for (const RepairCase& c : kRepairCases) {
        SCOPED_TRACE(c.name);
        recwriter::RecordingSpec spec = seekSpec(c.version, 7);
        spec.extraData = c.extraData;
        spec.damage.zeroIndex = true;
        spec.durationField = 0;
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        const recwriter::WrittenFile& file = rec.file();
        {
            // The inner scope closes this reader before the repair opens the same file for
            // writing.
            ReaderPtr before = openReader(rec.path(), 1);
            ASSERT_TRUE(before);
            EXPECT_EQ(before->indexEntryCount(), 0);
            // A stored duration of 0 is reported as 0 for V800 and as 1 for the other versions in
            // the table.
            EXPECT_EQ(before->duration(), c.version == Version::V800 ? 0 : 1);
        }
        repair(rec.path());

        const std::vector<recwriter::WrittenFrame> keys = keyFrames(file);
        const StoredIndex stored = storedIndex(rec.path(), file.indexOffset);
        // The rebuilt duration is the number of key frames found, not a difference of timestamps.
        EXPECT_EQ(stored.duration, uint32_t(keys.size()));
        ASSERT_EQ(stored.entries.size(), keys.size());
        for (size_t k = 0; k < keys.size(); ++k) {
            EXPECT_EQ(stored.entries[k].offset, keys[k].offset);
            // Times are relative to the first key frame: keys at 5000, 6000 and 7000 ms are stored
            // as 0, 1000 and 2000.
            EXPECT_EQ(stored.entries[k].timeMs, uint32_t(keys[k].timestampMs - keys[0].timestampMs));
        }
        EXPECT_TRUE(stored.restIsFill);
        // The repair overwrites the index area in place. If the file grew or shrank, the frame
        // offsets just stored could no longer be relied on.
        EXPECT_EQ(QFile(rec.path()).size(), qint64(file.size));

        ReaderPtr after = openReader(rec.path(), 1);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->duration(), int(keys.size()));
        EXPECT_EQ(after->indexEntryCount(), int(keys.size()));
        // Finally uses a rebuilt entry for a real seek, which shows that the stored offsets work
        // in the reader and do not merely match the list.
        after->seekToSecond(4);
        ReadFrame frame;
        ASSERT_TRUE(readOne(*after, 0, frame));
        EXPECT_EQ(frame.header.timestamp, keys[4].timestampMs);
    }
}

// Entry times count from the first key frame even when its timestamp is 0; the area holds at
// most 3605 entries; frames after a cut are not indexed.
TEST(V700Repair, EdgesOfTheRebuiltIndex)
{
    struct Case {
        const char* name;
        uint64_t firstTime;
        int keyFrames;
        // Zero-based number of the key frame inside which the file is cut, so 3 means the fourth.
        int64_t cutAfterKey;  // -1: intact
        size_t expectedEntries;
    };
    const Case cases[] = {
        {"timestamps starting at 0", 0, 5, -1, 5},
        {"more key frames than the area holds", 1000, 3700, -1, 3605},
        {"cut inside the fourth key frame", 1000, 6, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<recwriter::Frame> frames;
        for (int k = 0; k < c.keyFrames; ++k) {
            // Two frames per second: key frame k is at list position 2k and its plain frame, 500
            // ms later, at 2k + 1. The cut and the offset checks below rely on this spacing.
            frames.push_back(videoFrame(c.firstTime + 1000u * uint64_t(k), true, 8));
            frames.push_back(videoFrame(c.firstTime + 1000u * uint64_t(k) + 500, false, 8));
        }
        recwriter::RecordingSpec spec;
        spec.version = Version::V710;
        spec.channels = {recwriter::ChannelSpec()};
        WrittenRecording rec(spec, frames);
        ASSERT_TRUE(rec.ok());
        const recwriter::WrittenFile& file = rec.file();
        // Keeps 20 bytes of the chosen key frame. For cutAfterKey 3 that is frame 6, so key frames
        // 0, 2 and 4 stay whole and three entries are expected.
        if (c.cutAfterKey >= 0)
            truncateFile(rec.path(), int64_t(file.frames[size_t(2 * c.cutAfterKey)].offset) + 20);
        repair(rec.path());

        const StoredIndex stored = storedIndex(rec.path(), file.indexOffset);
        ASSERT_EQ(stored.entries.size(), c.expectedEntries);
        // The duration follows the entries that were stored, so 3700 key frames give 3605 here as
        // well.
        EXPECT_EQ(stored.duration, uint32_t(c.expectedEntries));
        for (size_t k = 0; k < stored.entries.size(); ++k) {
            EXPECT_EQ(stored.entries[k].timeMs, uint32_t(1000 * k));
            EXPECT_EQ(stored.entries[k].offset, file.frames[2 * k].offset);
        }
        ReaderPtr after = openReader(rec.path(), 1);
        ASSERT_TRUE(after);
        // The reader takes at most 3600 entries although the area holds 3605: the long case gives
        // 3600, the others their full count.
        EXPECT_EQ(after->indexEntryCount(), int(std::min<size_t>(c.expectedEntries, 3600)));
    }
}

// A reader opened for reading only cannot write its repair into the file.
TEST(V700Repair, ReadOnlyReaderWritesNothing)
{
    recwriter::RecordingSpec spec = seekSpec(Version::V710);
    // Gives fixFile something to rebuild, so an unchanged file proves that the write was refused
    // and not that there was nothing to do.
    spec.damage.zeroIndex = true;
    WrittenRecording rec(spec);
    ASSERT_TRUE(rec.ok());
    const QByteArray before = fileBytes(rec.path());
    ReaderPtr reader = openReader(rec.path(), 1, false);
    ASSERT_TRUE(reader);
    reader->fixFile();
    // Destroys the reader before comparing, so that anything it still held back would have reached
    // the file by then.
    reader.reset();
    EXPECT_EQ(fileBytes(rec.path()), before);
}

}  // namespace
