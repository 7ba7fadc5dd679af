// The playback threads on their own: the reading thread, the audio thread and the decode threads
// running through recordings while the GUI thread seeks, changes speed, pauses and stops. The
// channels have no X window here (offscreen platform), so they decode without drawing. Built a
// second time under ThreadSanitizer (VEXA_TSAN).
#include "support/TestApplication.h"
#include "support/TestRecordings.h"
#include "support/WaitFor.h"

#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "reader/QFileReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>

using testsupport::waitFor;

namespace {

TEST(PlaybackThreads, SeekSpeedPauseAndStopWhileEveryThreadRuns)
{
    testsupport::application("test_playback_threads", testsupport::Screen::Offscreen,
                             testsupport::Sound::None);
    appSettings().Audio = true;
    QTemporaryDir dir;
    testrec::RecordingPlan plan;
    for (int c = 0; c < 3; ++c) {
        testrec::ChannelPlan channel(testrec::channelColour(c), c == 2 ? 12 : 25, 64, 48);
        channel.audio = c == 0;
        plan.channels.push_back(channel);
    }
    plan.seconds = 40;
    plan.gps = true;
    QStringList paths;
    ASSERT_TRUE(testrec::writeRecording(plan, dir.path(), &paths));
    testrec::PlayableRecording recording = testrec::openRecording(paths);
    ASSERT_EQ(recording.recording->readers.size(), 3);

    QVideoPanel panel;
    std::atomic<int> over{0};
    QObject::connect(&panel, &QVideoPanel::eventVideoPlayOver, [&over] { ++over; });
    std::atomic<int> gps{0};
    QObject::connect(&panel, &QVideoPanel::eventUpdateGpsData, [&gps] { ++gps; });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(panel.startPlayback(recording.day.get(), recording.recording));
        const int64_t start = int64_t(panel.videoWidget(0)->reader()->startTime());
        auto clock = [&panel] { return panel.playbackMoment().timestamp; };
        ASSERT_TRUE(waitFor([&] { return clock() > start + 500; }));
        // Seek as the main window does, while the reading thread runs.
        panel.seekToSecond(20);
        // On at normal speed into second 22: the clock passes the GPS fix of second 21.
        ASSERT_TRUE(waitFor([&] { return clock() >= start + 22000; }));
        EXPECT_GT(gps.load(), 0);
        for (int speed : {8, -4, -16, 2, 0}) {
            panel.setSpeed(speed);
            const int64_t before = clock();
            ASSERT_TRUE(waitFor([&] { return clock() != before; })) << speed;
            // Every channel's decode thread follows into the new direction.
            for (int c = 0; c < 3; ++c) {
                QVideoWidget* w = panel.videoWidget(c);
                ASSERT_TRUE(waitFor([&] { return std::abs(w->lastTimestamp() - clock()) < 1500; }))
                    << "speed " << speed << " channel " << c;
            }
        }
        panel.pause();
        QThread::msleep(50);
        panel.stepFrame(1);
        panel.stepFrame(-1);
        panel.resume();
        panel.selectChannel(1);
        EXPECT_TRUE(panel.videoWidget(1)->isSelected);
        panel.stopPlayback();
        EXPECT_FALSE(panel.readThreadRunning);
        EXPECT_FALSE(panel.audioThreadRunning);
        EXPECT_EQ(panel.queuedAudioFrames(), 0);
    }
    EXPECT_EQ(over.load(), 0);

    // To the end at speed 32: one play-over, from the thread that ended.
    panel.setSpeed(32);
    ASSERT_TRUE(panel.startPlayback(recording.day.get(), recording.recording));
    EXPECT_EQ(panel.speed, 32);
    ASSERT_TRUE(waitFor([&] { return over == 1; }));
    ASSERT_TRUE(waitFor([&] { return !panel.readThreadRunning; }));
    panel.stopPlayback();
    QCoreApplication::processEvents();
    EXPECT_EQ(over.load(), 1);
}

}  // namespace
