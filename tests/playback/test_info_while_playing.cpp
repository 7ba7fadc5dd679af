// A recording played while the information pass reads its file, as when the user double-clicks a
// row of a day just shown: the main window opens the readers and plays the recording and the list
// shows its texts while the information worker reads the same file. The worker only reads; its
// result is written into the recording on this thread. Built a second time under
// ThreadSanitizer (VEXA_TSAN), which reports any field of the recording written by the worker.
#include "support/TestRecordings.h"

#include "base/AppSettings.h"
#include "catalogue/FileInfoWorkers.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "playback/QVideoPanel.h"
#include "support/TestMain.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using testsupport::waitFor;

namespace {

TEST(InfoWhilePlaying, RowPlaysWhileItsInformationIsRead)
{
    appSettings().Audio = false;
    QTemporaryDir dir;
    testrec::RecordingPlan plan;
    for (int c = 0; c < 2; ++c)
        plan.channels.emplace_back(testrec::channelColour(c), 25, 64, 48);
    plan.seconds = 6;
    plan.gps = true;
    QStringList paths;
    ASSERT_TRUE(testrec::writeRecording(plan, dir.path(), &paths));
    testrec::PlayableRecording recording = testrec::openRecording(paths);
    QDiskVideo* video = recording.recording;
    ASSERT_TRUE(video);

    FileInfoWorkers workers;
    int reported = 0;
    QObject::connect(&workers, &FileInfoWorkers::eventUpdateFileInfo, [&reported] { ++reported; });
    QVideoPanel panel;
    workers.startWorkers();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        video->durationSeconds = 0;  // unknown again, as after an import
        workers.queueInfo(video);
        // Meanwhile the main window plays the row and the list shows its texts.
        ASSERT_TRUE(video->openReaders());
        ASSERT_TRUE(panel.startPlayback(recording.day.get(), video));
        const QString texts = video->durationText() + video->endText() + video->kindText() +
            QString::number(video->channelCount());
        EXPECT_FALSE(texts.isEmpty());
        ASSERT_TRUE(waitFor([&] { return reported > round; }));
        EXPECT_EQ(video->durationSeconds, plan.seconds);
        EXPECT_EQ(video->end, video->start.addSecs(plan.seconds));
        panel.stopPlayback();
    }
    workers.stopWorkers();
    EXPECT_EQ(reported, 4);
}

}  // namespace

int main(int argc, char** argv)
{
    // No X windows: the channels decode without drawing.
    return testsupport::runTests(
        argc, argv,
        {testsupport::Toolkit::Widgets, testsupport::Screen::Offscreen, testsupport::Sound::None});
}
