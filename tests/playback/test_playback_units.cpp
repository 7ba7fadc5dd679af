// The playback pieces that need no window: the speed step table, the playback clock, the decode
// thread's choice of its next step, the pictures kept for backward play, picture kinds, where a
// picture goes in its cell, reading
// ahead by time on a real recording, the latest GPS fix from both GPS records, and the decoder on
// real H.264 / H.265 streams.
#include "support/TestClock.h"
#include "support/TestRecordings.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "playback/FrameQueue.h"
#include "playback/GpsLatestFix.h"
#include "playback/NalUnits.h"
#include "playback/PictureArea.h"
#include "playback/PlaybackClock.h"
#include "playback/ReadAhead.h"
#include "playback/ReversePictures.h"
#include "playback/SpeedSteps.h"
#include "playback/VideoDecoder.h"
#include "reader/FrameRecord.h"
#include "reader/GpsRecord.h"
#include "reader/QMemUnit.h"
#include "tools/recwriter/RecordingWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <vector>

namespace {

// ---- the picture's area in its cell ----

// The picture's proportions are kept to the pixel, centred (an odd leftover pixel goes to the
// right or bottom bar), and sizes that cannot be letterboxed give the whole cell.
TEST(PictureArea, LetterboxTable)
{
    struct Case {
        int cellWidth, cellHeight, pictureWidth, pictureHeight;
        PictureArea expected;
    };
    const Case cases[] = {
        {355, 205, 352, 288, {52, 0, 251, 205}},       // the enlarged view's wide cells
        {235, 120, 352, 288, {44, 0, 147, 120}},       // squeezed by the day time line
        {300, 700, 352, 288, {0, 227, 300, 245}},      // tall: bars above and below
        {704, 576, 352, 288, {0, 0, 704, 576}},        // the same proportions: no bars
        {1920, 1080, 1280, 720, {0, 0, 1920, 1080}},   // 16:9 in 16:9
        {1920, 1080, 704, 576, {300, 0, 1320, 1080}},  // full screen
        {1000, 1, 352, 288, {499, 0, 1, 1}},           // never narrower than a pixel
        {0, 200, 352, 288, {0, 0, 0, 200}},           {400, 300, 0, 288, {0, 0, 400, 300}},
        {400, 300, 352, -5, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        const PictureArea area = letterboxArea(c.cellWidth, c.cellHeight, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(std::vector<int>({area.x, area.y, area.width, area.height}),
                  std::vector<int>({c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.cellWidth << "x" << c.cellHeight << " cell, " << c.pictureWidth << "x" << c.pictureHeight
            << " picture";
    }
}

// ---- speed steps ----

TEST(SpeedSteps, OneTableForUpDownClampAndText)
{
    struct StepCase {
        int step;
        int faster;
        int slower;
        int withoutIndex;
        const char* text;
        speedsteps::ReadMode mode;
    };
    using M = speedsteps::ReadMode;
    const StepCase cases[] = {
        {0, 2, -2, 0, "1", M::Frames},
        {2, 4, 0, 2, "2", M::Frames},
        {4, 8, 2, 4, "4", M::Frames},
        {8, 16, 4, 4, "8", M::KeyFrames},
        {16, 32, 8, 4, "16", M::KeyFrames},
        {32, 32, 16, 4, "32", M::KeyFrames},
        {-2, 0, -4, 0, "-2", M::ReverseGroups},
        {-4, -2, -8, 0, "-4", M::ReverseGroups},
        {-8, -4, -16, 0, "-8", M::ReverseKeys},
        {-16, -8, -32, 0, "-16", M::ReverseKeys},
        {-32, -16, -32, 0, "-32", M::ReverseKeys},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_TRUE(speedsteps::isStep(c.step));
        EXPECT_EQ(speedsteps::faster(c.step), c.faster);
        EXPECT_EQ(speedsteps::slower(c.step), c.slower);
        EXPECT_EQ(speedsteps::playable(c.step, false), c.withoutIndex);
        EXPECT_EQ(speedsteps::playable(c.step, true), c.step);
        EXPECT_EQ(speedsteps::text(c.step), c.text);
        EXPECT_EQ(speedsteps::readMode(c.step), c.mode);
        EXPECT_EQ(speedsteps::rate(c.step), c.step == 0 ? 1 : c.step);
    }
    // Values that are no step: refused, and the keys move from them to the first step.
    for (int other : {1, 3, 64, -1, 100}) {
        EXPECT_FALSE(speedsteps::isStep(other)) << other;
        EXPECT_EQ(speedsteps::faster(other), 2);
        EXPECT_EQ(speedsteps::slower(other), -2);
    }
}

// ---- the playback clock ----

TEST(PlaybackClock, RunsAtItsRatePausesMovesAndFollowsTheSoundOfItsSegment)
{
    using std::chrono::milliseconds;
    TestClock time;
    PlaybackClock clock(time);
    const uint32_t first = clock.start(50000, 1, false, false);
    time.advance(milliseconds(250));
    EXPECT_EQ(clock.now(), 50250);
    time.advance(milliseconds(250));
    const uint32_t faster = clock.setRate(4);
    EXPECT_GT(faster, first);
    time.advance(milliseconds(1000));
    EXPECT_EQ(clock.now(), 54500);
    EXPECT_EQ(clock.setPaused(true), faster) << "a pause begins no segment";
    time.advance(std::chrono::seconds(60));
    EXPECT_EQ(clock.now(), 54500);
    const uint32_t resumed = clock.setPaused(false);
    EXPECT_GT(resumed, faster);
    clock.setRate(-2);
    time.advance(milliseconds(1000));
    EXPECT_EQ(clock.now(), 52500);

    // Held (at a start, at the end) it stands; let go it runs on from there.
    clock.start(1000, 1, false, true);
    time.advance(milliseconds(500));
    EXPECT_EQ(clock.now(), 1000);
    EXPECT_FALSE(clock.isRunning());
    clock.setHeld(false);
    time.advance(milliseconds(500));
    EXPECT_EQ(clock.now(), 1500);

    // The sound card's position takes over only beyond the slack, and only in the clock's segment:
    // sound written before a seek and played after it leaves the clock where the seek put it.
    const uint32_t playing = clock.start(10000, 1, false, false);
    EXPECT_FALSE(clock.followAudio(10000 + PlaybackClock::kAudioSlackMs / 2, playing));
    EXPECT_EQ(clock.now(), 10000);
    EXPECT_TRUE(clock.followAudio(9000, playing));
    EXPECT_EQ(clock.now(), 9000);
    const uint32_t sought = clock.moveTo(60000);
    EXPECT_FALSE(clock.followAudio(9040, playing));
    EXPECT_EQ(clock.now(), 60000);
    EXPECT_TRUE(clock.followAudio(60100, sought));
    EXPECT_EQ(clock.now(), 60100);
    // A move asked for in a segment that is over (a frame step found after a seek) is void.
    EXPECT_FALSE(clock.moveToIf(playing, 1));
    EXPECT_EQ(clock.now(), 60100);
    EXPECT_TRUE(clock.moveToIf(clock.segment(), 61000));
    EXPECT_EQ(clock.now(), 61000);

    // Time until a moment: forward and backward, reached, and never while standing.
    clock.start(10000, 2, false, false);
    EXPECT_EQ(clock.millisecondsUntil(11000), 500);
    EXPECT_EQ(clock.millisecondsUntil(9000), 0);
    clock.start(10000, -4, false, false);
    EXPECT_EQ(clock.millisecondsUntil(8000), 500);
    EXPECT_EQ(clock.millisecondsUntil(10500), 0);
    clock.start(10000, 1, true, false);
    EXPECT_EQ(clock.millisecondsUntil(11000), -1);
    clock.start(10000, 1, false, true);
    EXPECT_EQ(clock.millisecondsUntil(11000), -1);
    // A moment not reached yet is never "now", however close: rounded up to a millisecond.
    clock.start(10000, 8, false, false);
    EXPECT_EQ(clock.millisecondsUntil(10001), 1);
    EXPECT_EQ(clock.millisecondsUntil(10017), 3);
    clock.start(10000, -4, false, false);
    EXPECT_EQ(clock.millisecondsUntil(9999), 1);
}

// The test's own time: a thread that waits through it sleeps until the time reaches its moment
// (however long that takes in real time) or its event is set, and the test can tell when every
// such thread waits.
TEST(TestClock, WakesWaitsWhenTheTimeComesAndTellsWhenAllWait)
{
    using std::chrono::milliseconds;
    TestClock time;
    AutoResetEvent event;
    std::atomic<int> woken{0};
    std::atomic<bool> signalled{false};
    std::atomic<bool> stop{false};
    Thread thread;
    ASSERT_TRUE(startTimedThread(thread, time, [&] {
        while (!stop) {
            signalled = time.waitFor(event, 100);
            ++woken;
        }
    }));
    EXPECT_EQ(time.threads(), 1);
    ASSERT_TRUE(time.waitUntilSettled());
    time.advance(milliseconds(99));
    ASSERT_TRUE(time.waitUntilSettled());
    EXPECT_EQ(woken.load(), 0) << "woken before its moment";
    time.advance(milliseconds(1));
    ASSERT_TRUE(time.waitUntilSettled());
    EXPECT_EQ(woken.load(), 1);
    EXPECT_FALSE(signalled.load());
    event.set();
    ASSERT_TRUE(time.waitUntilSettled());
    EXPECT_EQ(woken.load(), 2);
    EXPECT_TRUE(signalled.load());
    stop = true;
    event.set();
    thread.join();
    EXPECT_EQ(time.threads(), 0);
}

// ---- the decode thread's next step ----

QueuedFrame frameAt(int64_t timestamp, bool key = false, bool disposable = false)
{
    QueuedFrame frame;
    frame.timestamp = timestamp;
    frame.key = key;
    frame.disposable = disposable;
    return frame;
}

TEST(PlanNext, ShowsWhatIsDueAndCatchesUpWhenBehind)
{
    struct PlanCase {
        const char* what;
        std::deque<QueuedFrame> frames;
        int64_t clock;
        int direction;
        int64_t shown;
        NextStep::Kind kind;
        size_t count;
        int64_t due;
    };
    const PlanCase cases[] = {
        {"nothing queued", {}, 1000, 1, -1, NextStep::Wait, 0, -1},
        {"front not due yet", {frameAt(1040), frameAt(1080)}, 1000, 1, -1, NextStep::Wait, 0, 1040},
        {"front due, next not", {frameAt(1000), frameAt(1040)}, 1020, 1, -1, NextStep::Show, 0, -1},
        {"behind: on to the latest due key frame",
         {frameAt(1000), frameAt(1040), frameAt(1080, true), frameAt(1120), frameAt(1160)},
         1130,
         1,
         -1,
         NextStep::Drop,
         2,
         -1},
        {"behind, no key frame due: decode without showing",
         {frameAt(1000), frameAt(1040), frameAt(1080, true)},
         1050,
         1,
         -1,
         NextStep::DecodeHidden,
         0,
         -1},
        {"behind on a disposable frame: dropped undecoded",
         {frameAt(1000, false, true), frameAt(1040)},
         1050,
         1,
         -1,
         NextStep::Drop,
         1,
         -1},
        {"backward: the picture on screen still holds",
         {frameAt(4000, true), frameAt(3000, true)},
         5500,
         -1,
         5000,
         NextStep::Wait,
         0,
         4999},
        {"backward: below the picture on screen, the next one shows",
         {frameAt(4000, true), frameAt(3000, true)},
         4900,
         -1,
         5000,
         NextStep::Show,
         0,
         -1},
        {"backward: frames the clock has gone below are dropped",
         {frameAt(4000, true), frameAt(3000, true), frameAt(2000, true)},
         2500,
         -1,
         5000,
         NextStep::Drop,
         2,
         -1},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        const NextStep step = planNext(c.frames, c.clock, c.direction, c.shown);
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.count, c.count);
        EXPECT_EQ(step.due, c.due);
    }
}

// ---- pictures kept for backward play ----

TEST(ReversePictures, ShowsEachGroupBackwardThenTheOneBefore)
{
    std::vector<uint8_t> plane(16 * 16, 0);
    Yuv420Picture picture;
    picture.width = 16;
    picture.height = 16;
    picture.planes[0] = picture.planes[1] = picture.planes[2] = plane.data();
    picture.pitches[0] = 16;
    picture.pitches[1] = picture.pitches[2] = 8;
    ReversePictures store(8);
    auto decodeGroup = [&](int64_t first) {
        ASSERT_TRUE(store.canDecode());
        store.beginGroup();
        for (int i = 0; i < 4; ++i)
            store.addPicture(picture, first + i * 250);
        store.finishGroup();
    };
    decodeGroup(5000);  // 5000, 5250, 5500, 5750
    EXPECT_EQ(store.pictureAt(5800)->timestamp, 5750);
    EXPECT_EQ(store.nextChange(), 5749);
    decodeGroup(4000);  // the group before, decoded while the first is shown
    EXPECT_FALSE(store.canDecode());
    EXPECT_EQ(store.pictureAt(5600)->timestamp, 5500);
    EXPECT_EQ(store.pictureAt(5100)->timestamp, 5000);
    // Below the first picture of the group: the group before takes over.
    EXPECT_EQ(store.pictureAt(4990)->timestamp, 4750);
    EXPECT_TRUE(store.canDecode());
    EXPECT_EQ(store.pictureAt(4000)->timestamp, 4000);
    // Past the last group with none waiting: its first picture stays.
    EXPECT_EQ(store.pictureAt(3000)->timestamp, 4000);
    // Never more buffers than allowed: a fifth picture of a full store is dropped.
    store.clear();
    store.beginGroup();
    for (int i = 0; i < 10; ++i)
        store.addPicture(picture, i);
    EXPECT_EQ(store.buffersInUse(), 8u);
}

// ---- picture kinds from the NAL units ----

TEST(NalUnits, KeyAndDisposablePictures)
{
    for (const auto codec : {testrec::Codec::H264, testrec::Codec::H265}) {
        const bool h265 = codec == testrec::Codec::H265;
        SCOPED_TRACE(h265);
        const auto units = testrec::encodePictures(codec, 64, 48, 6, 3, Qt::green);
        ASSERT_EQ(units.size(), 6u);
        for (size_t i = 0; i < units.size(); ++i) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(units[i].data.constData());
            const PictureKind kind = pictureKindOf(bytes, size_t(units[i].data.size()), h265);
            EXPECT_EQ(kind.key, i % 3 == 0) << i;
            EXPECT_FALSE(kind.disposable) << i;  // every picture of these streams is a reference
        }
    }
    // Non-reference slices: nal_ref_idc 0 in H.264, TRAIL_N in H.265.
    const uint8_t h264NonRef[] = {0, 0, 0, 1, 0x01, 0x88};
    EXPECT_TRUE(pictureKindOf(h264NonRef, sizeof h264NonRef, false).disposable);
    const uint8_t h265TrailN[] = {0, 0, 1, 0x00, 0x01, 0xAF};
    EXPECT_TRUE(pictureKindOf(h265TrailN, sizeof h265TrailN, true).disposable);
    const uint8_t noSlice[] = {0, 0, 1, 0x67, 0x42};
    EXPECT_FALSE(pictureKindOf(noSlice, sizeof noSlice, false).key);
}

// ---- reading ahead by time ----

class ReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testrec::RecordingPlan plan;
        plan.channels = {{testrec::channelColour(0), 25, 64, 48}};
        plan.seconds = 12;
        plan.gps = true;
        QStringList paths;
        ASSERT_TRUE(testrec::writeRecording(plan, dir_.path(), &paths));
        recording_ = testrec::openRecording(paths);
        ASSERT_EQ(recording_.recording->readers.size(), 1);
        readAhead_.open(recording_.recording->reader(0));
        first_ = readAhead_.firstTimestamp();
        sinks_.video = [this](std::vector<QueuedFrame>&& frames) {
            groups_.push_back(frames);
            for (const QueuedFrame& f : frames)
                delete f.unit;
        };
        sinks_.gps = [this](const QMemUnit&) { ++gpsFrames_; };
    }

    std::vector<int64_t> timestamps() const
    {
        std::vector<int64_t> all;
        for (const auto& group : groups_)
            for (const QueuedFrame& f : group)
                all.push_back(f.timestamp - first_);
        return all;
    }

    QTemporaryDir dir_;
    testrec::PlayableRecording recording_;
    ReadAhead readAhead_;
    ReadAhead::Sinks sinks_;
    std::vector<std::vector<QueuedFrame>> groups_;
    int gpsFrames_ = 0;
    int64_t first_ = 0;
};

TEST_F(ReadAheadTest, EveryFrameForwardUpToTheSpanAheadOfTheClock)
{
    readAhead_.restart(speedsteps::ReadMode::Frames, first_);
    readAhead_.fill(first_, 1000, {}, sinks_);
    std::vector<int64_t> read = timestamps();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.front(), 0);
    EXPECT_EQ(read.back(), 1000);  // stops at the first frame the span ahead
    EXPECT_EQ(read.size(), 26u);
    EXPECT_GE(gpsFrames_, 1);  // the fix of second 0, read from the very first frame
    // Again with the clock on: only what is new.
    groups_.clear();
    readAhead_.fill(first_ + 500, 1000, {26, 2}, sinks_);
    read = timestamps();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.front(), 1040);
    EXPECT_EQ(read.back(), 1520);
    // Far behind the clock: the channel jumps to the clock's second.
    groups_.clear();
    readAhead_.fill(first_ + 7300, 1000, {}, sinks_);
    EXPECT_EQ(timestamps().front(), 7000);
    EXPECT_TRUE(groups_.front().front().key);
}

TEST_F(ReadAheadTest, KeyFramesForwardAndTheEnd)
{
    readAhead_.restart(speedsteps::ReadMode::KeyFrames, first_ + 2500);
    readAhead_.fill(first_ + 2500, 4000, {}, sinks_);
    EXPECT_EQ(timestamps(), (std::vector<int64_t>{2000, 3000, 4000, 5000, 6000}));
    for (const auto& group : groups_)
        EXPECT_TRUE(group.front().key);
    groups_.clear();
    readAhead_.fill(first_ + 11000, 4000, {}, sinks_);
    EXPECT_TRUE(readAhead_.ended());
    EXPECT_EQ(readAhead_.endMoment(), first_ + 12000);
}

TEST_F(ReadAheadTest, KeyFramesBackwardToTheStart)
{
    readAhead_.restart(speedsteps::ReadMode::ReverseKeys, first_ + 5500);
    readAhead_.fill(first_ + 5500, 2000, {}, sinks_);
    EXPECT_EQ(timestamps(), (std::vector<int64_t>{5000, 4000, 3000}));
    groups_.clear();
    readAhead_.fill(first_ + 3900, 2000, {1, 1}, sinks_);
    EXPECT_EQ(timestamps(), (std::vector<int64_t>{2000, 1000}));
    EXPECT_FALSE(readAhead_.atStart());
    groups_.clear();
    readAhead_.fill(first_ + 1200, 2000, {1, 1}, sinks_);
    EXPECT_EQ(timestamps(), (std::vector<int64_t>{0}));
    EXPECT_TRUE(readAhead_.atStart());
}

TEST_F(ReadAheadTest, GroupsBackwardToTheStart)
{
    readAhead_.restart(speedsteps::ReadMode::ReverseGroups, first_ + 2500);
    readAhead_.fill(first_ + 2500, 1000, {}, sinks_);
    ASSERT_EQ(groups_.size(), 2u);  // the clock's group and the one before
    for (size_t g = 0; g < groups_.size(); ++g) {
        SCOPED_TRACE(g);
        ASSERT_EQ(groups_[g].size(), 25u);
        EXPECT_EQ(groups_[g].front().timestamp - first_, int64_t(2 - g) * 1000);
        EXPECT_TRUE(groups_[g].front().key);
        EXPECT_TRUE(groups_[g].back().groupEnd);
        EXPECT_FALSE(groups_[g][1].key);
        for (size_t i = 1; i < groups_[g].size(); ++i)
            EXPECT_GT(groups_[g][i].timestamp, groups_[g][i - 1].timestamp);
    }
    EXPECT_FALSE(readAhead_.atStart());
    groups_.clear();
    readAhead_.fill(first_ + 900, 1000, {}, sinks_);
    ASSERT_EQ(groups_.size(), 1u);
    EXPECT_EQ(groups_[0].front().timestamp, first_);
    EXPECT_TRUE(readAhead_.atStart());
    EXPECT_EQ(readAhead_.startMoment(), first_);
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
    encodeRecordHeader(header, unit->data);
    unit->writePayload(payload.constData(), uint32_t(payload.size()));
    return unit;
}

TEST(GpsLatestFix, PackedRecordGivesDegreesAndKmh)
{
    PackedGpsRecord record;
    record.speedTenths = 635;
    record.value3 = 1234;
    record.latHemisphere = 'N';
    record.latitude = 3150123456ull;  // 3150.123456
    record.lonHemisphere = 'E';
    record.longitude = 12130500000ull;  // 12130.5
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

// Only a receiver's position goes on to the map: not one without a lock, at exactly 0, 0 or with
// a garbled position, whichever record holds it.
TEST(GpsLatestFix, OnlyAReceiversPositionIsUsable)
{
    const struct {
        const char* name;
        char status;
        double latitude, longitude;
        const char* latitudeText;  // replaces the stored latitude text when given
        bool usable;
    } cases[] = {
        {"locked", 'A', 22.5, 114.05, nullptr, true},
        {"no lock", 'V', 22.5, 114.05, nullptr, false},
        {"zero", 'A', 0, 0, nullptr, false},
        {"zero latitude only", 'A', 0, 114.05, nullptr, true},
        {"garbled", 'A', 22.5, 114.05, "22x0.0000", false},
        {"minutes past 60", 'A', 22.5, 114.05, "2275.0000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recwriter::GpsFix source;
        source.latitude = c.latitude;
        source.longitude = c.longitude;
        source.status = c.status;
        QByteArray text = recwriter::encodeTextGps(source);
        if (c.latitudeText)
            text.replace(18, 9, c.latitudeText);
        const DecodedGpsRecord decoded =
            decodeTextGps(reinterpret_cast<const uint8_t*>(text.constData()), size_t(text.size()));
        QByteArray payload(int(kDecodedGpsSize), 0);
        encodeDecodedGps(decoded, reinterpret_cast<uint8_t*>(payload.data()));
        GpsLatestFix fix;
        fix.usable = !c.usable;
        ASSERT_TRUE(fillLatestFix(*gpsUnit(payload), fix));
        EXPECT_EQ(fix.usable, c.usable) << "decoded";
        if (c.latitudeText)
            continue;  // the packed record holds numbers
        GpsLatestFix packed;
        packed.usable = !c.usable;
        ASSERT_TRUE(fillLatestFix(*gpsUnit(recwriter::encodePackedGps(source)), packed));
        EXPECT_EQ(packed.usable, c.usable) << "packed";
    }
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
    const auto wide =
        testrec::encodePictures(testrec::Codec::H264, 320, 240, 4, 4, QColor(30, 200, 30), yuv422);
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
