// The channels in step with the playback clock, on the test clock, read from what is drawn: a
// recording of the sample generator's stamped pictures (four channels, 25 and 12 frames per
// second, a voice tone on each) plays in a shown panel whose session lives by a TestClock and plays
// its sound into a TestSoundSink. The test moves the time itself, waits until every playback thread
// waits again, and then asserts, for every channel, the exact picture it shows: the latest picture
// (the latest key frame when only key frames are read) whose timestamp is not after the clock. The
// stamp of the picture presented last is compared, and the stamp read back from a grab of the
// panel's window, through the second and frame stamped along the bottom of every picture. Nothing
// here depends on how busy the machine is: the cases run the same beside busy processes.
// A table of cases (sound on and off, each channel selected, every speed forward and backward,
// pause and resume, seeks early and late), every frame backward, frame steps at every speed, and
// the GPS fix that the clock has reached, at every speed.
#include "support/CpuHog.h"
#include "support/FileDigest.h"
#include "support/ShownFrames.h"
#include "support/TestApplication.h"
#include "support/TestClock.h"
#include "support/TestSoundSink.h"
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
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using std::chrono::milliseconds;
using testsupport::waitFor;

namespace {

constexpr int kSeconds = 40;
const std::vector<int> kFrameRates = {25, 12, 25, 12};
// How long the screen may take (in real time) to show what was presented.
constexpr int kScreenWaitMs = 5000;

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
        // The same recording with its index damaged, as the sample card's damaged recording.
        plan.damagedIndex = true;
        QDir(folder->path()).mkdir("damaged");
        ASSERT_TRUE(testrec::writeStampedRecording(plan, folder->path() + "/damaged", &damagedPath, &error))
            << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        panel_ = std::make_unique<QVideoPanel>();
        panel_->resize(640, 480);
        panel_->videoType = "1_4";
        panel_->showAllVideo();
        panel_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
        panel_->session().setTime(time_);
        sound_ = std::make_shared<SoundSinkLog>();
        panel_->session().setAudioOutputMaker(
            [this] { return std::make_unique<TestSoundSink>(time_, sound_); });
    }
    void TearDown() override
    {
        panel_->stopPlayback();
        panel_.reset();
        recording_ = testrec::PlayableRecording();
        appSettings().Audio = true;
    }

    // Starts the recording at a speed, with or without sound, and clicks the channel to select.
    void start(int speed, bool withSound, int selected, const QString& file = path)
    {
        appSettings().Audio = withSound;
        recording_ = testrec::openSingleFile(file);
        ASSERT_EQ(recording_.recording->readers.size(), int(kFrameRates.size()));
        timings_ = testrec::stampTimings(recording_, kFrameRates);
        panel_->setSpeed(speed);
        ASSERT_TRUE(panel_->startPlayback(recording_.day.get(), recording_.recording));
        ASSERT_TRUE(waitFor([&] { return panel_->isPlaybackStarted(); }));
        ASSERT_EQ(panel_->speed, speed);
        QTest::mouseClick(panel_->videoWidget(selected), Qt::LeftButton);
        ASSERT_EQ(panel_->currentWidget.load(), panel_->videoWidget(selected));
        settle();
    }

    void settle()
    {
        ASSERT_TRUE(time_.waitUntilSettled()) << "the playback threads did not come to rest";
        QCoreApplication::processEvents();
    }

    // Moves the time on by ms in steps of a frame, the threads settling after each.
    void advance(int ms)
    {
        ASSERT_TRUE(time_.advanceSettled(milliseconds(ms), milliseconds(std::min(ms, 40))));
        QCoreApplication::processEvents();
    }

    int64_t clock() const { return panel_->playbackMoment().timestamp; }
    int64_t second(int s) const { return int64_t(timings_[0].first) + s * 1000; }

    // The picture channel c shows with the clock at `moment`: its latest picture (or key frame)
    // whose timestamp is not after the moment; -1 before its first.
    int64_t expectedPicture(size_t c, int64_t moment, bool keyFrames) const
    {
        const testrec::StampTiming& timing = timings_[c];
        const int64_t offset = moment - int64_t(timing.first);
        if (offset < 0)
            return -1;
        const int s = std::min(int(offset / 1000), kSeconds - 1);
        int frame = 0;
        while (!keyFrames && frame + 1 < timing.fps && int64_t(timing.timestampOf(s, frame + 1)) <= moment)
            ++frame;
        return int64_t(timing.timestampOf(s, frame));
    }

    static std::string stampText(int64_t timestamp, int64_t first)
    {
        return timestamp < 0 ? "none"
                             : std::to_string((timestamp - first) / 1000) + "s+" +
                std::to_string((timestamp - first) % 1000) + "ms";
    }

    // Every channel shows its picture for the clock: the one presented last, and on the screen.
    void expectEveryChannelInStep(const std::string& where)
    {
        SCOPED_TRACE(where);
        const int64_t now = clock();
        const bool keyFrames =
            speedsteps::isKeyFramesOnly(panel_->speed) && panel_->playState == QVideoPanel::Playing;
        std::vector<int64_t> expected;
        for (size_t c = 0; c < timings_.size(); ++c) {
            expected.push_back(expectedPicture(c, now, keyFrames));
            EXPECT_EQ(
                stampText(panel_->session().drawing().shownTimestamp(int(c)), int64_t(timings_[c].first)),
                stampText(expected.back(), int64_t(timings_[c].first)))
                << "channel " << c + 1 << " at clock " << stampText(now, int64_t(timings_[0].first));
        }
        testrec::ShownFrames shown;
        const bool onScreen = waitFor(
            [&] {
                shown = testrec::grabShownFrames(*panel_, timings_);
                return shown.timestamps == expected;
            },
            kScreenWaitMs);
        if (!onScreen) {
            std::string seen;
            for (size_t c = 0; c < timings_.size(); ++c)
                seen += " " + stampText(shown.timestamps[c], int64_t(timings_[c].first));
            ADD_FAILURE() << "the screen shows" << seen << " at clock "
                          << stampText(now, int64_t(timings_[0].first));
        }
    }

    static QTemporaryDir* folder;
    static QString path;
    static QString damagedPath;
    TestClock time_;
    std::shared_ptr<SoundSinkLog> sound_;
    std::unique_ptr<QVideoPanel> panel_;
    testrec::PlayableRecording recording_;
    std::vector<testrec::StampTiming> timings_;
};

QTemporaryDir* PlaybackSyncTest::folder = nullptr;
QString PlaybackSyncTest::path;
QString PlaybackSyncTest::damagedPath;

enum class During { Nothing, Seek, PauseAndResume };

struct SyncCase {
    const char* what;
    bool sound;
    int selected;
    int speed;
    During during;
};

// Channels 1 and 3 are 25 fps, 2 and 4 are 12 fps.
const SyncCase kSyncCases[] = {
    {"normal, sound off, CH1", false, 0, 0, During::Nothing},
    {"normal, sound on, CH4 (12 fps) selected", true, 3, 0, During::Nothing},
    {"normal, sound on, CH2, paused and resumed", true, 1, 0, During::PauseAndResume},
    {"normal, sound off, CH3, after a seek", false, 2, 0, During::Seek},
    {"speed 2, CH2", false, 1, 2, During::Nothing},
    {"speed 4, sound on, CH3", true, 2, 4, During::Nothing},
    {"speed 8, CH1, paused and resumed", false, 0, 8, During::PauseAndResume},
    {"speed 16, CH4", false, 3, 16, During::Nothing},
    {"speed 32, CH1, after a seek", false, 0, 32, During::Seek},
    {"speed -2, sound on, CH1", true, 0, -2, During::Nothing},
    {"speed -4, CH2, after a seek", false, 1, -4, During::Seek},
    {"speed -8, CH2", false, 1, -8, During::Nothing},
    {"speed -16, CH3, paused and resumed", false, 2, -16, During::PauseAndResume},
    {"speed -32, CH4", false, 3, -32, During::Nothing},
};

TEST_F(PlaybackSyncTest, EveryChannelShowsItsPictureForTheClock)
{
    for (const SyncCase& c : kSyncCases) {
        SCOPED_TRACE(c.what);
        start(c.speed, c.sound, c.selected);
        if (HasFatalFailure())
            return;
        expectEveryChannelInStep("at the start");
        // 15 samples over at most 15 seconds of the recording (the fast speeds sample more often).
        const int rate = std::abs(speedsteps::rate(c.speed));
        const int every = std::min(200, 1000 / rate);
        int64_t before = clock();
        for (int sample = 1; sample <= 15; ++sample) {
            if (c.during == During::Seek && sample == 5) {
                panel_->seekToSecond(kSeconds / 2);
                EXPECT_EQ(clock(), second(kSeconds / 2)) << "the clock moves at once";
                settle();
                expectEveryChannelInStep("after the seek");
                before = clock();
            }
            if (c.during == During::PauseAndResume && sample == 5)
                panel_->pause();
            if (c.during == During::PauseAndResume && sample == 10)
                panel_->resume();
            advance(every);
            if (HasFatalFailure())
                return;
            const bool paused = c.during == During::PauseAndResume && sample >= 5 && sample < 10;
            // The clock runs at the speed (with the sound it keeps with the sound card's pace).
            EXPECT_EQ(clock() - before, paused ? 0 : every * speedsteps::rate(c.speed))
                << "sample " << sample;
            before = clock();
            expectEveryChannelInStep("sample " + std::to_string(sample));
        }
        panel_->stopPlayback();
    }
}

// Beside busy processes (more than the machine has cores) the result is the same, to the picture.
TEST_F(PlaybackSyncTest, BesideBusyProcessesEveryChannelShowsTheSamePictures)
{
    CpuHog hog(4);
    for (const SyncCase& c : {kSyncCases[1], kSyncCases[5], kSyncCases[9]}) {
        SCOPED_TRACE(c.what);
        start(c.speed, c.sound, c.selected);
        if (HasFatalFailure())
            return;
        for (int sample = 1; sample <= 5; ++sample) {
            advance(200);
            expectEveryChannelInStep("sample " + std::to_string(sample));
        }
        panel_->stopPlayback();
    }
}

// Backward at -2 and -4 every picture of a 25 fps channel is shown, one after the other.
TEST_F(PlaybackSyncTest, BackwardShowsEveryPicture)
{
    for (int speed : {-2, -4}) {
        SCOPED_TRACE(speed);
        start(speed, false, 0);
        if (HasFatalFailure())
            return;
        panel_->seekToSecond(kSeconds / 2);
        settle();
        const int64_t frame = 1000 / kFrameRates[0];
        int64_t shownBefore = panel_->session().drawing().shownTimestamp(0);
        for (int step = 0; step < 50; ++step) {
            // One picture of channel 1 a step.
            ASSERT_TRUE(time_.advanceSettled(milliseconds(frame / -speed), milliseconds(frame / -speed)));
            const int64_t shown = panel_->session().drawing().shownTimestamp(0);
            EXPECT_EQ(shown, expectedPicture(0, clock(), false)) << "step " << step;
            EXPECT_EQ(shownBefore - shown, frame) << "step " << step << ": a picture left out";
            shownBefore = shown;
        }
        expectEveryChannelInStep("after 50 pictures");
        panel_->stopPlayback();
    }
}

// A recording whose index is damaged (written as zeros, its length field 0) has its key frames
// found while it plays, without its file changing; then it is sought to a table of moments and
// played fast and backward as a sound recording is, every channel showing its picture for the
// clock. Without the key frames the seeks would leave every channel where it was.
TEST_F(PlaybackSyncTest, ADamagedRecordingIsSoughtByTheKeyFramesFoundWhilePlaying)
{
    const QByteArray before = testsupport::sha256Of(damagedPath);
    ASSERT_FALSE(before.isEmpty());
    start(0, false, 0, damagedPath);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(recording_.recording->readers.first()->indexEntryCount(), 0) << "the index is not damaged";
    const PlaybackSession::Started& started = panel_->session().started();
    EXPECT_FALSE(started.scanning);
    EXPECT_TRUE(started.keyFrameIndex) << "no key frames found";
    EXPECT_EQ(started.firstDuration, kSeconds - 1);
    expectEveryChannelInStep("at the start");
    for (int s : {20, 3, 37, 0, 11, kSeconds - 1, 26}) {
        const std::string where = "second " + std::to_string(s);
        panel_->seekToSecond(s);
        EXPECT_EQ(clock(), second(s)) << where;
        settle();
        const testrec::ShownFrames shown = testrec::grabShownFrames(*panel_, timings_);
        ASSERT_FALSE(shown.stamps.empty());
        EXPECT_EQ(shown.stamps[0].second, s) << where;
        EXPECT_EQ(shown.stamps[0].frame, 0) << where;
        expectEveryChannelInStep("after a seek to " + where);
        advance(240);
        expectEveryChannelInStep("240 ms after " + where);
    }
    // The speeds a recording without an index cannot play.
    for (int speed : {16, -4, -16, 8}) {
        SCOPED_TRACE(speed);
        panel_->seekToSecond(kSeconds / 2);
        panel_->setSpeed(speed);
        EXPECT_EQ(panel_->speed, speed) << "held back as if there were no index";
        settle();
        for (int sample = 1; sample <= 5; ++sample) {
            advance(std::min(200, 1000 / std::abs(speed)));
            expectEveryChannelInStep("sample " + std::to_string(sample));
        }
    }
    panel_->stopPlayback();
    recording_ = testrec::PlayableRecording();
    EXPECT_EQ(testsupport::sha256Of(damagedPath), before) << "the damaged file changed";
}

// "." and "," while paused at any speed: the selected channel moves by exactly one of its own
// pictures, every other channel shows its picture for that moment.
TEST_F(PlaybackSyncTest, FrameStepsMoveByOnePictureOfTheSelectedChannelAtEverySpeed)
{
    for (int speed : {0, 4, 16, 32, -2, -16}) {
        SCOPED_TRACE(speed);
        const int selected = speed % 8 == 0 && speed != 0 ? 3 : 0;  // a 12 fps channel at some
        start(speed, false, selected);
        if (HasFatalFailure())
            return;
        panel_->seekToSecond(10);
        advance(400);
        panel_->pause();
        settle();
        const size_t c = size_t(selected);
        int64_t shown = expectedPicture(c, clock(), false);
        expectEveryChannelInStep("paused");
        for (int direction : {1, 1, 1, -1, -1, -1, -1, -1}) {
            panel_->stepFrame(direction);
            settle();
            const int64_t expected = direction > 0
                ? expectedPicture(c, shown + 1000 / kFrameRates[c] + 1, false)
                : expectedPicture(c, shown - 1, false);
            EXPECT_EQ(clock(), expected) << "the clock stands on the selected channel's picture";
            expectEveryChannelInStep("after a step " + std::to_string(direction));
            shown = expected;
        }
        EXPECT_EQ(panel_->playState, QVideoPanel::Paused);
        panel_->stopPlayback();
    }
}

// The GPS fix the clock has reached is the latest fix, at every speed, key frames only included.
TEST_F(PlaybackSyncTest, TheFixTheClockReachedIsTheLatestFixAtEverySpeed)
{
    for (int speed : {0, 4, 8, 16, 32, -2, -8, -32}) {
        SCOPED_TRACE(speed);
        start(speed, false, 0);
        if (HasFatalFailure())
            return;
        if (speed < 0)
            panel_->seekToSecond(kSeconds - 5);
        else
            panel_->seekToSecond(5);
        settle();
        for (int sample = 0; sample < 4; ++sample) {
            advance(speed == 0 ? 1000 : 1000 / std::abs(speedsteps::rate(speed)) * 2);
            const int64_t offset = clock() - second(0);
            // Forward the fix of the second the clock is in; backward the one it passed last.
            const int64_t due = speed >= 0 ? offset / 1000 : (offset + 999) / 1000;
            EXPECT_EQ(panel_->latestFix().timestamp, second(int(due))) << "sample " << sample;
        }
        panel_->stopPlayback();
    }
}

TEST_F(PlaybackSyncTest, FirstGpsFixIsTheOneOfSecondZero)
{
    const auto lines = testsupport::runVexa({"frames", "--channel", "1", "--limit", "1", path}).lines();
    ASSERT_FALSE(lines.empty());
    const QJsonObject& first = lines.front();
    ASSERT_EQ(first["type"].toInt(), 4) << "the recording starts with a GPS frame";
    const QJsonObject gps = first["gps"].toObject();

    int updates = 0;
    QObject::connect(panel_.get(), &QVideoPanel::eventUpdateGpsData, [&updates] { ++updates; });
    start(0, false, 0);
    panel_->pause();
    settle();
    EXPECT_EQ(clock(), second(0));
    EXPECT_EQ(updates, 1);
    const GpsLatestFix fix = panel_->latestFix();
    EXPECT_EQ(fix.timestamp, second(0));
    EXPECT_NEAR(fix.latitude, gps["lat"].toDouble(), 1e-5);
    EXPECT_NEAR(fix.longitude, gps["lon"].toDouble(), 1e-5);
    EXPECT_NEAR(fix.speed, gps["speed"].toDouble(), 0.1);
}

}  // namespace
