// The oldest one-channel reader (versions 0x101 and 0x102): round trip, opening checks, start
// time, the measured duration, the trailer, reading and seeking with resynchronisation.
#include "support/ReaderTestSupport.h"

#include "reader/ByteReader.h"
#include "reader/QFileReaderV120.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <typeinfo>

using namespace readertest;
using recwriter::Version;

namespace {

// Checks one reader class against recordings written on the spot. A test builds a RecordingSpec,
// lets WrittenRecording turn it into a file, in some cases overwrites or cuts bytes at fixed
// offsets, and opens the result with openReader. Expected values come largely from the WrittenFile
// the writer leaves behind, which holds the frames with their offsets and the index entries.
// Patches have to land before openReader, because header, trailer and index are judged by what the
// newly opened reader reports.
const Version kV120Versions[] = {Version::V120_101, Version::V120_102};

// Gives the common starting spec, which callers adjust before writing. The field values differ
// from one another (77, 2, 10, 352, 288), so two header fields read in the wrong order show up as
// a mismatch.
recwriter::RecordingSpec v120Spec(Version version, int seconds = 5)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = seconds;
    spec.text = "OLD-CAR";
    spec.headerValue = 77;
    spec.audioCode = 2;
    recwriter::ChannelSpec channel;
    channel.frameRate = 10;
    channel.width = 352;
    channel.height = 288;
    channel.audio = true;
    spec.channels = {channel};
    spec.audioFramesPerSecond = 3;
    spec.gps = true;
    spec.keyFrameBytes = 400;
    spec.frameBytes = 100;
    return spec;
}

// The written video frames in file order.
std::vector<recwriter::WrittenFrame> videoFrames(const recwriter::WrittenFile& file)
{
    return framesWhere(file,
                       [](const recwriter::WrittenFrame& w) { return w.type == recwriter::FrameVideo; });
}

// The length measured from the first video frame to the third-to-last one.
int measuredSeconds(uint64_t first, uint64_t late)
{
    // One second is added to the span before whole seconds are taken, so a span of 0 ms counts as
    // 1 second and 4500 ms gives 5500 / 1000 = 5. The difference is cut to 32 bits before the
    // addition.
    return int((uint32_t(late - first) + 1000) / 1000);
}

// Reads an undamaged file of each version from end to end and compares the file information, the
// accessors and then the frames with what was written.
TEST(V120RoundTrip, BothVersionsReadBackEveryFrame)
{
    for (Version version : kV120Versions) {
        SCOPED_TRACE(recwriter::versionTag(version).toStdString());
        const recwriter::RecordingSpec spec = v120Spec(version);
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok()) << rec.error().toStdString();
        const recwriter::WrittenFile& file = rec.file();
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_TRUE(reader);
        const QFileReader& opened = *reader;
        EXPECT_TRUE(typeid(opened) == typeid(QFileReaderV120));
        EXPECT_FALSE(reader->isH265());

        const std::vector<recwriter::WrittenFrame> video = videoFrames(file);
        // Guards the subtraction below: size() is unsigned, so with fewer than three video frames
        // size() - 3 would wrap round to a huge subscript.
        ASSERT_GE(video.size(), 3u);
        const int expectedDuration =
            measuredSeconds(video.front().timestampMs, video[video.size() - 3].timestampMs);
        FileInfoRecord info;
        // Filling the record with 0xEE first means a field that getFileInfo leaves untouched
        // cannot pass as zero. The four checks for 0u below therefore show that the reader clears
        // those fields itself.
        std::memset(&info, 0xEE, sizeof info);
        reader->getFileInfo(&info);
        EXPECT_EQ(QByteArray(info.text, int(qstrnlen(info.text, sizeof info.text))), spec.text);
        EXPECT_EQ(int(info.duration), expectedDuration);
        EXPECT_EQ(info.headerValue, spec.headerValue);
        EXPECT_EQ(info.frameRate, spec.channels[0].frameRate);
        EXPECT_EQ(info.width, spec.channels[0].width);
        EXPECT_EQ(info.height, spec.channels[0].height);
        EXPECT_EQ(info.audioCode, spec.audioCode);
        EXPECT_EQ(info.channelCount, 0u);
        EXPECT_EQ(info.presentChannels, 0u);
        EXPECT_EQ(info.oneChannelPerFile, 0u);
        EXPECT_EQ(info.extraCode, 0u);
        EXPECT_TRUE(reader->name().isEmpty());
        EXPECT_EQ(reader->duration(), expectedDuration);
        EXPECT_TRUE(reader->hasAudio());
        EXPECT_EQ(reader->audioType(), spec.audioCode);
        EXPECT_EQ(reader->frameInterval(), 1000 / spec.channels[0].frameRate);
        EXPECT_EQ(reader->startTime(), file.frames.front().timestampMs);
        EXPECT_EQ(reader->indexEntryCount(), int(file.index.at(0).size()));

        const std::vector<ReadFrame> frames = readAll(*reader);
        // Has to stop the test on a mismatch, since the loop uses the same k for both lists.
        ASSERT_EQ(frames.size(), file.frames.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE(k);
            const recwriter::WrittenFrame& w = file.frames[k];
            EXPECT_EQ(frames[k].header.type(), w.type);
            EXPECT_EQ(frames[k].header.channel(), 0);
            EXPECT_EQ(frames[k].header.kind, w.kind);
            EXPECT_EQ(frames[k].header.length, w.payloadLength);
            EXPECT_EQ(frames[k].header.timestamp, w.timestampMs);
            // GPS text and voice frames alike are handed out as stored.
            EXPECT_EQ(frames[k].payload, w.payload);
        }
        ReadFrame aux;
        EXPECT_FALSE(readOne(*reader, 0, aux, true));
    }
}

TEST(V120Opening, StructuralChecks)
{
    // One way of damaging a freshly written file, and whether the reader must still open it.
    struct Case {
        const char* name;
        std::function<void(const QString&)> damage;
        bool opens;
    };
    // The lengths sit on the edges of the layout: the file header takes 100 bytes and a frame
    // header 20. So 99 bytes cut the first, 119 cut the second, and 120 is the shortest file that
    // opens, although no payload and no index are left in it.
    const Case cases[] = {
        {"intact", [](const QString&) {}, true},
        {"wrong magic", [](const QString& p) { patchFile(p, 0, le32(0x12345678)); }, false},
        {"version 0x103", [](const QString& p) { patchFile(p, 4, le32(0x103)); }, false},
        {"cut inside the header", [](const QString& p) { truncateFile(p, 99); }, false},
        {"cut inside the first frame header", [](const QString& p) { truncateFile(p, 119); }, false},
        {"header and one frame header only", [](const QString& p) { truncateFile(p, 120); }, true},
    };
    for (Version version : kV120Versions) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            WrittenRecording rec(v120Spec(version));
            ASSERT_TRUE(rec.ok());
            c.damage(rec.path());
            ReaderPtr reader = openReader(rec.path(), 1);
            EXPECT_EQ(bool(reader), c.opens);
        }
    }
}

// The first frame's timestamp starts the recording whatever its type.
TEST(V120Opening, StartTimeIsTheFirstFrame)
{
    // The voice frame comes 100 ms before the first video frame, so a reader that took its start
    // time from video would report 4100 instead of 4000.
    const std::vector<recwriter::Frame> frames = {audioFrame(4000, "voice"), videoFrame(4100, true),
                                                  videoFrame(5100, true)};
    WrittenRecording rec(v120Spec(Version::V120_102), frames);
    ASSERT_TRUE(rec.ok());
    ReaderPtr reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->startTime(), 4000u);
    EXPECT_EQ(reader->elapsedSeconds(), 0);
}

// ---------------------------------------------------------------------------------------------
// Measured duration

struct MeasureCase {
    // One timestamp pattern and the frame from which the length must follow. A null edit leaves
    // the regular timestamps as they are.
    const char* name;
    // Changes the timestamps of the video frames (index 0 is the first one).
    std::function<void(std::vector<uint64_t>&)> edit;
    int audioFramesFirst;  // audio frames before the first video frame
    int usedFromEnd;       // which video frame from the end gives the length; 0: none
};

// Unedited, the 12 video frames run from 20000 to 25500 in steps of 500, so the third-to-last is
// at 24500 and gives 5 seconds. When that frame is rejected, the search moves back two video
// frames at once, to the fifth from the end at 23500, which gives 4. The limit is exact: a span of
// 3999999 ms is accepted and yields 4000 seconds, while 4000000 ms is refused.
const MeasureCase kMeasureCases[] = {
    {"the third-to-last video frame gives the length", nullptr, 0, 3},
    {"the last two video frames are never used",
     [](std::vector<uint64_t>& t) {
         t[t.size() - 1] += 900000;
         t[t.size() - 2] += 800000;
     },
     0, 3},
    {"a late frame not after the first is passed over with the next one",
     [](std::vector<uint64_t>& t) { t[t.size() - 3] = t[0]; }, 0, 5},
    {"a span of 4000 seconds or more is not used",
     [](std::vector<uint64_t>& t) { t[t.size() - 3] = t[0] + 4000000; }, 0, 5},
    {"a span just under 4000 seconds is used",
     [](std::vector<uint64_t>& t) { t[t.size() - 3] = t[0] + 3999999; }, 0, 3},
    {"video among the first 100 frames is found", nullptr, 99, 3},
    {"no video among the first 100 frames keeps the header's duration", nullptr, 100, 0},
};

// Writes each pattern with voice frames mixed in and compares the reader's duration with the one
// computed from the frame the case names.
TEST(V120Duration, MeasuredFromFirstAndLateVideoFrames)
{
    // Differs from the measured results of the cases (4, 5 and 4000 seconds), so a fallback to the
    // header cannot be mistaken for a measurement.
    constexpr uint32_t kHeaderDuration = 321;
    for (const MeasureCase& c : kMeasureCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> times;
        for (int i = 0; i < 12; ++i)
            times.push_back(20000 + 500u * uint64_t(i));
        if (c.edit)
            c.edit(times);
        std::vector<recwriter::Frame> frames;
        // These frames are stamped 19000, a second before the first video frame. Measuring from
        // them would give 6 seconds instead of 5. With 99 of them the first video frame is the
        // 100th frame of the file, with 100 it is the 101st and falls outside the search.
        for (int i = 0; i < c.audioFramesFirst; ++i)
            frames.push_back(audioFrame(19000, "abc"));
        // A voice frame follows each video frame, so counting back from the end must count video
        // frames, not frames of either type.
        for (size_t i = 0; i < times.size(); ++i) {
            frames.push_back(videoFrame(times[i], i % 4 == 0, 30));
            frames.push_back(audioFrame(times[i] + 1, "pcm"));
        }
        recwriter::RecordingSpec spec = v120Spec(Version::V120_101);
        spec.durationField = kHeaderDuration;
        WrittenRecording rec(spec, frames);
        ASSERT_TRUE(rec.ok());
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_TRUE(reader);
        const int expected = c.usedFromEnd == 0
            ? int(kHeaderDuration)
            : measuredSeconds(times[0], times[times.size() - size_t(c.usedFromEnd)]);
        EXPECT_EQ(reader->duration(), expected);
    }
}

// Version 0x102 takes duration and index from a valid trailer; 0x101 never reads the trailer area,
// and 0x102 without a trailer keeps the header's index position.
TEST(V120Duration, TrailerOnlyForVersion102)
{
    struct Case {
        const char* name;
        Version version;
        bool trailer;
        bool indexInHeader;
        bool patchTo101;
        bool expectIndex;
    };
    // The second case is written as 0x102 and then relabelled, so the trailer bytes are really in
    // the file and only the version number keeps the reader from using them. As the header holds
    // no index position there, no entries are expected.
    const Case cases[] = {
        {"0x102, index only in the trailer", Version::V120_102, true, false, false, true},
        {"0x101 ignores the trailer", Version::V120_102, true, false, true, false},
        {"0x102 without trailer keeps the header's index", Version::V120_102, false, true, false, true},
        {"0x101 with the index in the header", Version::V120_101, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recwriter::RecordingSpec spec = v120Spec(c.version);
        spec.v120Trailer = c.trailer;
        spec.v120IndexInHeader = c.indexInHeader;
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        if (c.patchTo101) {
            ASSERT_TRUE(patchFile(rec.path(), 4, le32(0x101)));
        }
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_TRUE(reader);
        const int written = int(rec.file().index.at(0).size());
        ASSERT_GT(written, 0);
        EXPECT_EQ(reader->indexEntryCount(), c.expectIndex ? written : 0);
    }
}

// Without a measurable video frame the trailer's duration is the recording's.
TEST(V120Duration, TrailerDurationWhenNothingIsMeasured)
{
    std::vector<recwriter::Frame> frames;
    // The 100 voice frames use up the stretch searched for video, so the video frame added after
    // them goes unnoticed and nothing can be measured.
    for (int i = 0; i < 100; ++i)
        frames.push_back(audioFrame(1000 + uint64_t(i), "abc"));
    frames.push_back(videoFrame(3000, true));
    recwriter::RecordingSpec spec = v120Spec(Version::V120_102);
    spec.durationField = 55;
    WrittenRecording rec(spec, frames);
    ASSERT_TRUE(rec.ok());
    // The trailer states 66 seconds; the header 55.
    ASSERT_TRUE(patchFile(rec.path(), int64_t(rec.file().size) - 12, le32(66)));
    ReaderPtr reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->duration(), 66);
}

// ---------------------------------------------------------------------------------------------
// Seeking

TEST(V120Seek, IndexHitAndEntriesOnOtherFrames)
{
    WrittenRecording rec(v120Spec(Version::V120_102, 6));
    ASSERT_TRUE(rec.ok());
    const recwriter::WrittenFile& file = rec.file();
    const std::vector<recwriter::IndexEntry>& index = file.index.at(0);
    ASSERT_GE(index.size(), 4u);

    // Entry 2 moved onto the GPS frame that opens its second: the seek goes on to the video frame.
    size_t gpsAt = 0;
    // Keeps the last GPS frame that lies before the frame entry 2 points to, since later matches
    // replace earlier ones.
    for (size_t i = 0; i < file.frames.size(); ++i) {
        if (file.frames[i].type == recwriter::FrameGps && file.frames[i].offset < index[2].offset)
            gpsAt = i;
    }
    // Where the header says the index is.
    const QByteArray bytes = fileBytes(rec.path());
    // The header keeps the index position as a 32-bit value at offset 44. It cannot be below 100,
    // where the header ends.
    ByteReader header(bytes.constData(), size_t(bytes.size()));
    header.seek(44);
    const uint32_t indexAt = header.u32();
    ASSERT_GE(indexAt, 100u);
    // An index entry is 8 bytes long with the frame offset in its second half, so the offset of
    // entry 2 lies 2 * 8 + 4 = 20 bytes into the index.
    ASSERT_TRUE(
        patchFile(rec.path(), int64_t(indexAt) + 2 * 8 + 4, le32(uint32_t(file.frames[gpsAt].offset))));

    ReaderPtr reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->indexEntryCount(), int(index.size()));
    // The order jumps forward first and then back twice, so a seek must not depend on the position
    // left by the one before.
    for (int s : {3, 2, 0}) {
        SCOPED_TRACE(s);
        reader->seekToSecond(s);
        EXPECT_EQ(reader->currentIndexEntry(), s);
        // The index in memory still has the offset from before the patch, so second 2 needs the
        // GPS frame's offset instead.
        const uint64_t target = s == 2 ? file.frames[gpsAt].offset : index[size_t(s)].offset;
        const recwriter::WrittenFrame* expected = nullptr;
        for (const recwriter::WrittenFrame& w : file.frames) {
            if (w.offset >= target && w.type == recwriter::FrameVideo) {
                expected = &w;
                break;
            }
        }
        ASSERT_TRUE(expected);
        EXPECT_EQ(reader->currentTime(), expected->timestampMs);
        ReadFrame frame;
        ASSERT_TRUE(readOne(*reader, 0, frame));
        EXPECT_EQ(frame.header.timestamp, expected->timestampMs);
        EXPECT_EQ(frame.header.type(), recwriter::FrameVideo);
    }
    // Valid entries end at size() - 1, so this asks for the first second past the index.
    reader->seekToSecond(int(index.size()));
    EXPECT_TRUE(reader->atEnd());
}

// Without an index the seek estimates an offset, finds the next frame header there and goes on
// to the next video frame.
TEST(V120Seek, EstimatedOffsetResynchronises)
{
    recwriter::RecordingSpec spec = v120Spec(Version::V120_101, 8);
    spec.v120IndexInHeader = false;
    WrittenRecording rec(spec);
    ASSERT_TRUE(rec.ok());
    const recwriter::WrittenFile& file = rec.file();
    ReaderPtr reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->indexEntryCount(), 0);
    const int duration = reader->duration();
    ASSERT_GT(duration, 0);
    for (int s = 0; s < duration; ++s) {
        SCOPED_TRACE(s);
        // Must follow the reader's arithmetic exactly, including dividing before multiplying: 8005
        // bytes over 8 seconds are 1000 per second, so second 3 lands at 3000, where multiplying
        // first would give 3001. The 100 header bytes are taken off the size but not added back to
        // the offset.
        const uint64_t estimate = (file.size - 100) / uint64_t(duration) * uint64_t(s);
        const recwriter::WrittenFrame* expected = nullptr;
        for (const recwriter::WrittenFrame& w : file.frames) {
            if (w.offset >= estimate && w.type == recwriter::FrameVideo) {
                expected = &w;
                break;
            }
        }
        reader->seekToSecond(s);
        ReadFrame frame;
        // Near the end the estimate may lie behind the last video frame, and then the seek must
        // leave nothing to read.
        if (!expected) {
            EXPECT_FALSE(readOne(*reader, 0, frame));
            continue;
        }
        ASSERT_TRUE(readOne(*reader, 0, frame));
        EXPECT_EQ(frame.header.timestamp, expected->timestampMs);
    }
}

// Index fields that promise more than the file holds are cut to what is there.
TEST(V120Hostile, IndexSizeBeyondTheFile)
{
    WrittenRecording rec(v120Spec(Version::V120_101));
    ASSERT_TRUE(rec.ok());
    const int64_t size = int64_t(rec.file().size);
    // Puts the index right behind the header, on top of the frames, with the largest size the
    // field can hold.
    ASSERT_TRUE(patchFile(rec.path(), 44, le32(100)));
    ASSERT_TRUE(patchFile(rec.path(), 48, le32(0xFFFFFFFFu)));
    ReaderPtr reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    // Only whole 8-byte entries between offset 100 and the end of the file count. The entries are
    // really frame data, yet reading in sequence must still deliver every frame.
    EXPECT_EQ(reader->indexEntryCount(), int((size - 100) / 8));
    const std::vector<ReadFrame> frames = readAll(*reader);
    EXPECT_EQ(frames.size(), rec.file().frames.size());

    // Now the position itself lies far behind the end of the file, and adding the size to it would
    // overflow 32 bits. The file must still open, with an empty index.
    ASSERT_TRUE(patchFile(rec.path(), 44, le32(0xFFFFFFF0u)));
    reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->indexEntryCount(), 0);
}

}  // namespace
