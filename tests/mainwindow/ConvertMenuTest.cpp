// The main menu's "Convert AVI": with no day shown it opens nothing; with a day shown it opens the
// conversion dialog for that day, and the day is listed again once the dialog is closed.
#include "MainWindowFixture.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QFileListWidget.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "export/ui/QDlgConvert.h"

#include <QAction>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

namespace mwtest {
namespace {

using ConvertMenuTest = MainWindowTest;

TEST_F(ConvertMenuTest, OpensTheConversionDialogForTheDayShown)
{
    QAction* convert = frame->findChild<QAction*>("actConvert");
    ASSERT_TRUE(convert);
    bool opened = false;
    QTimer* watch =
        answerNextDialog([&](QWidget* shown) { return opened = qobject_cast<QDlgConvert*>(shown); });
    convert->trigger();
    EXPECT_FALSE(opened);
    delete watch;

    importThroughDialog(sampleCard().path());
    QDayVideo* day = frame->shownDay();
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
    EXPECT_EQ(frame->shownDay(), day);
    EXPECT_EQ(allFiles()->rowCount(), day->videos.size());
}

}  // namespace
}  // namespace mwtest
