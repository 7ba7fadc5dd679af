// The playback pieces that need no window: the reading thread's wait table and speed rules, the
// latest GPS fix from both GPS records, and the decoder on real H.264 / H.265 streams.
#include "TestRecordings.h"

#include "playback/GpsLatestFix.h"
#include "playback/ReadPacing.h"
#include "playback/VideoDecoder.h"
#include "reader/FrameRecord.h"
#include "reader/GpsRecord.h"
#include "reader/QMemUnit.h"
#include "tools/recwriter/RecordingWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// ---- wait table and speeds ----

struct WaitCase {
    int speed;
    int minFrameInterval;
    int maxFrameRate;
    int expectedWait;
};

TEST(ReadPacing, WaitAfterStepFollowsTheTable)
{
    const WaitCase cases[] = {
        {0, 40, 25, 40},  {0, 83, 12, 83},   {2, 40, 25, 20},   {4, 40, 25, 10},
        {4, 40, 12, 20},  {8, 40, 25, 125},  {-8, 40, 25, 125}, {16, 40, 25, 80},
        {-16, 40, 25, 80}, {32, 40, 25, 40}, {-32, 40, 25, 40}, {64, 40, 25, 20},
        {-4, 40, 25, 250}, {-2, 40, 25, 500},
        // No channel reports a frame rate: no division by zero, 25 frames per second taken.
        {2, 0, 0, 20},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(pacing::waitAfterStep(c.speed, pacing::isKeyFramesOnly(c.speed), c.minFrameInterval,
                                        c.maxFrameRate),
                  c.expectedWait);
    }
}

TEST(ReadPacing, KeyFramesOnlyAndClamping)
{
    struct SpeedCase {
        int speed;
        bool keyFramesOnly;
        int withoutIndex;
        bool accepted;
    };
    const SpeedCase cases[] = {
        {0, false, 0, true},   {2, false, 2, true},  {4, false, 4, true},    {8, true, 4, true},
        {16, true, 4, true},   {32, true, 4, true},  {64, true, 4, true},    {-2, true, 0, true},
        {-32, true, 0, true},  {65, true, 4, false}, {-33, true, 0, false},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(pacing::isKeyFramesOnly(c.speed), c.keyFramesOnly);
        EXPECT_EQ(pacing::playableSpeed(c.speed, false), c.withoutIndex);
        EXPECT_EQ(pacing::playableSpeed(c.speed, true), c.speed);
        EXPECT_EQ(pacing::isAcceptedSpeed(c.speed), c.accepted);
    }
}

TEST(ReadPacing, StepsStartOneWaitAfterThePreviousStart)
{
    using namespace std::chrono;
    const pacing::StepDeadline::Clock::time_point t0{seconds(100)};
    pacing::StepDeadline deadline;
    deadline.restart(t0);
    // A step that took 5 ms leaves 35 ms of a 40 ms wait.
    EXPECT_EQ(deadline.advance(40, t0 + milliseconds(5)), 35u);
    // The wait overran by 10 ms: the next one is shorter, so the pace holds.
    EXPECT_EQ(deadline.advance(40, t0 + milliseconds(50)), 30u);
    // A step longer than the wait: due at once.
    EXPECT_EQ(deadline.advance(40, t0 + milliseconds(130)), 0u);
    EXPECT_EQ(deadline.advance(40, t0 + milliseconds(131)), 29u);
    // Far behind (a long stall): start again from now instead of racing to catch up.
    EXPECT_EQ(deadline.advance(40, t0 + seconds(5)), 0u);
    EXPECT_EQ(deadline.advance(40, t0 + seconds(5) + milliseconds(1)), 39u);
    // restart makes the next step due one wait after the given time.
    deadline.restart(t0 + seconds(10));
    EXPECT_EQ(deadline.advance(125, t0 + seconds(10)), 125u);
}

// ---- GPS ----

std::unique_ptr<QMemUnit> gpsUnit(const QByteArray& payload)
{
    auto unit = std::make_unique<QMemUnit>();
    FrameHeader header;
    header.sync1 = kSyncWord1;
    header.sync2 = kSyncWord2;
    header.typeChannel = uint8_t(FrameGps << 4);
    header.length = uint32_t(payload.size());
    uint8_t bytes[kRecordHeaderSize];
    encodeRecordHeader(header, bytes);
    unit->write(bytes, kRecordHeaderSize, 0);
    unit->write(payload.constData(), uint32_t(payload.size()), kRecordHeaderSize);
    return unit;
}

TEST(GpsLatestFix, PackedRecordGivesDegreesAndKmh)
{
    PackedGpsRecord record;
    record.speedTenths = 635;
    record.value3 = 1234;
    record.latHemisphere = 'N';
    record.latitude = 3150123456ull;   // 3150.123456
    record.lonHemisphere = 'E';
    record.longitude = 12130500000ull; // 12130.5
    record.value26 = 77;
    QByteArray payload(int(kPackedGpsSize), 0);
    encodePackedGps(record, reinterpret_cast<uint8_t*>(payload.data()));
    GpsLatestFix fix;
    ASSERT_TRUE(fillLatestFix(*gpsUnit(payload), fix));
    EXPECT_NEAR(fix.latitude, 31 + 50.123456 / 60, 1e-9);
    EXPECT_NEAR(fix.longitude, 121 + 30.5 / 60, 1e-9);
    EXPECT_FLOAT_EQ(fix.speed, 63.5f);
    EXPECT_FLOAT_EQ(fix.value3, 123.4f);
    EXPECT_EQ(fix.latHemisphere, 'N');
    EXPECT_EQ(fix.value26, 77u);
}

TEST(GpsLatestFix, DecodedRecordFillsTheSameFix)
{
    // The text record as a recorder stores it, turned into the decoded record as readers do.
    recwriter::GpsFix source;
    source.latitude = 22.5;
    source.longitude = 114.05;
    source.speedKmh = 72;
    source.time = QDateTime(QDate(2026, 12, 14), QTime(8, 30, 5), Qt::UTC);
    const QByteArray text = recwriter::encodeTextGps(source);
    const DecodedGpsRecord decoded =
        decodeTextGps(reinterpret_cast<const uint8_t*>(text.constData()), size_t(text.size()));
    QByteArray payload(int(kDecodedGpsSize), 0);
    encodeDecodedGps(decoded, reinterpret_cast<uint8_t*>(payload.data()));
    GpsLatestFix fix;
    ASSERT_EQ(gpsPayloadKind(reinterpret_cast<const uint8_t*>(payload.constData()), 40),
              GpsPayloadKind::Decoded);
    ASSERT_TRUE(fillLatestFix(*gpsUnit(payload), fix));
    EXPECT_NEAR(fix.latitude, 22.5, 1e-4);
    EXPECT_NEAR(fix.longitude, 114.05, 1e-4);
    EXPECT_NEAR(fix.speed, gpsFixFromDecoded(decoded).speedKmh, 1e-3);
    EXPECT_GT(fix.speed, 0);
}

TEST(GpsLatestFix, ShortPayloadLeavesTheFixAlone)
{
    GpsLatestFix fix;
    fix.latitude = 1.5;
    EXPECT_FALSE(fillLatestFix(*gpsUnit(QByteArray(20, '7')), fix));
    EXPECT_EQ(fix.latitude, 1.5);
    QMemUnit empty;
    empty.length = 3;
    EXPECT_FALSE(fillLatestFix(empty, fix));
}

// ---- decoder ----

struct Decoded {
    int pictures = 0;
    int width = 0;
    int height = 0;
    int centreY = -1;
};

Decoded decodeAll(VideoDecoder& decoder, const std::vector<testrec::EncodedUnit>& units)
{
    Decoded out;
    for (const testrec::EncodedUnit& unit : units) {
        decoder.decode(reinterpret_cast<const uint8_t*>(unit.data.constData()), size_t(unit.data.size()),
                       [&](const Yuv420Picture& p) {
                           ++out.pictures;
                           out.width = p.width;
                           out.height = p.height;
                           // Chroma planes of a 4:2:0 picture: half size, and readable to the end.
                           const int cw = (p.width + 1) / 2;
                           const int ch = (p.height + 1) / 2;
                           EXPECT_GE(p.pitches[1], cw);
                           EXPECT_GE(p.pitches[2], cw);
                           volatile uint8_t last = p.planes[2][(ch - 1) * p.pitches[2] + cw - 1];
                           (void)last;
                           out.centreY = p.planes[0][(p.height / 4) * p.pitches[0] + p.width / 2];
                       });
    }
    return out;
}

TEST(VideoDecoder, OpensByCodecIdAndDecodesRealStreams)
{
    struct CodecCase {
        testrec::Codec codec;
        bool h265;
        int codecId;
    };
    const CodecCase cases[] = {{testrec::Codec::H264, false, 27}, {testrec::Codec::H265, true, 173}};
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.codecId);
        const auto units = testrec::encodePictures(c.codec, 160, 120, 10, 5, QColor(220, 30, 30));
        ASSERT_EQ(units.size(), 10u);
        VideoDecoder decoder;
        ASSERT_TRUE(decoder.open(c.h265));
        EXPECT_EQ(decoder.codecId(), c.codecId);
        const Decoded d = decodeAll(decoder, units);
        EXPECT_EQ(d.pictures, 10);
        EXPECT_EQ(d.width, 160);
        EXPECT_EQ(d.height, 120);
        // Red in limited-range BT.601 has a luma near 16 + 0.257*220 + 0.504*30 + 0.098*30.
        EXPECT_NEAR(d.centreY, 16 + 0.257 * 220 + 0.504 * 30 + 0.098 * 30, 6);
    }
}

TEST(VideoDecoder, RefusesEmptyAndOversizedPayloads)
{
    VideoDecoder decoder;
    const uint8_t byte = 0;
    EXPECT_EQ(decoder.decode(&byte, 1, [](const Yuv420Picture&) {}), VideoDecoder::Result::Refused);
    ASSERT_TRUE(decoder.open(false));
    int pictures = 0;
    auto count = [&](const Yuv420Picture&) { ++pictures; };
    EXPECT_EQ(decoder.decode(&byte, 0, count), VideoDecoder::Result::Refused);
    std::vector<uint8_t> big(600000, 0);
    EXPECT_EQ(decoder.decode(big.data(), big.size(), count), VideoDecoder::Result::Refused);
    EXPECT_EQ(pictures, 0);
    // Still decodes after the refusals.
    const auto units = testrec::encodePictures(testrec::Codec::H264, 64, 48, 3, 3, Qt::blue);
    EXPECT_EQ(decodeAll(decoder, units).pictures, 3);
}

TEST(VideoDecoder, OtherLayoutsAndSizesComeOutAsTheirOwn420Picture)
{
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(false));
    // A 4:2:2 stream is converted to 4:2:0 of the picture's size.
    testrec::PictureStyle yuv422;
    yuv422.yuv422 = true;
    const auto wide = testrec::encodePictures(testrec::Codec::H264, 320, 240, 4, 4, QColor(30, 200, 30), yuv422);
    ASSERT_EQ(wide.size(), 4u);
    Decoded d = decodeAll(decoder, wide);
    EXPECT_EQ(d.pictures, 4);
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.height, 240);
    EXPECT_NEAR(d.centreY, 16 + 0.257 * 30 + 0.504 * 200 + 0.098 * 30, 6);
    // Then a smaller 4:2:0 stream in the same decoder: the pictures take the new size.
    const auto small = testrec::encodePictures(testrec::Codec::H264, 96, 64, 3, 3, QColor(30, 200, 30));
    d = decodeAll(decoder, small);
    EXPECT_EQ(d.pictures, 3);
    EXPECT_EQ(d.width, 96);
    EXPECT_EQ(d.height, 64);
}

}  // namespace
