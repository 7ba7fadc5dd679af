// The playback threads on their own: the reading thread, the audio thread, the decode threads and
// the drawing thread running through recordings while the GUI thread starts, seeks, changes speed,
// pauses, steps, selects and stops, on the test clock with a test sound sink. The channels have no
// X window here (offscreen platform), so they decode without drawing. What each request leaves
// behind is checked: the threads of a stopped playback have ended, nothing of it is queued, and
// its late reports never reach the panel. Built a second time under ThreadSanitizer (VEXA_TSAN).
#include "support/TestApplication.h"
#include "support/TestClock.h"
#include "support/TestRecordings.h"
#include "support/TestSoundSink.h"
#include "support/WaitFor.h"

#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "reader/QFileReader.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>

using std::chrono::milliseconds;
using testsupport::waitFor;

namespace {

class PlaybackThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::application("test_playback_threads", testsupport::Screen::Offscreen,
                                 testsupport::Sound::None);
        appSettings().Audio = true;
        testrec::RecordingPlan plan;
        for (int c = 0; c < 3; ++c) {
            testrec::ChannelPlan channel(testrec::channelColour(c), c == 2 ? 12 : 25, 64, 48);
            channel.audio = c == 0;
            plan.channels.push_back(channel);
        }
        plan.seconds = 40;
        plan.gps = true;
        ASSERT_TRUE(testrec::writeRecording(plan, dir_.path(), &paths_));
        recording_ = testrec::openRecording(paths_);
        panel_ = std::make_unique<QVideoPanel>();
        panel_->session().setTime(time_);
        sound_ = std::make_shared<SoundSinkLog>();
        panel_->session().setAudioOutputMaker(
            [this] { return std::make_unique<TestSoundSink>(time_, sound_); });
        QObject::connect(panel_.get(), &QVideoPanel::eventVideoPlayOver, [this] { ++over_; });
        QObject::connect(panel_.get(), &QVideoPanel::eventUpdateGpsData, [this] { ++fixes_; });
        QObject::connect(panel_.get(), &QVideoPanel::eventPlaybackStarted, [this] { ++started_; });
    }
    void TearDown() override
    {
        panel_.reset();
        appSettings().Audio = true;
    }

    int64_t clock() const { return panel_->playbackMoment().timestamp; }
    int64_t second(int s) const { return origin_ + s * 1000; }

    // Starts and waits until the channels are open and the threads settled.
    void play()
    {
        ASSERT_TRUE(panel_->startPlayback(recording_.day.get(), recording_.recording));
        ASSERT_TRUE(waitFor([&] { return panel_->isPlaybackStarted(); }));
        ASSERT_TRUE(time_.waitUntilSettled());
        origin_ = int64_t(panel_->videoWidget(0)->reader()->startTime());
    }

    // Moves the time on in steps of a frame, the threads settling after each.
    void run(int ms)
    {
        ASSERT_TRUE(time_.advanceSettled(milliseconds(ms), milliseconds(40)));
        QCoreApplication::processEvents();
    }

    // The threads of the session: the reading and the drawing thread, and while a playback is
    // open its audio thread and one decode thread per channel.
    static constexpr int kSessionThreads = 2;

    QTemporaryDir dir_;
    QStringList paths_;
    testrec::PlayableRecording recording_;
    TestClock time_;
    std::shared_ptr<SoundSinkLog> sound_;
    std::unique_ptr<QVideoPanel> panel_;
    int64_t origin_ = 0;
    int over_ = 0;
    int fixes_ = 0;
    int started_ = 0;
};

TEST_F(PlaybackThreadsTest, EveryRequestWhileTheThreadsRunLeavesNothingBehindAtTheStop)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        play();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(time_.threads(), kSessionThreads + 1 + 3) << "reading, drawing, audio and 3 decode threads";
        // The clock runs on its own time: channel 1's sound has no frames to pace it with (the
        // recording's voice frames are longer than the time between them: heard, they would slow
        // the clock down to their own length).
        panel_->selectChannel(1);
        run(600);
        EXPECT_EQ(clock(), second(0) + 600);
        panel_->seekToSecond(20);
        EXPECT_EQ(clock(), second(20));
        // On into second 22: the clock passes the GPS fixes of seconds 21 and 22.
        const int fixesBefore = fixes_;
        run(2000);
        EXPECT_EQ(clock(), second(22));
        EXPECT_GE(fixes_, fixesBefore + 2);
        for (int speed : {8, -4, -16, 2, 0}) {
            panel_->setSpeed(speed);
            const int64_t before = clock();
            run(400);
            EXPECT_EQ(clock(), before + 400 * (speed == 0 ? 1 : speed)) << speed;
            // Every channel's decode thread follows into the new direction.
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(panel_->videoWidget(c)->lastTimestamp() - clock()), 1000)
                    << speed << " " << c;
        }
        panel_->pause();
        const int64_t paused = clock();
        run(200);
        EXPECT_EQ(clock(), paused);
        // Channel 1 (25 pictures a second) is selected: the steps go to its next picture and back.
        const int64_t shown = origin_ + (paused - origin_) / 40 * 40;
        panel_->stepFrame(1);
        run(40);
        EXPECT_EQ(clock(), shown + 40);
        panel_->stepFrame(-1);
        run(40);
        EXPECT_EQ(clock(), shown);
        panel_->resume();
        EXPECT_TRUE(panel_->videoWidget(1)->isSelected);
        EXPECT_EQ(panel_->session().heardChannel(), 1) << "the file says every channel has sound";
        const size_t heard = sound_->copy().size();
        panel_->selectChannel(0);
        EXPECT_EQ(panel_->session().heardChannel(), 0);
        run(400);
        EXPECT_GT(sound_->copy().size(), heard) << "the selected channel's sound was played";
        panel_->stopPlayback();
        panel_->session().waitUntilIdle();
        ASSERT_TRUE(time_.waitUntilSettled());
        // The playback's threads have ended, and nothing of it is left queued or open.
        EXPECT_EQ(time_.threads(), kSessionThreads);
        EXPECT_EQ(panel_->queuedAudioFrames(), 0);
        for (int c = 0; c < 3; ++c) {
            EXPECT_FALSE(panel_->session().channel(c).isOpen()) << c;
            EXPECT_EQ(panel_->session().channel(c).queuedFrames(), 0) << c;
        }
        EXPECT_FALSE(panel_->playbackMoment().open);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(over_, 0);
    EXPECT_EQ(started_, 2);

    // To the end at speed 32: one play-over.
    panel_->setSpeed(32);
    play();
    EXPECT_EQ(panel_->speed, 32);
    run(2000);
    EXPECT_EQ(over_, 1);
    panel_->stopPlayback();
    run(40);
    EXPECT_EQ(over_, 1);
}

// A sound card whose played position lags: after a seek it goes on reporting sound written before
// the seek for a while. Those positions belong to the segment the seek ended and must never pull
// the clock back, early or late in a playback, forward or backward; the clock runs on from the
// target and every channel shows the pictures of the target.
TEST_F(PlaybackThreadsTest, ASeekIsNeverUndoneByTheSoundOfTheSegmentBefore)
{
    struct SeekCase {
        int playedMs;  // how long the playback ran before the seek
        int target;    // the second sought
    };
    const SeekCase cases[] = {{300, 30}, {3000, 30}, {3000, 1}, {8000, 2}, {8000, 9}, {12000, 36}};
    constexpr int kLagMs = 400;
    {
        std::lock_guard<std::mutex> guard(sound_->lock);
        sound_->lagMs = kLagMs;
    }
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "after " << c.playedMs << " ms to second " << c.target);
        play();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(panel_->session().heardChannel(), 0);
        run(c.playedMs);
        ASSERT_GT(sound_->copy().size(), 0u) << "the sound card played the recording's voice";
        panel_->seekToSecond(c.target);
        EXPECT_EQ(clock(), second(c.target));
        // While the card still reports the sound of before the seek the clock runs on its own.
        for (int ms = 40; ms <= kLagMs; ms += 40) {
            run(40);
            EXPECT_EQ(clock(), second(c.target) + ms);
        }
        // Later the sound of the new segment paces it (as late as the card says): never back
        // before the target.
        for (int ms = 0; ms < 1000; ms += 40) {
            run(40);
            EXPECT_GE(clock(), second(c.target)) << "pulled back before the target";
            EXPECT_LE(clock(), second(c.target) + kLagMs + ms + 40);
        }
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_GE(panel_->videoWidget(ch)->lastTimestamp(), second(c.target)) << "channel " << ch;
        panel_->stopPlayback();
        panel_->session().waitUntilIdle();
        ASSERT_TRUE(time_.waitUntilSettled());
    }
}

// Back to a speed with sound, the voice comes back at once: the first sound written after the change
// is written within one voice frame (40 ms) of the change, and is the sound of the moment the
// pictures show then, within one voice frame. From speeds without sound, forward and backward, and
// after a pause.
TEST_F(PlaybackThreadsTest, TheVoiceResumesWithinOneFrameOfTheChangeBack)
{
    constexpr int64_t kVoiceFrameMs = 40;
    const std::function<void()> silences[] = {
        [&] { panel_->setSpeed(2); },
        [&] { panel_->setSpeed(-2); },
        [&] { panel_->setSpeed(8); },
        [&] { panel_->pause(); },
    };
    const std::function<void()> backs[] = {
        [&] { panel_->setSpeed(0); },
        [&] { panel_->setSpeed(0); },
        [&] { panel_->setSpeed(0); },
        [&] { panel_->resume(); },
    };
    play();
    if (HasFatalFailure())
        return;
    run(2000);
    for (size_t i = 0; i < std::size(silences); ++i) {
        SCOPED_TRACE(i);
        silences[i]();
        run(1000);
        backs[i]();
        const int64_t moment = clock();
        PlaybackTime::TimePoint created;
        {
            std::lock_guard<std::mutex> guard(sound_->lock);
            created = sound_->createdAt;
        }
        const int64_t changedAtMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(time_.now() - created).count();
        run(200);
        bool found = false;
        for (const SoundSinkLog::Written& w : sound_->copy()) {
            if (w.atMs < changedAtMs)
                continue;
            found = true;
            EXPECT_LE(w.atMs - changedAtMs, kVoiceFrameMs) << "the voice came back late";
            EXPECT_LE(std::abs(w.moment - moment), kVoiceFrameMs) << "the voice is not the pictures' moment";
            break;
        }
        EXPECT_TRUE(found) << "no sound after the change back";
        EXPECT_TRUE(panel_->session().isAudioPlaying());
    }
}

// Playbacks started and stopped one after the other faster than the reading thread opens them:
// only the last one starts, and none of the others reports anything afterwards.
TEST_F(PlaybackThreadsTest, PlaybacksStartedAndStoppedInARowNeverCross)
{
    panel_->selectChannel(1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(panel_->startPlayback(recording_.day.get(), recording_.recording));
        if (i % 2 == 0 && i < 4)
            panel_->stopPlayback();
    }
    ASSERT_TRUE(waitFor([&] { return panel_->isPlaybackStarted(); }));
    ASSERT_TRUE(time_.waitUntilSettled());
    QCoreApplication::processEvents();
    EXPECT_EQ(started_, 1) << "an earlier playback reported its start";
    EXPECT_EQ(time_.threads(), kSessionThreads + 1 + 3);
    origin_ = int64_t(panel_->videoWidget(0)->reader()->startTime());
    run(1000);
    EXPECT_EQ(clock(), second(1));
    EXPECT_EQ(over_, 0);
}

}  // namespace
