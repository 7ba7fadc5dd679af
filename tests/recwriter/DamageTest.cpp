// Chosen damage: cuts inside a frame or a frame header, a stray byte, a wrong sync word, a
// zeroed or shifted index, truncation and patches; damage in one file of a set leaves the others.
#include "FileBytes.h"

using namespace recwriter;

namespace {

// Two channels, 3 s at 5 fps: V502 frames start at 100864 (24 + 700 per key frame, 24 + 90 per
// other frame); V710 frames start at 28896 (18 + 700, 18 + 90); V402 frames at 124.
RecordingSpec damageSpec(Version version)
{
    // Without extra data the V700 family's frames start at 48 + 8 + 28840 = 28896, and the offsets
    // used below depend on that.
    RecordingSpec spec;
    spec.version = version;
    spec.seconds = 3;
    spec.keyFrameBytes = 700;
    spec.frameBytes = 90;
    ChannelSpec channel;
    // At 5 fps a channel's second is one key frame and four others: 724 + 4 x 114 = 1180 bytes in
    // V502 (2360 for both channels) and 718 + 4 x 108 = 1150 in V710.
    channel.frameRate = 5;
    spec.channels = {channel, channel};
    spec.channels[1].number = 2;
    return spec;
}

TEST(Damage, CutInsideAFramePayload)
{
    RecordingSpec spec = damageSpec(Version::V502);
    spec.damage.cutInFrame = 2;  // channel 1's second frame, 90 bytes, at 100864 + 2 x 724
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    // The frame header stays whole and half of its 90-byte payload follows; nothing is written
    // after the cut, not even an end marker.
    EXPECT_EQ(file.size(), 102312 + 24 + 45);
    EXPECT_EQ(file.u32(102312), 0x55667788u);
    // Channel 1's index block starts at 64, after the 48-byte header and two 8-byte table entries.
    // Entry 1 is 8 bytes further, and its offset field follows a 4-byte time.
    EXPECT_EQ(file.u32(64 + 8 + 4), uint32_t(100864 + 2360)) << "the index is written before the cut";
}

TEST(Damage, CutInsideAFrameHeader)
{
    RecordingSpec spec = damageSpec(Version::V710);
    spec.damage.cutInFrameHeader = 0;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    // Half of the 18-byte frame header remains, so the second sync word is there but the payload
    // length at byte 12 is not.
    EXPECT_EQ(rec.bytes(0).size(), 28896 + 9);
    EXPECT_EQ(rec.bytes(1).size(), 28896 + 3 * 1150) << "the other file of the set is whole";
}

TEST(Damage, StrayByteBeforeTheFirstFrame)
{
    RecordingSpec spec = damageSpec(Version::V402);
    spec.damage.strayByteBeforeFrame = 0;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    EXPECT_EQ(file.u8(124), 0xA5);
    EXPECT_EQ(file.u32(125), 0x55667788u);
    // The first index entry sits at 100, with its time in the first four bytes and its frame
    // offset at 104.
    EXPECT_EQ(file.u32(104), 125u) << "index entries point at the real frame";
    EXPECT_EQ(rec.result.files[0].frames[0].offset, 125u);
}

TEST(Damage, WrongSyncWord)
{
    RecordingSpec spec = damageSpec(Version::V700);
    spec.damage.wrongSyncAtFrame = 1;
    spec.damage.file = 1;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    // Frame 1 follows the 18 + 700 byte key frame. Only the first sync word is off by one; the
    // second one keeps its value, and file 0 is untouched.
    EXPECT_EQ(rec.bytes(1).u32(28896 + 718), 0x55667789u);
    EXPECT_EQ(rec.bytes(1).u32(28896 + 718 + 4), 0x11223344u);
    EXPECT_EQ(rec.bytes(0).u32(28896 + 718), 0x55667788u);
}

TEST(Damage, ZeroedIndexInEveryLayout)
{
    struct Case {
        Version version;
        // The index follows the fixed header in V402, the channel table in V502 (48 + 2 x 8) and
        // the channel description in V710 (48 + 8). In V120_102 it comes after the frames, which
        // take 720 + 4 x 110 = 1160 bytes a second.
        int64_t offset;
        // Three 8-byte entries where the index is as long as the recording, otherwise the whole
        // reserved area.
        int bytes;
    };
    const Case cases[] = {
        {Version::V402, 100, 24},
        {Version::V502, 64, 2 * 28800},
        {Version::V710, 56, 28840},
        {Version::V120_102, 100 + 3 * 1160, 24},
    };
    for (const Case& c : cases) {
        RecordingSpec spec = damageSpec(c.version);
        spec.damage.zeroIndex = true;
        WrittenRecording rec;
        ASSERT_TRUE(rec.write(spec));
        const FileBytes file = rec.bytes();
        EXPECT_EQ(file.mid(c.offset, c.bytes), QByteArray(c.bytes, '\0'))
            << versionTag(c.version).toStdString();
        EXPECT_EQ(file.u32(28), 3u) << "the duration field is kept";
        EXPECT_EQ(rec.result.files[0].index[0].size(), 3u) << "the log keeps the intended entries";
    }
}

TEST(Damage, ShiftedIndexOffsets)
{
    RecordingSpec spec = damageSpec(Version::V710);
    spec.damage.indexOffsetShift = 3;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    // The offset field of entry s is at 56 + 8 x s + 4. Only the stored offsets move by 3; the
    // frames stay at 28896 + 1150 x s.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(file.u32(60 + 8 * s), uint32_t(28896 + 1150 * s + 3));
}

TEST(Damage, TruncationAndPatches)
{
    RecordingSpec spec = damageSpec(Version::V502);
    spec.damage.truncateTo = 1000;
    // These bytes read as 0x520 in little-endian order and replace the version word 0x502. Offset
    // 4 lies below the cut at 1000, so the patch is still in the file.
    spec.damage.patches = {{4, QByteArray::fromHex("20050000")}};
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    EXPECT_EQ(file.size(), 1000);
    EXPECT_EQ(file.u32(4), 0x520u);
    EXPECT_EQ(rec.result.files[0].size, 1000u);
}

TEST(Damage, NoEndMarkerAndNoIndex)
{
    RecordingSpec spec = damageSpec(Version::V600);
    spec.endMarker = false;
    spec.writeIndex = false;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    // The file ends with the last frame; a V600 file with its end marker would be 24 bytes longer.
    EXPECT_EQ(file.size(), 100864 + 3 * 2360);
    // The two index blocks keep their reserved space, so frames still start at 100864, but they
    // hold only fill bytes. The duration field, which counts index entries, drops to 0 with them.
    EXPECT_EQ(file.mid(64, 2 * 28800), QByteArray(2 * 28800, '\xFF'));
    EXPECT_EQ(file.u32(28), 0u);
}

}  // namespace
