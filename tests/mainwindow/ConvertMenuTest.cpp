// The main menu's "Convert AVI": with no day shown it opens nothing; with a day shown it opens the
// conversion dialog for that day, and the day stays listed. Opening it while a recording plays
// pauses the playback (the export reads through readers of its own), which goes on when the
// dialog closes, also after an export ran meanwhile.
#include "MainWindowFixture.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QFileListWidget.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "export/ui/QDlgConvert.h"
#include "playback/QVideoPanel.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>

namespace mwtest {
namespace {

using ConvertMenuTest = MainWindowTest;

TEST_F(ConvertMenuTest, OpensTheConversionDialogForTheDayShown)
{
    QAction* convert = frame_->findChild<QAction*>("actConvert");
    ASSERT_TRUE(convert);
    bool opened = false;
    QTimer* watch =
        answerNextDialog([&](QWidget* shown) { return opened = qobject_cast<QDlgConvert*>(shown); });
    convert->trigger();
    EXPECT_FALSE(opened);
    delete watch;

    importThroughDialog(sampleCard().path());
    QDayVideo* day = frame_->shownDay();
    ASSERT_TRUE(day);
    int rows = -1;
    QTime start;
    answerNextDialog([&](QWidget* shown) {
        auto* dialog = qobject_cast<QDlgConvert*>(shown);
        if (!dialog)
            return false;
        rows = dialog->findChild<QFileListWidget*>("tvFiles")->rowCount();
        start = dialog->findChild<QTimeEdit*>("teStart")->time();
        dialog->findChild<QPushButton*>("btnClose")->click();
        return true;
    });
    convert->trigger();
    EXPECT_EQ(rows, day->maxChannelCount());
    EXPECT_EQ(start, day->videos.first()->start.time());
    EXPECT_EQ(frame_->shownDay(), day);
    EXPECT_EQ(allFiles()->rowCount(), day->videos.size());
}

TEST_F(ConvertMenuTest, PlaybackIsPausedWhileTheDialogIsOpenAndGoesOnAfter)
{
    importThroughDialog(sampleCard().path());
    QDayVideo* day = frame_->shownDay();
    ASSERT_TRUE(day);
    waitForInformation(day->date);
    QVideoPanel* panel = frame_->form().widVideoPanel;
    allFiles()->setCurrentCell(0, 2);
    frame_->onDblClick_AllFiles(0, 2);
    ASSERT_EQ(panel->playState.load(), QVideoPanel::Playing);
    const QDiskVideo* playing = panel->playingRecording();
    QTemporaryDir out;
    int whileOpen = -1;
    bool exported = false;
    answerNextDialog([&](QWidget* shown) {
        auto* dialog = qobject_cast<QDlgConvert*>(shown);
        if (!dialog)
            return false;
        whileOpen = panel->playState.load();
        if (!waitFor([&] { return !dialog->isReadingInformation(); }, 60000))
            return true;
        // An export of the day's first seconds while the recording stays open in the panel.
        dialog->findChild<QLineEdit*>("leFolder")->setText(out.path());
        auto* stop = dialog->findChild<QTimeEdit*>("teStop");
        stop->setTime(dialog->findChild<QTimeEdit*>("teStart")->time().addSecs(2));
        dialog->findChild<QPushButton*>("btnStart")->click();
        exported = waitFor([&] { return !dialog->isExporting(); }, 120000);
        dialog->findChild<QPushButton*>("btnClose")->click();
        return true;
    });
    frame_->findChild<QAction*>("actConvert")->trigger();
    EXPECT_EQ(whileOpen, QVideoPanel::Paused);
    EXPECT_TRUE(exported);
    EXPECT_FALSE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(panel->playState.load(), QVideoPanel::Playing);
    EXPECT_EQ(panel->playingRecording(), playing);
    EXPECT_EQ(allFiles()->rowCount(), day->videos.size());
}

}  // namespace
}  // namespace mwtest
