// The channels in step with the playback clock, read from what is drawn: a recording of the sample
// generator's stamped pictures (four channels, 25 and 12 frames per second, a voice tone on each)
// plays in a shown panel, and grabs of the panel's window tell, through the second and frame
// stamped along the bottom of every picture, which picture each channel shows at one instant.
// A table of cases (sound on and off, each channel selected, speeds forward and backward, after
// a seek, after pause and resume), the same beside a CPU hog, the true rate of every speed, and
// the first GPS fix of a recording.
#include "support/CpuHog.h"
#include "support/ShownFrames.h"
#include "support/TestApplication.h"
#include "support/VexaRun.h"
#include "support/WaitFor.h"

#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "playback/SpeedSteps.h"
#include "reader/QFileReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using testsupport::waitFor;

namespace {

constexpr int kSeconds = 180;
const std::vector<int> kFrameRates = {25, 12, 25, 12};
// How far (in wall time) a channel may be from the picture the clock asks for.
constexpr double kLagToleranceMs = 100;
// The spread allowed on top of the slowest channel's frame interval, in wall time.
constexpr double kSpreadSlackMs = 40;
// A sampling pass that took this long (the test itself did not get the processor) does not judge
// the channels.
constexpr qint64 kStalledSampleMs = 250;
// A channel that misses its moment is back in step within this time.
constexpr qint64 kRecoveryMs = 1000;
// The machine that runs the tests also runs other tests and builds, which now and then take the
// processor from the player for a moment: a few samples off are allowed, each run of them short.
// Figures on a quiet machine come from bench/playback.
constexpr double kMostSamplesOff = 0.05;
// Of the pictures backward play shows, the share the grabs must catch. Key frames alone would be
// one in 25 or 12; a machine busy with other tests makes the grabs miss up to a quarter.
constexpr double kLeastShareSeen = 0.5;
constexpr int kSampleEveryMs = 100;
// 8000 samples a second of 16 bits.
constexpr double kSoundBytesPerSecond = 16000;

// What every channel showed at one instant, with the clock and the wall time then.
struct Sample {
    qint64 wall = 0;    // ms since sampling began, halfway through the grab
    qint64 span = 0;    // ms the grab took
    int64_t clock = 0;  // the panel's clock halfway through the grab
    testrec::ShownFrames shown;
};

// How one case went.
struct Verdict {
    int samples = 0;
    int judged = 0;
    int bad = 0;
    qint64 longestBadMs = 0;   // the longest run of bad samples, in wall time
    double worstLagMs = 0;     // wall ms, over the judged samples
    double worstSpreadMs = 0;  // recording ms
    std::string firstBad;
};

class PlaybackSyncTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::application("test_playback_sync");
        folder = new QTemporaryDir;
        testrec::StampedPlan plan;
        plan.frameRates = kFrameRates;
        plan.seconds = kSeconds;
        plan.audio = true;
        QString error;
        ASSERT_TRUE(testrec::writeStampedRecording(plan, folder->path(), &path, &error))
            << error.toStdString();
        // The sound card is SDL's disk driver: it plays in real time into a file.
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(folder->filePath("played.raw")));
    }
    static void TearDownTestSuite()
    {
        qunsetenv("SDL_AUDIODRIVER");
        qunsetenv("SDL_DISKAUDIOFILE");
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        panel = std::make_unique<QVideoPanel>();
        panel->resize(640, 480);
        panel->videoType = "1_4";
        panel->showAllVideo();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void TearDown() override
    {
        panel->stopPlayback();
        panel.reset();
        recording = testrec::PlayableRecording();
        appSettings().Audio = true;
    }

    // Starts the recording at a speed, with or without sound, and clicks the channel to select.
    void start(int speed, bool sound, int selected)
    {
        appSettings().Audio = sound;
        recording = testrec::openSingleFile(path);
        ASSERT_EQ(recording.recording->readers.size(), int(kFrameRates.size()));
        timings = testrec::stampTimings(recording, kFrameRates);
        panel->setSpeed(speed);
        ASSERT_TRUE(panel->startPlayback(recording.day.get(), recording.recording));
        ASSERT_EQ(panel->speed, speed);
        QTest::mouseClick(panel->videoWidget(selected), Qt::LeftButton);
        ASSERT_EQ(panel->currentWidget.load(), panel->videoWidget(selected));
        ASSERT_EQ(panel->audioDrivesPace(), sound && speed == 0);
        // Every channel shows its picture for the clock soon after the start; from then on the
        // sampling judges them.
        QElapsedTimer settling;
        settling.start();
        ASSERT_TRUE(waitFor([&] { return everyChannelInStep(speed); }));
        EXPECT_LT(settling.elapsed(), 3000) << "the channels took long to start";
    }

    bool everyChannelInStep(int speed)
    {
        const std::vector<Sample> one = sample(1);
        const Verdict v = judge(one, speed);
        return v.judged == 1 && v.bad == 0;
    }

    int64_t second(int s) const { return int64_t(timings[0].first) + s * 1000; }

    // Samples for ms of wall time; `during` runs before each sample with the time elapsed.
    std::vector<Sample> sample(int ms, const std::function<void(qint64)>& during = {})
    {
        std::vector<Sample> samples;
        QElapsedTimer wall;
        wall.start();
        do {
            if (during)
                during(wall.elapsed());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            Sample s;
            const qint64 before = wall.elapsed();
            const int64_t clockBefore = panel->playbackMoment().timestamp;
            s.shown = testrec::grabShownFrames(*panel, timings);
            const int64_t clockAfter = panel->playbackMoment().timestamp;
            const qint64 after = wall.elapsed();
            s.wall = (before + after) / 2;
            s.span = after - before;
            s.clock = (clockBefore + clockAfter) / 2;
            samples.push_back(s);
            if (wall.elapsed() < ms)
                QTest::qWait(kSampleEveryMs);
        } while (wall.elapsed() < ms);
        return samples;
    }

    // The wall time (ms) by which channel c is off the picture the clock asks for: before its
    // picture's time, or past the time of the picture after it.
    double offBy(const Sample& s, size_t c, int speed) const
    {
        const testrec::ShownFrames::Stamp& stamp = s.shown.stamps[c];
        const int64_t shown = s.shown.timestamps[c];
        const auto next =
            int64_t(timings[c].nextAfter(stamp.second, stamp.frame, speedsteps::isKeyFramesOnly(speed)));
        const double rate = std::abs(speedsteps::rate(speed));
        if (s.clock < shown)
            return double(shown - s.clock) / rate;
        if (s.clock >= next)
            return double(s.clock - next + 1) / rate;
        return 0;
    }

    Verdict judge(const std::vector<Sample>& samples, int speed) const
    {
        Verdict v;
        const double rate = std::abs(speedsteps::rate(speed));
        const double interval = speedsteps::isKeyFramesOnly(speed) ? 1000.0 : 1000.0 / 12 + 1;
        const double spreadAllowed = interval + kSpreadSlackMs * rate;
        qint64 badSince = -1;
        for (const Sample& s : samples) {
            ++v.samples;
            if (s.span > kStalledSampleMs)
                continue;
            ++v.judged;
            double lag = s.shown.allRead() ? 0 : 1e9;
            for (size_t c = 0; c < s.shown.timestamps.size() && s.shown.allRead(); ++c)
                lag = std::max(lag, offBy(s, c, speed));
            const double spread = double(s.shown.spread());
            v.worstLagMs = std::max(v.worstLagMs, lag);
            v.worstSpreadMs = std::max(v.worstSpreadMs, spread);
            if (lag <= kLagToleranceMs && spread <= spreadAllowed) {
                badSince = -1;
                continue;
            }
            ++v.bad;
            if (badSince < 0)
                badSince = s.wall;
            v.longestBadMs = std::max(v.longestBadMs, s.wall - badSince);
            if (v.firstBad.empty()) {
                v.firstBad = "at " + std::to_string(s.wall) + " ms, clock " +
                    std::to_string(s.clock - int64_t(timings[0].first)) + ":";
                for (size_t c = 0; c < s.shown.timestamps.size(); ++c)
                    v.firstBad += " " + std::to_string(s.shown.timestamps[c] - int64_t(timings[0].first));
            }
        }
        return v;
    }

    // The rate the pictures of a channel move at, against the wall clock (least squares).
    static double measuredRate(const std::vector<Sample>& samples, size_t channel)
    {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const Sample& s : samples) {
            if (s.shown.timestamps[channel] < 0)
                continue;
            const double x = double(s.wall);
            const double y = double(s.shown.timestamps[channel] - samples.front().shown.timestamps[channel]);
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double d = n * sxx - sx * sx;
        return d > 0 ? (n * sxy - sx * sy) / d : 0;
    }

    // The share of a channel's pictures (of those the clock passed) seen on screen over ms of
    // wall time, grabbing as fast as the grabs go.
    double shareOfPicturesSeen(size_t channel, int speed, int ms)
    {
        std::set<int64_t> seen;
        QElapsedTimer wall;
        wall.start();
        const int64_t clock0 = panel->playbackMoment().timestamp;
        while (wall.elapsed() < ms) {
            const testrec::ShownFrames shown = testrec::grabShownFrames(*panel, timings);
            if (shown.timestamps[channel] >= 0)
                seen.insert(shown.timestamps[channel]);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const int64_t passed = std::llabs(panel->playbackMoment().timestamp - clock0);
        const double expected = double(passed) * kFrameRates[channel] / 1000.0;
        std::printf("  speed %d: %zu of about %.0f pictures of channel %zu seen\n", speed, seen.size(),
                    expected, channel + 1);
        return expected > 0 ? double(seen.size()) / expected : 0;
    }

    static void report(const char* what, int speed, const Verdict& v, double rate)
    {
        std::printf("%-44s speed %3d: %d samples (%d judged), worst lag %.0f ms, worst spread "
                    "%.0f ms, %d off, longest off %lld ms, rate %.3f\n",
                    what, speed, v.samples, v.judged, v.worstLagMs, v.worstSpreadMs, v.bad,
                    static_cast<long long>(v.longestBadMs), rate);
        std::fflush(stdout);
    }

    static qint64 playedBytes() { return QFileInfo(folder->filePath("played.raw")).size(); }

    static QTemporaryDir* folder;
    static QString path;
    std::unique_ptr<QVideoPanel> panel;
    testrec::PlayableRecording recording;
    std::vector<testrec::StampTiming> timings;
};

QTemporaryDir* PlaybackSyncTest::folder = nullptr;
QString PlaybackSyncTest::path;

enum class During { Nothing, Seek, PauseAndResume };

struct SyncCase {
    const char* what;
    bool sound;
    int selected;
    int speed;
    During during;
};

// Every case runs over at least ten seconds of playback. Channels 1 and 3 are 25 fps, 2 and 4
// are 12 fps.
const SyncCase kSyncCases[] = {
    {"normal, sound off, CH1", false, 0, 0, During::Nothing},
    {"normal, sound on, CH4 (12 fps) selected", true, 3, 0, During::Nothing},
    {"normal, sound on, CH2, paused and resumed", true, 1, 0, During::PauseAndResume},
    {"normal, sound off, CH3, after a seek", false, 2, 0, During::Seek},
    {"speed 2, CH2", false, 1, 2, During::Nothing},
    {"speed 4, sound on, CH3", true, 2, 4, During::Nothing},
    {"speed 16, CH4", false, 3, 16, During::Nothing},
    {"speed -2, sound on, CH1", true, 0, -2, During::Nothing},
    {"speed -8, CH2", false, 1, -8, During::Nothing},
};

constexpr int kSyncSampleMs = 10500;

TEST_F(PlaybackSyncTest, EveryChannelShowsItsPictureForTheClock)
{
    for (const SyncCase& c : kSyncCases) {
        SCOPED_TRACE(c.what);
        start(c.speed, c.sound, c.selected);
        if (HasFatalFailure())
            return;
        std::function<void(qint64)> during;
        // Outlive the sampling, which runs during.
        bool paused = false;
        bool resumed = false;
        if (c.during == During::Seek) {
            QTest::qWait(1000);
            QElapsedTimer settling;
            settling.start();
            panel->seekToSecond(90);
            EXPECT_NEAR(double(panel->playbackMoment().timestamp), double(second(90)), 50);
            // Every channel shows the new place within a moment.
            ASSERT_TRUE(waitFor([&] { return everyChannelInStep(c.speed); }));
            EXPECT_LT(settling.elapsed(), kRecoveryMs);
        } else if (c.during == During::PauseAndResume) {
            during = [&](qint64 elapsed) {
                if (!paused && elapsed > 3000) {
                    panel->pause();
                    paused = true;
                } else if (paused && !resumed && elapsed > 5000) {
                    panel->resume();
                    resumed = true;
                }
            };
        }
        QElapsedTimer wall;
        wall.start();
        const qint64 playedBefore = playedBytes();
        const std::vector<Sample> samples = sample(kSyncSampleMs, during);
        // The sound card's own pace: the disk driver writes what it plays as it plays it.
        const double soundRate =
            double(playedBytes() - playedBefore) / kSoundBytesPerSecond / (wall.elapsed() / 1000.0);
        const Verdict v = judge(samples, c.speed);
        const double rate = measuredRate(samples, 0);
        report(c.what, c.speed, v, rate);
        EXPECT_GT(v.judged, 50);
        EXPECT_LE(v.bad, kMostSamplesOff * v.judged) << "first off " << v.firstBad;
        EXPECT_LE(v.longestBadMs, kRecoveryMs) << v.firstBad;
        // The pictures keep the wall clock's pace, or with sound the sound card's.
        const bool soundPaces = panel->audioDrivesPace();
        if (soundPaces)
            std::printf("  the sound card played at %.3f times real time\n", soundRate);
        if (c.during != During::PauseAndResume) {
            EXPECT_NEAR(rate / speedsteps::rate(c.speed), soundPaces ? soundRate : 1.0, 0.05);
        }
        // Backward at -2 every picture is shown, not only the key frames (a grab now and then
        // misses one on a busy machine).
        if (c.speed == -2) {
            for (size_t channel : {size_t(0), size_t(1)})
                EXPECT_GT(shareOfPicturesSeen(channel, c.speed, 2000), kLeastShareSeen) << channel;
        }
        panel->stopPlayback();
    }
}

TEST_F(PlaybackSyncTest, BesideACpuHogLagIsRecoveredWithinASecond)
{
    const SyncCase cases[] = {
        {"hog: normal, sound on, CH2", true, 1, 0, During::Nothing},
        {"hog: speed 4, CH1", false, 0, 4, During::Nothing},
        {"hog: speed -2, CH4", false, 3, -2, During::Nothing},
    };
    CpuHog hog;
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.speed, c.sound, c.selected);
        if (HasFatalFailure())
            return;
        const std::vector<Sample> samples = sample(kSyncSampleMs);
        const Verdict v = judge(samples, c.speed);
        report(c.what, c.speed, v, measuredRate(samples, 0));
        EXPECT_GT(v.judged, 20);
        EXPECT_LE(v.longestBadMs, kRecoveryMs) << v.firstBad;
        panel->stopPlayback();
    }
}

TEST_F(PlaybackSyncTest, EverySpeedPlaysAtItsRate)
{
    // Speeds 1, 2, 4, 16, -2 and -8 are measured with the sync cases.
    for (int speed : {8, 32, -4, -16, -32}) {
        SCOPED_TRACE(speed);
        start(speed, false, 0);
        if (HasFatalFailure())
            return;
        const std::vector<Sample> samples = sample(5000);
        const double rate = measuredRate(samples, 0);
        report("rate", speed, judge(samples, speed), rate);
        EXPECT_NEAR(rate / speed, 1.0, 0.05);
        if (speed == -4) {
            EXPECT_GT(shareOfPicturesSeen(1, speed, 2000), kLeastShareSeen);
        }
        panel->stopPlayback();
    }
}

TEST_F(PlaybackSyncTest, FrameStepsShowTheNextAndThePreviousPicture)
{
    start(0, false, 0);
    if (HasFatalFailure())
        return;
    panel->pause();
    panel->seekToSecond(40);
    auto shownBy = [&](size_t channel) {
        testrec::ShownFrames shown;
        waitFor([&] {
            shown = testrec::grabShownFrames(*panel, timings);
            return shown.allRead() && shown.timestamps[0] == panel->videoWidget(0)->lastTimestamp() &&
                shown.timestamps[1] == panel->videoWidget(1)->lastTimestamp();
        });
        return shown.stamps[channel];
    };
    // Second 40, frame 0 on every channel; "." moves CH1 on a frame at a time, "," back.
    ASSERT_TRUE(waitFor([&] { return shownBy(0).second == 40 && shownBy(0).frame == 0; }));
    for (int expected : {1, 2, 3}) {
        panel->stepFrame(1);
        ASSERT_TRUE(waitFor([&] { return shownBy(0).frame == expected; })) << expected;
        EXPECT_EQ(shownBy(0).second, 40);
    }
    // The 12 fps channel shows its own picture for that moment: frame 1 at 120 ms.
    EXPECT_EQ(shownBy(1).frame, 1);
    for (int expected : {2, 1, 0}) {
        panel->stepFrame(-1);
        ASSERT_TRUE(waitFor([&] { return shownBy(0).frame == expected; })) << expected;
    }
    // Back over a second: the last frame of the second before (decoded from its key frame).
    panel->stepFrame(-1);
    ASSERT_TRUE(waitFor([&] { return shownBy(0).second == 39 && shownBy(0).frame == 24; }));
    EXPECT_EQ(shownBy(1).second, 39);
    EXPECT_EQ(shownBy(1).frame, 11);
    EXPECT_EQ(panel->playState, QVideoPanel::Paused);
}

TEST_F(PlaybackSyncTest, FirstGpsFixIsTheOneOfSecondZero)
{
    const auto lines = testsupport::runVexa({"frames", "--channel", "1", "--limit", "1", path}).lines();
    ASSERT_FALSE(lines.empty());
    const QJsonObject& first = lines.front();
    ASSERT_EQ(first["type"].toInt(), 4) << "the recording starts with a GPS frame";
    const QJsonObject gps = first["gps"].toObject();

    std::atomic<int> updates{0};
    QObject::connect(panel.get(), &QVideoPanel::eventUpdateGpsData, [&updates] { ++updates; });
    appSettings().Audio = false;
    recording = testrec::openSingleFile(path);
    ASSERT_TRUE(panel->startPlayback(recording.day.get(), recording.recording));
    panel->pause();
    ASSERT_LT(panel->playbackMoment().offsetMs, 1000) << "paused past second 0";
    ASSERT_TRUE(waitFor([&] { return updates >= 1; }));
    const GpsLatestFix fix = panel->latestFix();
    EXPECT_NEAR(fix.latitude, gps["lat"].toDouble(), 1e-5);
    EXPECT_NEAR(fix.longitude, gps["lon"].toDouble(), 1e-5);
    EXPECT_NEAR(fix.speed, gps["speed"].toDouble(), 0.1);
}

}  // namespace
