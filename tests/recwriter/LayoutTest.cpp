// Layout of the writer's files: where frames start, the frame header fields of every version,
// the header fields of each family, channel tables, second indexes, alarm table, end marker and
// the V120 trailer, checked at offsets worked out by hand from the recorder's layouts.
#include "FileBytes.h"

using namespace recwriter;

namespace {

// Needs more than 32 bits, so versions with a 4-byte time field can hold only its low word,
// 0x12345678.
constexpr uint64_t kFirstTimestamp = 0x0000018B12345678ull;
// Stored payload sizes without the frame header: with a 24-byte header a key frame takes 724 bytes
// and any other frame 114. The offsets worked out below rest on these two values.
constexpr uint32_t kKeyBytes = 700;
constexpr uint32_t kOtherBytes = 90;

// Two channels, 3 s at 5 fps, 5 bytes of extra data: the recording most cases below use.
RecordingSpec smallSpec(Version version)
{
    RecordingSpec spec;
    spec.version = version;
    spec.seconds = 3;
    spec.firstTimestampMs = kFirstTimestamp;
    spec.keyFrameBytes = kKeyBytes;
    spec.frameBytes = kOtherBytes;
    // Five bytes that only the V700 family stores, between the channel description and the index.
    // They move its frames from 28896 to 28901, or 28902 in V800.
    spec.extraData = "ABCDE";
    ChannelSpec channel;
    channel.frameRate = 5;
    channel.width = 320;
    channel.height = 240;
    spec.channels = {channel, channel};
    spec.channels[1].number = 2;
    return spec;
}

// One row per version. Offsets inside a frame count from its first sync word, and widths are in
// bytes, read through FileBytes::le.
struct FrameLayoutCase {
    Version version;
    // The version word expected at byte 4 of the file.
    uint32_t word;
    int64_t framesOffset;  // with smallSpec: V400s 100 + 3 x 8, V500s 48 + 2 x 8 + 2 x 28800 (+ 43200)
    int headerBytes;
    int typeOffset;
    // True where the type fills the upper four bits of its byte and the channel the lower four, so
    // type 1 on channel 2 reads 0x12. Where false, the byte for channel 1's key frame is plain
    // 0x01.
    bool typeInHighBits;
    int lengthOffset;
    int lengthWidth;
    // Follows the length field in the headers with an 8-byte time and comes before it in the
    // 18-byte headers with a 4-byte time.
    int timeOffset;
    int timeWidth;
};

// V502, V503 and V600 start their frames 43200 bytes later than V500 and V501 because an alarm
// table follows the index blocks. V510 has no such table and pairs the short 18-byte header with
// the type in the high bits. V401 widens the length to four bytes without padding, which leaves
// its time field at 14.
const FrameLayoutCase kFrameLayouts[] = {
    {Version::V120_101, 0x101, 100, 20, 8, false, 10, 2, 12, 8},
    {Version::V120_102, 0x102, 100, 20, 8, false, 10, 2, 12, 8},
    {Version::V400, 0x400, 124, 20, 8, true, 10, 2, 12, 8},
    {Version::V401, 0x401, 124, 22, 8, true, 10, 4, 14, 8},
    {Version::V402, 0x402, 124, 24, 8, true, 12, 4, 16, 8},
    {Version::V500, 0x500, 57664, 24, 8, true, 12, 4, 16, 8},
    {Version::V501, 0x501, 57664, 24, 8, true, 12, 4, 16, 8},
    {Version::V502, 0x502, 100864, 24, 8, true, 12, 4, 16, 8},
    {Version::V503, 0x503, 100864, 24, 8, true, 12, 4, 16, 8},
    {Version::V510, 0x510, 57664, 18, 16, true, 12, 4, 8, 4},
    {Version::V600, 0x600, 100864, 24, 8, true, 12, 4, 16, 8},
    {Version::V700, 0x700, 28901, 18, 16, false, 12, 4, 8, 4},
    {Version::V710, 0x710, 28901, 18, 16, false, 12, 4, 8, 4},
    {Version::V720, 0x720, 28901, 18, 16, false, 12, 4, 8, 4},
    {Version::V730, 0x730, 28901, 18, 16, false, 12, 4, 8, 4},
    {Version::V740, 0x740, 28901, 18, 16, false, 12, 4, 8, 4},
    {Version::V800, 0x800, 28902, 18, 16, false, 12, 4, 8, 4},
};

// Both TEST_P bodies below run once for each row of kFrameLayouts.
class FrameLayout : public ::testing::TestWithParam<FrameLayoutCase> { };

// Checks the first two frames by absolute position, so a wrong header size, index size or payload
// size shows up at the second sync word even if the first frame is right.
TEST_P(FrameLayout, FirstFramesSitWhereTheLayoutPutsThem)
{
    const FrameLayoutCase& c = GetParam();
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(smallSpec(c.version))) << rec.result.error.toStdString();
    const FileBytes file = rec.bytes();
    EXPECT_EQ(file.u32(0), 0x5AFACADAu);
    EXPECT_EQ(file.u32(4), c.word);
    // smallSpec sets no text, so this is the spec's default, zero-padded to the 20-byte field that
    // ends where the duration begins at 28.
    EXPECT_EQ(file.mid(8, 20), QByteArray("VEXA-DVR").leftJustified(20, '\0'));

    // Frame 0: channel 1's key frame at the first timestamp.
    const int64_t f0 = c.framesOffset;
    EXPECT_EQ(file.u32(f0), 0x55667788u);
    EXPECT_EQ(file.u32(f0 + 4), 0x11223344u);
    EXPECT_EQ(file.u8(f0 + c.typeOffset), c.typeInHighBits ? 0x11 : 0x01);
    EXPECT_EQ(file.u8(f0 + c.typeOffset + 1), 1) << "key frame kind";
    EXPECT_EQ(file.le(f0 + c.lengthOffset, c.lengthWidth), kKeyBytes);
    // A 4-byte time keeps only the low half of the timestamp: 0x18B12345678 becomes 0x12345678.
    const uint64_t stamp = c.timeWidth == 8 ? kFirstTimestamp : (kFirstTimestamp & 0xFFFFFFFFu);
    EXPECT_EQ(file.le(f0 + c.timeOffset, c.timeWidth), stamp);
    // The payload opens with a four-byte start code and a NAL unit header: 0x26 is an H.265 IDR
    // slice (type 19), 0x65 an H.264 IDR slice (type 5).
    EXPECT_EQ(file.mid(f0 + c.headerBytes, 5),
              isH265(c.version) ? QByteArray::fromHex("0000000126") : QByteArray::fromHex("0000000165"));

    // Frame 1: channel 2's key frame in a single file, channel 1's second frame in a file set.
    const int64_t f1 = f0 + c.headerBytes + kKeyBytes;
    EXPECT_EQ(file.u32(f1), 0x55667788u);
    EXPECT_EQ(file.u32(f1 + 4), 0x11223344u);
    if (isOneChannelPerFile(c.version)) {
        EXPECT_EQ(file.u8(f1 + c.typeOffset + 1), 0);
        EXPECT_EQ(file.le(f1 + c.lengthOffset, c.lengthWidth), kOtherBytes);
        // At 5 fps the next frame of the same channel comes 200 ms later.
        EXPECT_EQ(file.le(f1 + c.timeOffset, c.timeWidth), stamp + 200);
    } else {
        // The versions that keep all channels in one file also put the type in the high bits, so
        // this is type 1 with channel 2. Its time equals frame 0's because both channels start
        // together.
        EXPECT_EQ(file.u8(f1 + c.typeOffset), 0x12);
        EXPECT_EQ(file.le(f1 + c.timeOffset, c.timeWidth), stamp);
    }
}

// Compares the writer's own log with the file. Other tests take frame offsets and payloads from
// this log, so their results depend on it being right.
TEST_P(FrameLayout, FrameLogMatchesTheBytesOnDisk)
{
    const FrameLayoutCase& c = GetParam();
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(smallSpec(c.version)));
    // A file set has one file for each of the two channels; the other versions put both channels
    // into one.
    ASSERT_EQ(rec.result.files.size(), isOneChannelPerFile(c.version) ? 2u : 1u);
    for (size_t f = 0; f < rec.result.files.size(); ++f) {
        const WrittenFile& written = rec.result.files[f];
        const FileBytes file = rec.bytes(static_cast<int>(f));
        EXPECT_EQ(written.size, uint64_t(file.size()));
        // The same offset holds for each file of a set, since header, channel description, extra
        // data and index area have the same size in both.
        EXPECT_EQ(written.framesOffset, uint64_t(c.framesOffset));
        // 5 video frames per second per channel in this file.
        EXPECT_EQ(written.frames.size(), isOneChannelPerFile(c.version) ? 15u : 30u);
        for (const WrittenFrame& frame : written.frames) {
            EXPECT_EQ(file.u32(frame.offset), 0x55667788u);
            EXPECT_EQ(file.le(frame.offset + c.lengthOffset, c.lengthWidth), frame.payloadLength);
            // An empty logged payload would compare equal to nothing here, so this relies on the
            // payload log being complete, as it is for a recording this small.
            EXPECT_EQ(file.mid(frame.offset + c.headerBytes, frame.payload.size()), frame.payload);
        }
    }
}

// The version tag becomes the test name suffix; googletest needs these to be unique within the
// suite.
INSTANTIATE_TEST_SUITE_P(EveryVersion, FrameLayout, ::testing::ValuesIn(kFrameLayouts),
                         [](const auto& info) { return versionTag(info.param.version).toStdString(); });

// Gives the header fields recognisable values, so a field written at the wrong offset or width
// fails its check. Sizes and frames stay those of smallSpec, which keeps the offsets of the layout
// table valid.
RecordingSpec headerSpec(Version version)
{
    RecordingSpec spec = smallSpec(version);
    spec.text = "CAR-01";
    spec.headerValue = 0xCAFEBABE;
    spec.audioCode = 7;
    // The file-wide audio flag. The channel's own flag below is separate and is set for channel 1
    // only, so channel 2's description ends its first four bytes with 00.
    spec.audio = true;
    spec.deviceWord = 0x1234;
    spec.headerByte40 = 0x40;
    spec.headerWord44 = 0xBEEF;
    spec.extraCode = 0x5C;
    spec.channels[0].audio = true;
    spec.audioFramesPerSecond = 0;  // the flag alone: frames stay as in smallSpec
    return spec;
}

// V120 keeps its index after the frames, so the header must say where it is: offset at 44 and
// length in bytes at 48. V120_102 repeats both in a 20-byte trailer at the end of the file.
TEST(FileHeader, V120FieldsAndTrailer)
{
    for (Version version : {Version::V120_101, Version::V120_102}) {
        WrittenRecording rec;
        ASSERT_TRUE(rec.write(headerSpec(version)));
        const FileBytes file = rec.bytes();
        EXPECT_EQ(file.mid(8, 20), QByteArray("CAR-01").leftJustified(20, '\0'));
        EXPECT_EQ(file.u32(28), 3u) << "one index entry per second";
        EXPECT_EQ(file.u32(32), 0xCAFEBABEu);
        // Here the frame rate is at 37 and the picture size at 38 and 40, before the audio bytes.
        // The V400 family swaps the two groups.
        EXPECT_EQ(file.u8(37), 5);
        EXPECT_EQ(file.u16(38), 320);
        EXPECT_EQ(file.u16(40), 240);
        EXPECT_EQ(file.u8(42), 7);
        EXPECT_EQ(file.u8(43), 1);
        // Frames: 3 s x (20 + 700 + 4 x (20 + 90)) = 3480 bytes from 100; the index follows.
        EXPECT_EQ(file.u32(44), 3580u);
        EXPECT_EQ(file.u32(48), 24u);
        for (int s = 0; s < 3; ++s) {
            // Entry times are milliseconds from the start of the recording, not timestamps.
            EXPECT_EQ(file.u32(3580 + 8 * s), uint32_t(1000 * s));
            EXPECT_EQ(file.u32(3584 + 8 * s), uint32_t(100 + 1160 * s));
        }
        // V120_101 ends with its index: 3580 + 24 = 3604.
        if (version == Version::V120_101) {
            EXPECT_EQ(file.size(), 3604);
            continue;
        }
        ASSERT_EQ(file.size(), 3624);
        // The trailer marker holds the bytes of the two frame sync words in reverse order, so a
        // search for a frame start does not match it. Entry count, index offset and index length
        // follow, four bytes each.
        EXPECT_EQ(file.mid(3604, 8), QByteArray::fromHex("1122334455667788"));
        EXPECT_EQ(file.u32(3612), 3u);
        EXPECT_EQ(file.u32(3616), 3580u);
        EXPECT_EQ(file.u32(3620), 24u);
    }
}

// The index itself is still written, as the size 3480 + 100 + 24 = 3604 shows, but neither the
// header nor a trailer points to it.
TEST(FileHeader, V120WithoutTrailerOrHeaderIndex)
{
    RecordingSpec spec = headerSpec(Version::V120_102);
    spec.v120Trailer = false;
    spec.v120IndexInHeader = false;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    EXPECT_EQ(file.size(), 3604);
    EXPECT_EQ(file.u32(44), 0u);
    EXPECT_EQ(file.u32(48), 0u);
}

// The index stands between the 100-byte header and the frames and is exactly as long as the
// recording: three entries of 8 bytes put the first frame at 124.
TEST(FileHeader, V400FamilyFieldsAndIndex)
{
    for (Version version : {Version::V400, Version::V401, Version::V402}) {
        WrittenRecording rec;
        ASSERT_TRUE(rec.write(headerSpec(version)));
        const FileBytes file = rec.bytes();
        EXPECT_EQ(file.u32(28), 3u);
        EXPECT_EQ(file.u32(32), 0xCAFEBABEu);
        EXPECT_EQ(file.u8(37), 5);
        EXPECT_EQ(file.u8(38), 7);
        EXPECT_EQ(file.u8(39), 1);
        EXPECT_EQ(file.u16(40), 320);
        EXPECT_EQ(file.u16(42), 240);
        EXPECT_EQ(file.u32(45), 3u) << "index entry count, unaligned";
        const int header = frameHeaderBytes(version);
        // The frame header grows from 20 to 22 to 24 bytes over these versions, so a second takes
        // 1160, 1170 or 1180 bytes.
        const uint32_t secondBytes = header + 700 + 4 * (header + 90);
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(file.u32(100 + 8 * s), uint32_t(1000 * s));
            EXPECT_EQ(file.u32(104 + 8 * s), 124 + secondBytes * s);
        }
        // The second file carries channel 2's number in its frames' channel bits.
        EXPECT_EQ(rec.bytes(1).u8(124 + 8), 0x12);
    }
}

// V500 has the audio code at 42 and the channel count at 44. From V501 on both move forward to 41
// and 42, and 44 holds the device word.
TEST(FileHeader, V500AndLaterLayoutsOfTheFixedHeader)
{
    WrittenRecording v500;
    ASSERT_TRUE(v500.write(headerSpec(Version::V500)));
    FileBytes file = v500.bytes();
    EXPECT_EQ(file.u32(32), 0xCAFEBABEu);
    EXPECT_EQ(file.u8(41), 0);
    EXPECT_EQ(file.u8(42), 7);
    EXPECT_EQ(file.u8(44), 2);
    // Read as 16 bits, the value is still 2, so byte 45 is zero.
    EXPECT_EQ(file.u16(44), 2) << "no device word in the 0x500 header";

    for (Version version : {Version::V501, Version::V502, Version::V503, Version::V510, Version::V600}) {
        WrittenRecording rec;
        ASSERT_TRUE(rec.write(headerSpec(version)));
        file = rec.bytes();
        EXPECT_EQ(file.u8(41), 7);
        EXPECT_EQ(file.u8(42), 2);
        EXPECT_EQ(file.u16(44), 0x1234);
    }
}

// Each table entry takes 8 bytes: number, frame rate, present flag, audio flag, then width and
// height as 16-bit values. 704 is 0x02C0 and is stored as C0 02.
TEST(FileHeader, V500ChannelTable)
{
    RecordingSpec spec = headerSpec(Version::V501);
    // The third entry starts as a copy of channel 2's settings, without audio, and then gets its
    // own number, rate and size.
    spec.channels.resize(3, spec.channels[1]);
    spec.channels[1].present = false;
    spec.channels[2].number = 9;
    spec.channels[2].frameRate = 12;
    spec.channels[2].width = 704;
    spec.channels[2].height = 576;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    EXPECT_EQ(file.mid(48, 8), QByteArray::fromHex("01050101 4001 F000"));
    // An absent channel keeps its place in the table with its rate and size; only the present flag
    // is cleared.
    EXPECT_EQ(file.mid(56, 8), QByteArray::fromHex("02050000 4001 F000"));
    EXPECT_EQ(file.mid(64, 8), QByteArray::fromHex("090C0100 C002 4002"));
    // No frames for the absent channel; channel 3's frames carry its number 9.
    for (const WrittenFrame& frame : rec.result.files[0].frames) {
        EXPECT_NE(frame.channelBits, 2);
        // In V501 the low four bits of byte 8 hold the channel number from the table, so the third
        // entry's frames carry 9 and not 3.
        EXPECT_EQ(file.u8(frame.offset + 8) & 0x0F, frame.channelBits);
    }
}

// The channel description follows the fixed header and the extra data follows the description.
// Each file of the set describes its own channel.
TEST(FileHeader, V700FamilyFieldsChannelDescriptionAndExtraData)
{
    for (Version version :
         {Version::V700, Version::V710, Version::V720, Version::V730, Version::V740, Version::V800}) {
        WrittenRecording rec;
        ASSERT_TRUE(rec.write(headerSpec(version)));
        const FileBytes file = rec.bytes();
        // V800 has one more header byte, the extra code at 48, which moves everything after it by
        // one.
        const int header = version == Version::V800 ? 49 : 48;
        EXPECT_EQ(file.u32(28), 3u);
        EXPECT_EQ(file.u32(32), 0xCAFEBABEu);
        EXPECT_EQ(file.u8(40), 0x40);
        EXPECT_EQ(file.u8(41), 7);
        EXPECT_EQ(file.u8(43), 5) << "extra data length";
        EXPECT_EQ(file.u16(44), 0xBEEF);
        if (version == Version::V800) {
            EXPECT_EQ(file.u8(48), 0x5C);
        }
        EXPECT_EQ(file.mid(header, 8), QByteArray::fromHex("01050101 4001 F000"));
        EXPECT_EQ(file.mid(header + 8, 5), QByteArray("ABCDE"));
        // Channel 2 at 5 fps, present and without audio.
        EXPECT_EQ(rec.bytes(1).mid(header, 8), QByteArray::fromHex("02050100 4001 F000"));
    }
}

// Each channel has its own 28800-byte block, room for 3600 entries of 8 bytes, in table order. The
// alarm table comes after both blocks and the frames after that.
TEST(SecondIndex, V502BlocksAlarmTableAndEndMarker)
{
    RecordingSpec spec = smallSpec(Version::V502);
    spec.alarms = {{1, 2, 3}, {0x10, 0x20, 0x30}};
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    // Per second: two key frames (24 + 700) and eight others (24 + 90) = 2360 bytes.
    const int64_t block1 = 64, block2 = 64 + 28800, frames = 100864;
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(file.u32(block1 + 8 * s), uint32_t(1000 * s));
        EXPECT_EQ(file.u32(block1 + 8 * s + 4), uint32_t(frames + 2360 * s));
        EXPECT_EQ(file.u32(block2 + 8 * s), uint32_t(1000 * s));
        // Channel 2's key frame follows channel 1's within each second, hence the extra 24 + 700
        // bytes.
        EXPECT_EQ(file.u32(block2 + 8 * s + 4), uint32_t(frames + 2360 * s + 724));
    }
    // The frame that channel 2's second entry points to: 100864 + 2360 + 724 = 103948. It reads as
    // type 1, channel 2, key frame.
    EXPECT_EQ(file.u8(103948 + 8), 0x12);
    EXPECT_EQ(file.u8(103948 + 9), 1);
    EXPECT_EQ(file.mid(block1 + 24, 28800 - 24), QByteArray(28800 - 24, '\xFF'));
    EXPECT_EQ(file.mid(block2 + 24, 28800 - 24), QByteArray(28800 - 24, '\xFF'));
    // An alarm record is three 32-bit values, so the two records fill 24 bytes of the table at 64
    // + 2 x 28800 = 57664. The rest of the table is zero, unlike the index blocks, which are
    // filled with 0xFF.
    EXPECT_EQ(file.mid(57664, 24), QByteArray::fromHex("010000000200000003000000 100000002000000030000000"));
    EXPECT_EQ(file.mid(57688, 43200 - 24), QByteArray(43200 - 24, '\0'));
    ASSERT_EQ(file.size(), frames + 3 * 2360 + 24);
    // The end marker is as long as a frame header, but eight 0x88 bytes stand in place of the sync
    // words and the rest is zero.
    EXPECT_EQ(file.mid(file.size() - 24, 24), QByteArray::fromHex("8888888888888888").append(16, '\0'));
}

TEST(SecondIndex, V510EndMarkerIsAnEighteenByteHeader)
{
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(smallSpec(Version::V510)));
    const FileBytes file = rec.bytes();
    // Per second: 2 x (18 + 700) + 8 x (18 + 90) = 2300 bytes.
    ASSERT_EQ(file.size(), 57664 + 3 * 2300 + 18);
    EXPECT_EQ(file.mid(file.size() - 18, 18), QByteArray::fromHex("8888888888888888").append(10, '\0'));
    // Entry 1 of channel 2's block: the first second takes 2300 bytes, and channel 1's key frame
    // of 718 bytes comes first in the next one.
    EXPECT_EQ(file.u32(64 + 28800 + 8 + 4), uint32_t(57664 + 2300 + 718));
}

TEST(SecondIndex, V700AreaEntriesThenFill)
{
    for (Version version : {Version::V710, Version::V800}) {
        WrittenRecording rec;
        ASSERT_TRUE(rec.write(smallSpec(version)));
        const FileBytes file = rec.bytes();
        // The fixed header of 48 or 49 bytes, the 8-byte channel description and the 5 bytes of
        // extra data come before the area.
        const int64_t area = version == Version::V800 ? 62 : 61;
        const int64_t frames = area + 28840;
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(file.u32(area + 8 * s), uint32_t(1000 * s));
            // Offsets count from the start of the file, and each file holds one channel, so a
            // second takes 718 + 4 x 108 = 1150 bytes.
            EXPECT_EQ(file.u32(area + 8 * s + 4), uint32_t(frames + 1150 * s));
        }
        EXPECT_EQ(file.mid(area + 24, 28840 - 24), QByteArray(28840 - 24, '\xFF'));
        EXPECT_EQ(file.size(), frames + 3 * 1150) << "no end marker";
    }
}

// Changes how entries are written without touching the layout. The time becomes the low 32 bits of
// the timestamp, and the offset points at the second's first frame, here the GPS frame, instead of
// its key frame.
TEST(SecondIndex, AbsoluteTimesZeroFillAndFirstFrameTarget)
{
    RecordingSpec spec = smallSpec(Version::V700);
    spec.indexTime = IndexTime::Absolute;
    spec.indexFill = 0;
    spec.gps = true;
    spec.indexTarget = IndexTarget::FirstFrameOfSecond;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    // Each second starts with the GPS frame (18 + 64 bytes), written into both files.
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(file.u32(61 + 8 * s), uint32_t(0x12345678 + 1000 * s));
        // A second grows to 1150 + 82 = 1232 bytes, so the entries point at 28901, 30133 and
        // 31365.
        EXPECT_EQ(file.u32(65 + 8 * s), uint32_t(28901 + (1150 + 82) * s));
        // The type byte at 16 confirms the target: 4 is a GPS frame, while a key frame would read
        // 1.
        EXPECT_EQ(file.u8(28901 + (1150 + 82) * s + 16), 4);
    }
    EXPECT_EQ(file.mid(61 + 24, 28840 - 24), QByteArray(28840 - 24, '\0'));
    EXPECT_EQ(rec.result.files[1].frames.front().type, FrameGps);
}

// The editor changes a channel's entries before they are written, so both the file and the log
// show the shortened list. A zeroed index differs: there the log keeps the full list. The duration
// override is stored as given, whatever the entry count.
TEST(SecondIndex, EditorAndDurationOverride)
{
    RecordingSpec spec = smallSpec(Version::V503);
    spec.durationField = 77;
    spec.indexEditor = [](int channel, std::vector<IndexEntry>& entries) {
        if (channel == 2)
            entries.resize(1);
    };
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    EXPECT_EQ(file.u32(28), 77u);
    EXPECT_EQ(file.u32(64 + 8 + 4), uint32_t(100864 + 2360)) << "channel 1 keeps its entries";
    // Entry 1 of channel 2's block now holds the 0xFF fill.
    EXPECT_EQ(file.u32(64 + 28800 + 8), 0xFFFFFFFFu) << "channel 2 has one entry left";
    ASSERT_EQ(rec.result.files[0].index.size(), 2u);
    EXPECT_EQ(rec.result.files[0].index[1].size(), 1u);
}

// The field follows the first channel in the table even when that channel is absent. Channel 2
// still gets its three entries, the last at 2000 ms, yet the duration reads 0.
TEST(SecondIndex, DurationFieldCountsTheFirstTableEntry)
{
    RecordingSpec spec = smallSpec(Version::V502);
    spec.channels[0].present = false;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    EXPECT_EQ(rec.bytes().u32(28), 0u) << "no frames, no entries for channel 1";
    EXPECT_EQ(rec.bytes().u32(64 + 28800 + 16), 2000u);
}

}  // namespace
