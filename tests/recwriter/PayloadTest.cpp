// Payloads the writer stores: text and packed GPS records, voice frames with and without the
// voice-frame header, H.265 access units, frames from a caller's source, default timestamps,
// and refusals of frames a format cannot hold.
#include "FileBytes.h"

using namespace recwriter;

namespace {

// The coordinates are decimal degrees, and the sign chooses the hemisphere letter: the negative
// longitude is stored as W with a positive value. The seconds are not zero, so the encoders' time
// fields can be told from the default start time.
GpsFix sampleFix()
{
    GpsFix fix;
    fix.latitude = 22.543;      // 22 deg 32.58 min
    fix.longitude = -114.0579;  // 114 deg 3.474 min west
    fix.speedKmh = 45.3;
    fix.course = 270;
    fix.status = 'A';
    fix.time = QDateTime(QDate(2026, 12, 14), QTime(8, 30, 15), Qt::UTC);
    return fix;
}

// Each text field is stored with its terminating zero. The explicit lengths take in the literal's
// own terminator, so "141226" compares seven bytes. The date is day, month, year.
TEST(GpsPayload, TextRecordFieldsByPosition)
{
    const QByteArray text = encodeTextGps(sampleFix());
    ASSERT_EQ(text.size(), kTextGpsPayloadBytes);
    EXPECT_EQ(text.mid(0, 7), QByteArray("141226", 7));
    EXPECT_EQ(text.mid(7, 7), QByteArray("083015", 7));
    EXPECT_EQ(text[17], 'N');
    // Degrees and minutes run together: 22 degrees and 0.543 x 60 = 32.58 minutes give 2232.5800.
    // Longitude has three degree digits and so needs one byte more.
    EXPECT_EQ(text.mid(18, 10), QByteArray("2232.5800", 10));
    EXPECT_EQ(text[28], 'W');
    EXPECT_EQ(text.mid(29, 11), QByteArray("11403.4740", 11));
    EXPECT_EQ(text[40], 'A');
    EXPECT_EQ(text.mid(41, 5), QByteArray("45.3", 5));
    EXPECT_EQ(text.mid(47, 6), QByteArray("270.0", 6));
}

TEST(GpsPayload, PackedRecordFields)
{
    const QByteArray packed = encodePackedGps(sampleFix());
    ASSERT_EQ(packed.size(), kPackedGpsPayloadBytes);
    // Wrapping the record in FileBytes gives it the same little-endian readers as a file.
    FileBytes bytes{packed};
    EXPECT_EQ(bytes.u8(0), 'A');
    // Speed and course are stored in tenths: 45.3 becomes 453 and 270 becomes 2700.
    EXPECT_EQ(bytes.u16(1), 453);
    EXPECT_EQ(bytes.u16(3), 2700);
    EXPECT_EQ(bytes.u8(5), 'N');
    // Degrees and minutes as one number times a million: 2232.58 becomes 2232580000. The
    // longitude, 11403474000, no longer fits 32 bits.
    EXPECT_EQ(bytes.u64(6), 2232580000ull);
    EXPECT_EQ(bytes.u8(14), 'W');
    EXPECT_EQ(bytes.u64(15), 11403474000ull);
    EXPECT_EQ(bytes.u16(24), 2026);
    // Month 12, day 14, hour 8, minute 30, one byte each. The year before them and the seconds
    // after them take two bytes.
    EXPECT_EQ(bytes.mid(26, 4), QByteArray::fromHex("0C0E081E"));
    EXPECT_EQ(bytes.u16(30), 15);
}

TEST(GpsPayload, DegreesMinutesRoundsIntoTheNextDegree)
{
    // The minutes come to 59.99999994, which four decimals round to 60.0000. That must carry into
    // the degrees, since 1060.0000 is not a valid value.
    EXPECT_EQ(degreesMinutesText(10.999999999, 2), QByteArray("1100.0000"));
    // The second argument is the number of degree digits. The sign is dropped because the
    // hemisphere letter carries it.
    EXPECT_EQ(degreesMinutesText(-0.5, 3), QByteArray("00030.0000"));
}

struct GpsFrameCase {
    Version version;
    // With one channel, V502 gives 48 + 8 + 28800 + 43200 = 72056, V510 the same without the alarm
    // table, and V400 gives 100 + 2 x 8 = 116.
    int framesOffset;  // with one channel, 2 s and no extra data
    int typeOffset;
    int payloadSize;
    uint8_t typeByte;  // type 4, channel 0
};

// V730 and V740 store the packed record, the rest the text record (V400 and V120 too, as stored).
const GpsFrameCase kGpsFrames[] = {
    {Version::V120_102, 100, 8, 64, 0x04}, {Version::V400, 116, 8, 64, 0x40},
    {Version::V402, 116, 8, 64, 0x40},     {Version::V502, 72056, 8, 64, 0x40},
    {Version::V510, 28856, 16, 64, 0x40},  {Version::V710, 28896, 16, 64, 0x04},
    {Version::V730, 28896, 16, 33, 0x04},  {Version::V740, 28896, 16, 33, 0x04},
    {Version::V800, 28897, 16, 64, 0x04},
};

// Runs the test below once for each row of kGpsFrames.
class GpsFrame : public ::testing::TestWithParam<GpsFrameCase> { };

TEST_P(GpsFrame, EachSecondStartsWithTheFix)
{
    const GpsFrameCase& c = GetParam();
    RecordingSpec spec;
    spec.version = c.version;
    spec.seconds = 2;
    spec.gps = true;
    // One fix serves both seconds; with no time of its own it is encoded with 08:30:00 first and
    // 08:30:01 next.
    spec.gpsFixes = {sampleFix()};
    spec.gpsFixes[0].time = QDateTime();  // takes each second's own time
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const FileBytes file = rec.bytes();
    EXPECT_EQ(file.u8(c.framesOffset + c.typeOffset), c.typeByte);
    const int header = frameHeaderBytes(c.version);
    GpsFix second0 = sampleFix();
    second0.time = spec.startTime;
    // The payload size alone tells the two encodings apart: 33 bytes packed, 64 as text.
    const QByteArray expected = c.payloadSize == 33 ? encodePackedGps(second0) : encodeTextGps(second0);
    EXPECT_EQ(file.mid(c.framesOffset + header, c.payloadSize), expected);
    ASSERT_GE(rec.result.files[0].frames.size(), 2u);
    // Position 0 is the first fix and positions 1 to 25 are the video frames at the default 25
    // fps, so the next second's fix is at 26.
    const WrittenFrame& next = rec.result.files[0].frames[26];  // after 1 fix and 25 video frames
    EXPECT_EQ(next.type, FrameGps);
    const FileBytes nextPayload{next.payload};
    if (c.payloadSize == kPackedGpsPayloadBytes) {
        EXPECT_EQ(nextPayload.u16(30), 1) << "08:30:01";
    } else {
        // Six bytes from 7 cover the time text without its terminating zero.
        EXPECT_EQ(nextPayload.mid(7, 6), QByteArray("083001"));
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, GpsFrame, ::testing::ValuesIn(kGpsFrames),
                         [](const auto& info) { return versionTag(info.param.version).toStdString(); });

// The optional 4-byte voice header counts as payload: the stored length grows from 320 to 324, and
// the audio data starts four bytes later.
TEST(VoiceFrames, WithAndWithoutTheVoiceFrameHeader)
{
    for (bool withHeader : {true, false}) {
        RecordingSpec spec;
        spec.version = Version::V740;
        spec.seconds = 1;
        spec.channels[0].audio = true;
        spec.voiceFrameHeaders = withHeader;
        WrittenRecording rec;
        ASSERT_TRUE(rec.write(spec));
        const FileBytes file = rec.bytes();
        EXPECT_EQ(file.u8(48 + 3), 1) << "channel description audio flag";
        int audioFrames = 0;
        for (const WrittenFrame& frame : rec.result.files[0].frames) {
            if (frame.type != FrameAudio)
                continue;
            ++audioFrames;
            EXPECT_EQ(file.u8(frame.offset + 16), 2);
            const QByteArray stored = file.mid(frame.offset + 18, 4);
            if (withHeader) {
                EXPECT_EQ(file.u32(frame.offset + 12), 324u);
                // The last two bytes read as 160 in little-endian order, half of the 320 audio
                // bytes.
                EXPECT_EQ(stored, QByteArray::fromHex("0001A000"));
            } else {
                EXPECT_EQ(file.u32(frame.offset + 12), 320u);
                // Without the header the audio data itself comes first, and it must not look like
                // the 00 01 that opens a voice header.
                EXPECT_NE(stored[0], 0);
                EXPECT_NE(stored[1], 1);
            }
        }
        EXPECT_EQ(audioFrames, 25);
    }
}

// A caller's frames are stored as given instead of generated ones. Each goes to the file of its
// channel, while channel 0 goes to both, so the fix of 18 + 7 = 25 bytes opens each file.
TEST(CallerFrames, WrittenInOrderAndChannelZeroGoesToEveryFile)
{
    RecordingSpec spec;
    spec.version = Version::V720;
    spec.channels = {ChannelSpec(), ChannelSpec()};
    std::vector<Frame> frames(3);
    frames[0].type = FrameGps;
    frames[0].channel = 0;
    frames[0].payload = "raw fix";
    frames[0].timestampMs = 5000;
    frames[1].channel = 2;
    frames[1].kind = 1;
    frames[1].payload = QByteArray::fromHex("0000000126010203");
    frames[1].timestampMs = 5000;
    frames[2].channel = 1;
    frames[2].kind = 1;
    frames[2].payload = QByteArray(70000, 'x');  // beyond 16-bit lengths: fine here
    // This is 40 ms after the fix, yet the first file's index entry still gets time 0.
    frames[2].timestampMs = 5040;
    size_t next = 0;
    WrittenRecording rec;
    // The writer calls the source until it returns false; each call fills in one frame.
    ASSERT_TRUE(rec.write(spec, [&](Frame& frame) {
        if (next == frames.size())
            return false;
        frame = frames[next++];
        return true;
    }));
    const FileBytes first = rec.bytes(0), second = rec.bytes(1);
    EXPECT_EQ(first.mid(28896 + 18, 7), QByteArray("raw fix"));
    EXPECT_EQ(second.mid(28896 + 18, 7), QByteArray("raw fix"));
    EXPECT_EQ(second.u32(28896 + 25 + 8), 5000u);
    EXPECT_EQ(second.mid(28896 + 25 + 18, 8), frames[1].payload);
    EXPECT_EQ(first.u32(28896 + 25 + 12), 70000u);
    EXPECT_EQ(first.size(), 28896 + 25 + 18 + 70000);
    // Index entries point at each file's key frame; times start at 0 in each file.
    EXPECT_EQ(first.u32(56), 0u);
    EXPECT_EQ(first.u32(60), uint32_t(28896 + 25));
    EXPECT_EQ(second.u32(60), uint32_t(28896 + 25));
}

// An 8-byte time field holds milliseconds since 1970. That does not fit four bytes, so versions
// with the short field count from midnight instead: 8.5 h x 3600000 = 30600000.
TEST(Timestamps, DefaultFirstTimestampPerWidth)
{
    RecordingSpec spec;  // 2026-12-14 08:30:00 UTC
    spec.version = Version::V502;
    EXPECT_EQ(firstTimestamp(spec), 1797237000000ull);
    spec.version = Version::V510;
    EXPECT_EQ(firstTimestamp(spec), 30600000ull) << "milliseconds since midnight";
    spec.version = Version::V710;
    spec.seconds = 1;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    EXPECT_EQ(rec.bytes().u32(28896 + 8), 30600000u);
}

TEST(Refusals, FramesAndSpecsAFormatCannotHold)
{
    QTemporaryDir dir;
    RecordingSpec spec;
    spec.version = Version::V400;
    Frame big;
    big.payload = QByteArray(70000, 'x');
    RecordingWriter writer(spec);
    ASSERT_TRUE(writer.open({dir.filePath("a.264")}));
    // 70000 is above 65535, the most a 16-bit length can hold. The refusal leaves an error text
    // and makes finish() fail as well.
    EXPECT_FALSE(writer.addFrame(big)) << "a 16-bit payload length";
    EXPECT_FALSE(writer.errorString().isEmpty());
    EXPECT_FALSE(writer.finish());

    spec.version = Version::V502;
    RecordingWriter typeWriter(spec);
    ASSERT_TRUE(typeWriter.open({dir.filePath("b.264")}));
    Frame wide;
    // 0x10 needs five bits, but V502 shares the type byte with the channel and leaves four for the
    // type.
    wide.type = 0x10;
    EXPECT_FALSE(typeWriter.addFrame(wide)) << "type in four bits";

    RecordingWriter channelWriter(spec);
    ASSERT_TRUE(channelWriter.open({dir.filePath("c.264")}));
    Frame stray;
    stray.channel = 2;
    EXPECT_FALSE(channelWriter.addFrame(stray)) << "only one channel entry";

    spec.version = Version::V710;
    // V710 writes one file per channel, so two channels with one path are refused when opening,
    // before any frame is added.
    spec.channels.resize(2);
    RecordingWriter setWriter(spec);
    EXPECT_FALSE(setWriter.open({dir.filePath("d.264")})) << "one path per channel";

    // The length of the extra data is a single header byte, so 255 is the limit. Two paths are
    // given here, which leaves the length as the reason for refusing.
    spec.extraData = QByteArray(256, 'e');
    EXPECT_FALSE(writeRecording(spec, {dir.filePath("e1.264"), dir.filePath("e2.264")}));
}

TEST(Streaming, LogsCanBeTurnedOffForLargeFiles)
{
    RecordingSpec spec;
    spec.version = Version::V502;
    spec.seconds = 4;
    // Drops the list of frames, but the frame count and file size are still kept: 4 s x 25 fps =
    // 100.
    spec.logFrames = false;
    spec.keyFrameBytes = 200000;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const WrittenFile& file = rec.result.files[0];
    EXPECT_TRUE(file.frames.empty());
    EXPECT_EQ(file.frameCount, 100u);
    // 4 x (24 + 200000) + 96 x (24 + 1500) + end marker, after the 48 + 8 + 28800 + 43200 preamble.
    EXPECT_EQ(file.size, 72056u + 4 * 200024 + 96 * 1524 + 24);
    EXPECT_EQ(rec.result.totalBytes, file.size);
}

TEST(Streaming, PayloadLogStopsAtItsLimit)
{
    RecordingSpec spec;
    spec.version = Version::V710;
    spec.seconds = 2;
    spec.keyFrameBytes = 200000;
    // The first second uses 200000 + 24 x 1500 = 236000 bytes. The next key frame would bring the
    // total to 436000, so its payload is left out of the log.
    spec.logPayloadLimitBytes = 250000;
    WrittenRecording rec;
    ASSERT_TRUE(rec.write(spec));
    const WrittenFile& file = rec.result.files[0];
    ASSERT_EQ(file.frames.size(), 50u) << "every frame is still logged";
    // Tells a reader of the log that an empty payload may mean not kept rather than zero bytes
    // long.
    EXPECT_FALSE(file.payloadsComplete);
    uint64_t logged = 0;
    for (const WrittenFrame& frame : file.frames)
        logged += frame.payload.size();
    EXPECT_LE(logged, 250000u);
    EXPECT_EQ(file.frames[0].payload.size(), 200000);
    EXPECT_TRUE(file.frames[25].payload.isEmpty()) << "the second key frame is over the limit";
}

}  // namespace
