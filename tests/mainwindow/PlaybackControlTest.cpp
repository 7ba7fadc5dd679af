// The playback controls of the main window on the latest day of the sample card: the state of
// the buttons through play, pause, resume and stop, the speed steps from the keys, seeking with
// the slider, the end of a recording playing the next row, a stop by the user ignoring a late end
// report, previous and next at the ends of the list, snapshots and the enlarged view, and the keys
// that play, pause, change speed and move through the list from wherever the focus is.
#include "MainWindowFixture.h"

#include "app/PlaybackKeys.h"
#include "app/QDlgKeys.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QCalendarWidgetEx.h"
#include "catalogue/ui/QSliderEx.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "reader/QFileReader.h"
#include "support/FileDigest.h"
#include "tools/samplegen/TestPattern.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mwtest {
namespace {

const char* const kClock = "hh:mm:ss";

// Whether the picture carries the sample pictures' stamp (read from its luma, as the decoder's
// Y plane holds it).
bool readsAStamp(const QImage& picture, samplegen::PatternStamp* stamp)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<uint8_t> luma(size_t(rgb.width()) * size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            luma[size_t(y) * size_t(rgb.width()) + size_t(x)] =
                uint8_t(((66 * qRed(line[x]) + 129 * qGreen(line[x]) + 25 * qBlue(line[x]) + 128) >> 8) + 16);
    }
    return samplegen::TestPattern::readStamp(luma.data(), rgb.width(), rgb.width(), rgb.height(), stamp);
}

class PlaybackControlTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        importThroughDialog(sampleCard().path());
        day = sampleCard().days().back();
        plans_ = sampleCard().plansOf(day);
        waitForInformation(day);
    }

    QVideoPanel* panel() const { return frame_->form().widVideoPanel; }
    int state() const { return panel()->playState.load(); }
    const MainFrameUi& ui() const { return frame_->form(); }

    void playRow(int row)
    {
        allFiles()->setCurrentCell(row, 2);
        frame_->onDblClick_AllFiles(row, 2);
        ASSERT_EQ(state(), QVideoPanel::Playing) << "row " << row << " does not play";
        // The channels open on the panel's reading thread.
        ASSERT_TRUE(waitFor([&] { return panel()->isPlaybackStarted(); }))
            << "row " << row << " did not start";
    }

    // The row of the plan with the shortest recording that is neither damaged nor the last row.
    int shortRow() const
    {
        int best = -1;
        for (int row = 0; row + 1 < int(plans_.size()); ++row) {
            if (!plans_[row]->damaged && (best < 0 || plans_[row]->seconds < plans_[best]->seconds))
                best = row;
        }
        return best;
    }

    int longestRow() const
    {
        int best = 0;
        for (int row = 0; row < int(plans_.size()); ++row) {
            if (!plans_[row]->damaged && plans_[row]->seconds > plans_[best]->seconds)
                best = row;
        }
        return best;
    }

    void expectStoppedControls()
    {
        EXPECT_EQ(state(), QVideoPanel::Stopped);
        EXPECT_FALSE(ui().btnPlay->isHidden());
        EXPECT_TRUE(ui().btnPause->isHidden());
        EXPECT_FALSE(ui().btnStop->isEnabled());
        EXPECT_FALSE(ui().sldMain->isEnabled());
        EXPECT_EQ(ui().sldMain->value(), 0);
        for (QLabel* label : {ui().valBeginTime, ui().valCurrentTime, ui().valEndTime})
            EXPECT_EQ(label->text(), "00:00:00");
    }

    QAbstractItemView* calendarView() const
    {
        return ui().widCalendar->findChild<QAbstractItemView*>("qt_calendar_calendarview");
    }

    // Where the calendar shows the date of its current month.
    QPoint cellOf(const QDate& date) const
    {
        QAbstractItemView* view = calendarView();
        bool inMonth = false;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                const QModelIndex index = view->model()->index(r, c);
                const int number = index.data().toInt();
                inMonth = inMonth || number == 1;
                if (inMonth && number == date.day())
                    return view->visualRect(index).center();
            }
        }
        ADD_FAILURE() << "no cell for " << date.toString().toStdString();
        return {};
    }

    QDate day;
    std::vector<const samplegen::RecordingPlan*> plans_;
};

TEST_F(PlaybackControlTest, PlayPauseResumeAndStopSetTheControls)
{
    expectStoppedControls();
    const int row = longestRow();
    const samplegen::RecordingPlan& plan = *plans_[row];
    playRow(row);
    EXPECT_TRUE(ui().btnPlay->isHidden());
    EXPECT_FALSE(ui().btnPause->isHidden());
    EXPECT_TRUE(ui().btnStop->isEnabled());
    EXPECT_TRUE(ui().sldMain->isEnabled());
    EXPECT_EQ(ui().sldMain->maximum(), expectedLength(plan));
    EXPECT_EQ(ui().valBeginTime->text(), startTextOf(plan));
    EXPECT_EQ(ui().valEndTime->text(), plan.start.time().addSecs(expectedLength(plan)).toString(kClock));
    EXPECT_EQ(ui().btnSpeedNormal->text(), "1");
    EXPECT_EQ(panel()->videoType, plan.channels() <= 4 ? "1_4" : "1_9");
    EXPECT_EQ(frame_->markerName(), panel()->currentWidget.load()->reader()->name());

    QTest::mouseClick(ui().btnPause, Qt::LeftButton);
    EXPECT_EQ(state(), QVideoPanel::Paused);
    EXPECT_FALSE(ui().btnPlay->isHidden());
    EXPECT_TRUE(ui().btnPause->isHidden());
    EXPECT_TRUE(ui().sldMain->isEnabled()) << "a paused recording is sought with the slider too";
    EXPECT_TRUE(ui().btnStop->isEnabled());

    QTest::keyClick(frame_.get(), Qt::Key_Space);
    EXPECT_EQ(state(), QVideoPanel::Playing);
    EXPECT_TRUE(ui().btnPlay->isHidden());
    EXPECT_TRUE(ui().sldMain->isEnabled());
    QTest::keyClick(frame_.get(), Qt::Key_Space);
    EXPECT_EQ(state(), QVideoPanel::Paused);
    QTest::mouseClick(ui().btnPlay, Qt::LeftButton);
    EXPECT_EQ(state(), QVideoPanel::Playing);

    QTest::mouseClick(ui().btnStop, Qt::LeftButton);
    expectStoppedControls();
}

TEST_F(PlaybackControlTest, SpeedKeysStepThroughForwardAndBackwardSpeeds)
{
    playRow(longestRow());
    struct Step {
        int key;
        int speed;
        const char* text;
    };
    const Step steps[] = {
        {Qt::Key_Right, 2, "2"},    {Qt::Key_Right, 4, "4"},    {Qt::Key_Right, 8, "8"},
        {Qt::Key_Right, 16, "16"},  {Qt::Key_Right, 32, "32"},  {Qt::Key_Right, 32, "32"},
        {Qt::Key_Left, 16, "16"},   {Qt::Key_Left, 8, "8"},     {Qt::Key_Left, 4, "4"},
        {Qt::Key_Left, 2, "2"},     {Qt::Key_Left, 0, "1"},     {Qt::Key_Left, -2, "-2"},
        {Qt::Key_Left, -4, "-4"},   {Qt::Key_Left, -8, "-8"},   {Qt::Key_Left, -16, "-16"},
        {Qt::Key_Left, -32, "-32"}, {Qt::Key_Left, -32, "-32"}, {Qt::Key_Right, -16, "-16"},
        {Qt::Key_Right, -8, "-8"},  {Qt::Key_Right, -4, "-4"},  {Qt::Key_Right, -2, "-2"},
        {Qt::Key_Right, 0, "1"},
    };
    int i = 0;
    for (const Step& step : steps) {
        QTest::keyClick(allFiles(), Qt::Key(step.key));
        EXPECT_EQ(panel()->speed.load(), step.speed) << "step " << i;
        EXPECT_EQ(ui().btnSpeedNormal->text(), step.text) << "step " << i;
        EXPECT_EQ(clippedText(ui().btnSpeedNormal), QString()) << "step " << i;
        ++i;
    }
    QTest::mouseClick(ui().btnSpeedUp, Qt::LeftButton);
    QTest::mouseClick(ui().btnSpeedUp, Qt::LeftButton);
    EXPECT_EQ(ui().btnSpeedNormal->text(), "4");
    QTest::mouseClick(ui().btnSpeedNormal, Qt::LeftButton);
    EXPECT_EQ(panel()->speed.load(), 0);
    EXPECT_EQ(ui().btnSpeedNormal->text(), "1");
    EXPECT_EQ(state(), QVideoPanel::Playing);
}

// Enter plays the selected row as a double-click does, also while another row plays; Space plays
// the selected row when nothing plays.
TEST_F(PlaybackControlTest, EnterAndSpaceStartTheSelectedRow)
{
    struct Case {
        int row;
        int key;
        bool stopFirst;
    };
    const Case cases[] = {{1, Qt::Key_Return, true}, {0, Qt::Key_Enter, false}, {2, Qt::Key_Space, true}};
    for (const Case& c : cases) {
        if (c.stopFirst)
            QTest::mouseClick(ui().btnStop, Qt::LeftButton);
        allFiles()->setCurrentCell(c.row, 2);
        QTest::keyClick(allFiles(), Qt::Key(c.key));
        EXPECT_EQ(state(), QVideoPanel::Playing) << "row " << c.row;
        EXPECT_EQ(ui().valBeginTime->text(), startTextOf(*plans_[c.row])) << "row " << c.row;
    }
}

// The playback keys reach the window wherever a click on any kind of control left the focus,
// in either tab; a click gives the focus to neither the top bar nor the calendar, and the focus
// starts in the recording list.
TEST_F(PlaybackControlTest, PlaybackKeysWorkAfterAClickOnAnyControl)
{
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    EXPECT_EQ(QApplication::focusWidget(), allFiles()) << "the focus starts in the list";
    const int row = longestRow();
    playRow(row);

    auto closeNext = [](bool (*matches)(QWidget*)) {
        answerNextDialog([matches](QWidget* shown) {
            if (!matches(shown))
                return false;
            shown->close();
            return true;
        });
    };
    auto isMenu = [](QWidget* shown) { return qobject_cast<QMenu*>(shown) != nullptr; };
    auto isDialog = [](QWidget* shown) { return qobject_cast<QDialog*>(shown) != nullptr; };
    auto click = [](QWidget* widget, QPoint at = {}) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    };
    QCalendarWidgetEx* calendar = ui().widCalendar;
    const QDate unmarked = day.addDays(day.day() < 20 ? 5 : -5);
    ASSERT_FALSE(calendar->hasMark(unmarked));
    struct Case {
        const char* what;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"start-up", [] {}},
        {"import button",
         [&] {
             closeNext(isDialog);
             click(ui().btnImportVideo);
         }},
        {"date button",
         [&] {
             closeNext(isMenu);
             click(ui().btnVideoDate);
         }},
        {"menu button",
         [&] {
             closeNext(isMenu);
             click(ui().btnMenus);
         }},
        {"speed button", [&] { click(ui().btnSpeedNormal); }},
        {"calendar", [&] { click(calendarView()->viewport(), cellOf(unmarked)); }},
        {"volume slider", [&] { click(ui().sldSound); }},
        {"video panel", [&] { click(ui().widVideoPanel); }},
        {"alarm tab", [&] { click(ui().tabFiles->tabBar(), ui().tabFiles->tabBar()->tabRect(1).center()); }},
        {"all files tab",
         [&] { click(ui().tabFiles->tabBar(), ui().tabFiles->tabBar()->tabRect(0).center()); }},
        {"list",
         [&] {
             click(allFiles()->viewport(),
                   allFiles()->visualRect(allFiles()->model()->index(row, 2)).center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.action();
        QCoreApplication::processEvents();
        ASSERT_EQ(state(), QVideoPanel::Playing);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(focus)) << focus->objectName().toStdString();
        // (Without a window manager nothing activates the window again after a dialog or menu.)
        if (frame_->isActiveWindow()) {
            EXPECT_NE(focus, nullptr) << "the keyboard has no widget to go to";
        }
        EXPECT_FALSE(focus && calendar->isAncestorOf(focus))
            << "the calendar took the focus: " << focus->metaObject()->className() << " "
            << focus->objectName().toStdString();
        // The keys go where the keyboard sends them: to the widget with the focus.
        QWidget* target = focus ? focus : frame_.get();
        QTest::keyClick(target, Qt::Key_Right);
        EXPECT_EQ(panel()->speed.load(), 2);
        QTest::keyClick(target, Qt::Key_Left);
        EXPECT_EQ(panel()->speed.load(), 0);
        QTest::keyClick(target, Qt::Key_Space);
        EXPECT_EQ(state(), QVideoPanel::Paused);
        QTest::keyClick(target, Qt::Key_Space);
        EXPECT_EQ(state(), QVideoPanel::Playing);
        EXPECT_EQ(calendar->selectedDate(), day) << "the highlight stays on the day shown";
        EXPECT_EQ(frame_->shownDay()->date, day);
    }
    // Up (or Down from the first row) moves through the list, from the calendar too.
    click(calendarView()->viewport(), cellOf(day));
    const int other = row > 0 ? row - 1 : row + 1;
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame_.get(),
                    row > 0 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(allFiles()->currentVideoRow(), other);
    EXPECT_EQ(ui().valBeginTime->text(), startTextOf(*plans_[other]));
}

// A damaged recording (its index written as zeros) plays at every speed once its key frames are
// found, and the speed button says so. (A recording whose format keeps no index stays held to 4,
// test_video_panel.)
TEST_F(PlaybackControlTest, DamagedRecordingPlaysEverySpeedOnceItsKeyFramesAreFound)
{
    const auto damaged =
        std::find_if(plans_.begin(), plans_.end(), [](const auto* plan) { return plan->damaged; });
    ASSERT_NE(damaged, plans_.end()) << "the latest day should hold the damaged recording";
    playRow(int(damaged - plans_.begin()));
    ASSERT_EQ(panel()->videoWidget(0)->reader()->indexEntryCount(), 0);
    ASSERT_TRUE(waitFor([&] { return panel()->session().started().keyFrameIndex; }))
        << "the key frames of the damaged recording were not found";
    for (int speed : {2, 4, 8, 16, 32}) {
        QTest::keyClick(frame_.get(), Qt::Key_Right);
        EXPECT_EQ(panel()->speed.load(), speed);
        EXPECT_EQ(ui().btnSpeedNormal->text(), QString::number(speed));
    }
    QTest::mouseClick(ui().btnSpeedNormal, Qt::LeftButton);
    QTest::keyClick(frame_.get(), Qt::Key_Left);
    EXPECT_EQ(panel()->speed.load(), -2);
    EXPECT_EQ(ui().btnSpeedNormal->text(), "-2");
}

TEST_F(PlaybackControlTest, SeekMovesEveryChannelAndTheCurrentTime)
{
    const int row = longestRow();
    const samplegen::RecordingPlan& plan = *plans_[row];
    const int target = 120;
    ASSERT_GT(plan.seconds, target + 2) << "the card's long recording is too short to seek to " << target;
    playRow(row);
    emit ui().sldMain->eventSliderPos(target);
    EXPECT_EQ(ui().valCurrentTime->text(), plan.start.time().addSecs(target).toString(kClock));
    EXPECT_EQ(ui().sldMain->value(), target);
    // Every channel shows a picture of the second sought.
    int channels = 0;
    for (int i = 0; i < panel()->videoWidgetCount(); ++i) {
        QVideoWidget* channel = panel()->videoWidget(i);
        QFileReader* reader = channel->reader();
        if (!reader)
            continue;
        ++channels;
        const auto second = [&] { return (channel->lastTimestamp() - int64_t(reader->startTime())) / 1000; };
        EXPECT_TRUE(waitFor([&] { return second() >= target; })) << "channel " << i;
        EXPECT_LE(second(), target + 2) << "channel " << i;
    }
    EXPECT_EQ(channels, plan.channels());
    // The progress goes on from there.
    ASSERT_TRUE(waitFor([&] { return ui().sldMain->value() > target; }));
    EXPECT_EQ(state(), QVideoPanel::Playing);
}

TEST_F(PlaybackControlTest, EndOfARecordingPlaysTheNextRow)
{
    const int row = shortRow();
    ASSERT_GE(row, 0);
    playRow(row);
    emit ui().sldMain->eventSliderPos(expectedLength(*plans_[row]) - 1);
    const QString nextStart = startTextOf(*plans_[row + 1]);
    ASSERT_TRUE(waitFor([&] {
        return allFiles()->currentVideoRow() == row + 1 && state() == QVideoPanel::Playing &&
            ui().valBeginTime->text() == nextStart;
    })) << "the next row did not start";
}

TEST_F(PlaybackControlTest, StopByTheUserIgnoresALateEndReport)
{
    const int row = shortRow();
    playRow(row);
    QTest::mouseClick(ui().btnStop, Qt::LeftButton);
    emit panel()->eventVideoPlayOver();  // as if the reading thread reported the end just before
    QCoreApplication::processEvents();
    expectStoppedControls();
    EXPECT_EQ(allFiles()->currentVideoRow(), row);
}

TEST_F(PlaybackControlTest, BackwardPlayStopsAtTheStartAndTheNextPlayIsForward)
{
    const int row = longestRow();
    playRow(row);
    // Stopped during backward play: the next play is forward at normal speed.
    QTest::keyClick(allFiles(), Qt::Key_Left);
    ASSERT_EQ(panel()->speed.load(), -2);
    QTest::mouseClick(ui().btnStop, Qt::LeftButton);
    EXPECT_EQ(ui().btnSpeedNormal->text(), "1");
    QTest::mouseClick(ui().btnPlay, Qt::LeftButton);
    ASSERT_EQ(state(), QVideoPanel::Playing);
    EXPECT_EQ(panel()->speed.load(), 0);

    // Backward from second 1: the start stops playback there, on the same row.
    emit ui().sldMain->eventSliderPos(1);
    QTest::keyClick(allFiles(), Qt::Key_Left);
    ASSERT_EQ(panel()->speed.load(), -2);
    ASSERT_TRUE(waitFor([&] { return state() == QVideoPanel::Stopped; }))
        << "backward play did not stop at the start";
    expectStoppedControls();
    EXPECT_EQ(allFiles()->currentVideoRow(), row);
    EXPECT_EQ(ui().btnSpeedNormal->text(), "1");
    QTest::mouseClick(ui().btnPlay, Qt::LeftButton);
    ASSERT_EQ(state(), QVideoPanel::Playing);
    EXPECT_EQ(panel()->speed.load(), 0);
    const int64_t at = panel()->playbackMoment().offsetMs;
    EXPECT_LT(at, 1000);
    EXPECT_TRUE(waitFor([&] { return panel()->playbackMoment().offsetMs > at + 500; }))
        << "the next play does not go forward";
}

TEST_F(PlaybackControlTest, SpeedChosenWhileStoppedIsTheNextPlaysSpeed)
{
    const int row = longestRow();
    QTest::keyClick(allFiles(), Qt::Key_Right);
    QTest::keyClick(allFiles(), Qt::Key_Right);
    EXPECT_EQ(ui().btnSpeedNormal->text(), "4");
    playRow(row);
    EXPECT_EQ(panel()->speed.load(), 4);
    EXPECT_EQ(ui().btnSpeedNormal->text(), "4");
    QTest::mouseClick(ui().btnStop, Qt::LeftButton);
    EXPECT_EQ(ui().btnSpeedNormal->text(), "1");
    // Backward chosen while stopped: the recording plays backward from its end.
    QTest::keyClick(allFiles(), Qt::Key_Left);
    EXPECT_EQ(ui().btnSpeedNormal->text(), "-2");
    playRow(row);
    EXPECT_EQ(panel()->speed.load(), -2);
    const int64_t at = panel()->playbackMoment().offsetMs;
    EXPECT_GE(at, int64_t(expectedLength(*plans_[row])) * 1000);
    EXPECT_TRUE(waitFor([&] { return panel()->playbackMoment().offsetMs < at - 500; }));
}

TEST_F(PlaybackControlTest, RecordingThatEndsAtOnceDoesNotMoveOn)
{
    playRow(0);
    // As a recording with nothing to play reports its end before anything was played.
    emit panel()->eventVideoPlayOver();
    QCoreApplication::processEvents();
    expectStoppedControls();
    EXPECT_EQ(allFiles()->currentVideoRow(), 0);
}

TEST_F(PlaybackControlTest, FrameStepKeysMoveThePausedPictureAndTheTime)
{
    const int row = longestRow();
    playRow(row);
    emit ui().sldMain->eventSliderPos(10);
    QTest::keyClick(frame_.get(), Qt::Key_Space);
    ASSERT_EQ(state(), QVideoPanel::Paused);
    QVideoWidget* current = panel()->currentWidget.load();
    const int64_t moment = panel()->playbackMoment().timestamp;
    // The picture of the second sought, once drawn (a loaded machine may still show the last one).
    ASSERT_TRUE(waitFor([&] { return std::llabs(current->lastTimestamp() - moment) < 200; }));
    const int64_t shown = current->lastTimestamp();
    QTest::keyClick(allFiles(), Qt::Key_Period);
    ASSERT_TRUE(waitFor([&] { return current->lastTimestamp() > shown; }));
    EXPECT_EQ(panel()->playbackMoment().timestamp, current->lastTimestamp())
        << "the clock stands on the picture";
    const int64_t next = current->lastTimestamp();
    EXPECT_LT(next - shown, 100) << "one frame on";
    QTest::keyClick(allFiles(), Qt::Key_Comma);
    ASSERT_TRUE(waitFor([&] { return current->lastTimestamp() == shown; }));
    EXPECT_EQ(state(), QVideoPanel::Paused);
    EXPECT_EQ(ui().valCurrentTime->text(), plans_[row]->start.time().addSecs(10).toString(kClock));
    // The buttons do the same, and say so in their tooltips.
    EXPECT_FALSE(ui().btnNextFrame->toolTip().isEmpty());
    EXPECT_FALSE(ui().btnPrevFrame->toolTip().isEmpty());
    QTest::mouseClick(ui().btnNextFrame, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return current->lastTimestamp() == next; }));
    QTest::mouseClick(ui().btnPrevFrame, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return current->lastTimestamp() == shown; }));
}

// At the fast speeds an investigator pauses on the incident and reads its time: the current time
// and the slider show the clock's moment as soon as playback pauses, not where the last tick of a
// timer left them, and a frame step there moves them with the picture.
TEST_F(PlaybackControlTest, PausedAtSixteenTimesTheTimeIsTheMomentOfThePicture)
{
    const int row = longestRow();
    playRow(row);
    emit ui().sldMain->eventSliderPos(2);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(allFiles(), Qt::Key_Right);
    ASSERT_EQ(panel()->speed.load(), 16);
    const int64_t from = panel()->playbackMoment().timestamp;
    ASSERT_TRUE(waitFor([&] { return panel()->playbackMoment().timestamp > from + 3000; }))
        << "playback at 16x did not move on";
    QTest::keyClick(frame_.get(), Qt::Key_Space);
    ASSERT_EQ(state(), QVideoPanel::Paused);
    const QVideoPanel::Moment paused = panel()->playbackMoment();
    EXPECT_EQ(ui().valCurrentTime->text(), paused.dateTime.toString(kClock)) << "at once on pause";
    EXPECT_EQ(ui().sldMain->value(), paused.seconds());
    // The step to the next picture lands on a picture of the selected channel; the time follows it.
    QVideoWidget* current = panel()->currentWidget.load();
    QTest::keyClick(allFiles(), Qt::Key_Period);
    ASSERT_TRUE(waitFor([&] { return panel()->playbackMoment().timestamp != paused.timestamp; }));
    ASSERT_TRUE(waitFor([&] { return current->lastTimestamp() == panel()->playbackMoment().timestamp; }));
    EXPECT_LE(panel()->playbackMoment().timestamp - paused.timestamp, 100) << "one frame on";
    QCoreApplication::processEvents();
    EXPECT_EQ(ui().valCurrentTime->text(), panel()->playbackMoment().dateTime.toString(kClock));
    EXPECT_EQ(panel()->speed.load(), 16) << "a step keeps the speed chosen";
}

// The Keys window lists every key of the key table, and each key does what the window says:
// checked here key by key on a paused recording, where every move lands on an exact second.
TEST_F(PlaybackControlTest, EveryKeyOfTheKeysWindowDoesWhatItSays)
{
    QStringList listed;
    answerNextDialog([&](QWidget* shown) {
        auto* keys = qobject_cast<QDlgKeys*>(shown);
        if (!keys)
            return false;
        for (int row = 0; row < keys->table()->rowCount(); ++row)
            listed << keys->table()->item(row, 0)->text() + " = " + keys->table()->item(row, 1)->text();
        EXPECT_EQ(clippedText(keys->findChild<QPushButton*>("btnClose")), QString());
        keys->accept();
        return true;
    });
    auto* helpMenu = frame_->findChild<QMenu*>("helpMenu");
    ASSERT_TRUE(helpMenu);
    helpMenu->findChild<QAction*>("actKeys")->trigger();
    for (const PlaybackKey& key : playbackKeys()) {
        const bool found = std::any_of(listed.begin(), listed.end(), [&](const QString& row) {
            return row.contains(playbackKeyName(key)) && row.endsWith(" = " + playbackKeyText(key));
        });
        EXPECT_TRUE(found) << playbackKeyName(key).toStdString()
                           << " is not listed: " << listed.join("; ").toStdString();
    }
    for (const char* name : {"Shift+Left", "Shift+Right", "Home", "End", "Backspace", "1", "M"})
        EXPECT_TRUE(listed.join("\n").contains(name)) << name;

    const int row = longestRow();
    const int length = expectedLength(*plans_[row]);
    playRow(row);
    emit ui().sldMain->eventSliderPos(30);
    QTest::keyClick(allFiles(), Qt::Key_Space);
    ASSERT_EQ(state(), QVideoPanel::Paused);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int second;
    } moves[] = {{Qt::Key_Right, Qt::ShiftModifier, 40},     {Qt::Key_Right, Qt::ShiftModifier, 50},
                 {Qt::Key_Left, Qt::ShiftModifier, 40},      {Qt::Key_End, Qt::NoModifier, length},
                 {Qt::Key_Right, Qt::ShiftModifier, length}, {Qt::Key_Home, Qt::NoModifier, 0},
                 {Qt::Key_Left, Qt::ShiftModifier, 0},       {Qt::Key_Right, Qt::ShiftModifier, 10}};
    for (const auto& move : moves) {
        SCOPED_TRACE(QKeySequence(int(move.modifiers) | move.key).toString().toStdString());
        QTest::keyClick(allFiles(), move.key, move.modifiers);
        EXPECT_EQ(panel()->playbackMoment().seconds(), move.second);
        EXPECT_EQ(ui().sldMain->value(), move.second);
        EXPECT_EQ(ui().valCurrentTime->text(),
                  plans_[row]->start.time().addSecs(move.second).toString(kClock));
        EXPECT_EQ(state(), QVideoPanel::Paused);
    }

    // Normal speed from Backspace and from "1".
    QTest::keyClick(allFiles(), Qt::Key_Space);
    ASSERT_EQ(state(), QVideoPanel::Playing);
    for (Qt::Key normal : {Qt::Key_Backspace, Qt::Key_1}) {
        QTest::keyClick(allFiles(), Qt::Key_Right);
        QTest::keyClick(allFiles(), Qt::Key_Right);
        ASSERT_EQ(panel()->speed.load(), 4);
        QTest::keyClick(allFiles(), normal);
        EXPECT_EQ(panel()->speed.load(), 0);
        EXPECT_EQ(ui().btnSpeedNormal->text(), "1");
    }

    // M mutes and gives the volume back.
    ui().sldSound->setValue(70);
    QTest::keyClick(allFiles(), Qt::Key_M);
    EXPECT_EQ(ui().sldSound->value(), 0);
    QTest::keyClick(allFiles(), Qt::Key_M);
    EXPECT_EQ(ui().sldSound->value(), 70);
}

// A press on the volume groove puts the handle under the pointer, as far along as the press.
TEST_F(PlaybackControlTest, VolumeGrooveJumpsToThePress)
{
    QSlider* volume = ui().sldSound;
    for (int percent : {10, 50, 90}) {
        volume->setValue(percent < 50 ? 100 : 0);
        const int x = volume->width() * percent / 100;
        // Presses apart in time, so that none is taken for a double click.
        QTest::mousePress(volume, Qt::LeftButton, Qt::NoModifier, QPoint(x, volume->height() / 2),
                          QApplication::doubleClickInterval() + 50);
        QTest::mouseRelease(volume, Qt::LeftButton, Qt::NoModifier, QPoint(x, volume->height() / 2));
        EXPECT_NEAR(volume->value(), percent, 12) << percent;
    }
}

// The second stamped into the picture the selected channel shows, or -1.
int shownSecond(QVideoPanel* panel)
{
    QVideoWidget* current = panel->currentWidget.load();
    QTemporaryDir folder;
    const QString path = folder.filePath("shown.bmp");
    if (!current || !folder.isValid() || !current->saveSnapshot(path))
        return -1;
    samplegen::PatternStamp stamp;
    return readsAStamp(QImage(path), &stamp) ? stamp.second : -1;
}

// Paused, the slider seeks; dragging it shows the pictures of the seconds it passes, before the
// button is let go.
TEST_F(PlaybackControlTest, PausedSliderSeeksAndADragShowsPicturesOnTheWay)
{
    const int row = longestRow();
    playRow(row);
    QTest::keyClick(allFiles(), Qt::Key_Space);
    ASSERT_EQ(state(), QVideoPanel::Paused);
    QSliderEx* slider = ui().sldMain;
    ASSERT_TRUE(slider->isEnabled());
    auto xOf = [slider](int second) {
        return int(std::lround(double(second) / slider->maximum() * slider->width()));
    };
    const int y = slider->height() / 2;
    // Sent to the slider itself: the display's own pointer, wherever it is, plays no part.
    auto send = [slider](QEvent::Type type, const QPoint& at) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(slider->mapTo(slider->window(), at)),
                          QPointF(slider->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    send(QEvent::MouseButtonPress, QPoint(xOf(20), y));
    for (int target : {40, 70, 100}) {
        send(QEvent::MouseMove, QPoint(xOf(target), y));
        const int dragged = slider->value();
        ASSERT_TRUE(waitFor([&] { return panel()->playbackMoment().seconds() == dragged; }))
            << "the drag to " << dragged << " did not seek; the moment is "
            << panel()->playbackMoment().seconds();
        EXPECT_TRUE(slider->pressed);
        ASSERT_TRUE(waitFor([&] { return shownSecond(panel()) == dragged; }))
            << "the picture of second " << dragged << " is not shown; it shows " << shownSecond(panel());
        EXPECT_EQ(ui().valCurrentTime->text(), plans_[row]->start.time().addSecs(dragged).toString(kClock));
    }
    send(QEvent::MouseButtonRelease, QPoint(xOf(100), y));
    EXPECT_EQ(panel()->playbackMoment().seconds(), slider->value());
    EXPECT_EQ(state(), QVideoPanel::Paused);
}

TEST_F(PlaybackControlTest, HoveringOverTheSliderDoesNotSeek)
{
    playRow(longestRow());
    emit ui().sldMain->eventSliderPos(60);
    const int64_t before = panel()->playbackMoment().offsetMs;
    QSliderEx* slider = ui().sldMain;
    for (int x = 0; x < slider->width(); x += slider->width() / 8)
        QTest::mouseMove(slider, QPoint(x, slider->height() / 2));
    QTest::qWait(300);
    const int64_t after = panel()->playbackMoment().offsetMs;
    EXPECT_GE(after, before);
    EXPECT_LT(after, before + 2000) << "the hover moved the playback";
    EXPECT_GE(ui().sldMain->value(), 60);
}

TEST_F(PlaybackControlTest, PreviousAndNextAtTheEndsOfTheList)
{
    // Up on the first row does nothing, not even a stop; the table does not move either.
    playRow(0);
    QTest::keyClick(allFiles(), Qt::Key_Up);
    EXPECT_EQ(state(), QVideoPanel::Playing);
    EXPECT_EQ(allFiles()->currentVideoRow(), 0);

    // Down plays the next row.
    QTest::keyClick(allFiles(), Qt::Key_Down);
    EXPECT_EQ(allFiles()->currentVideoRow(), 1);
    EXPECT_EQ(state(), QVideoPanel::Playing);
    EXPECT_EQ(ui().valBeginTime->text(), startTextOf(*plans_[1]));
    QTest::keyClick(allFiles(), Qt::Key_Up);
    EXPECT_EQ(allFiles()->currentVideoRow(), 0);
    EXPECT_EQ(ui().valBeginTime->text(), startTextOf(*plans_[0]));

    // Next at the last row stops and plays nothing.
    const int last = allFiles()->rowCount() - 1;
    allFiles()->setCurrentCell(last, 2);
    QTest::mouseClick(ui().btnNext, Qt::LeftButton);
    expectStoppedControls();
    EXPECT_EQ(allFiles()->currentVideoRow(), last);
}

TEST_F(PlaybackControlTest, AlarmTabMakesTheControlsWorkOnTheAlarmList)
{
    ui().tabFiles->setCurrentIndex(1);
    EXPECT_EQ(frame_->currentFileList(), alarmFiles());
    ui().tabFiles->setCurrentIndex(0);
    EXPECT_EQ(frame_->currentFileList(), allFiles());
}

// The snapshot is the decoded picture at its own size (the cells are larger than the card's
// small pictures); the save dialog starts in the folder the last snapshot went to.
// The format a saved file holds, by its first bytes.
QByteArray formatOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(8);
    if (head.startsWith("\x89PNG"))
        return "png";
    if (head.startsWith("\xff\xd8\xff"))
        return "jpg";
    if (head.startsWith("BM"))
        return "bmp";
    return "other";
}

// A snapshot is the selected channel's picture at its own size, saved where the user says: PNG
// unless the user picks JPEG or BMP, under the name VEHICLE_CHn_YYYYMMDD_hhmmss.png offered in
// the folder of the last snapshot. Nothing is written anywhere else, not even through a link
// planted under the temporary names of older players.
TEST_F(PlaybackControlTest, SnapshotIsSavedAsTheUserSaysAndNothingElseIsWritten)
{
    playRow(longestRow());
    QVideoWidget* current = panel()->currentWidget.load();
    ASSERT_TRUE(current);
    ASSERT_TRUE(waitFor([&] { return current->picturesShown() > 0; })) << "no picture drawn";
    const QSize picture(current->reader()->videoWidth(), current->reader()->videoHeight());
    ASSERT_NE(current->videoSurface()->size(), picture) << "the cell should not have the picture's size";
    // A link where players once put their temporary snapshot: it must not be written through.
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const QString victim = target.filePath("victim.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("untouched");
    }
    const QString planted = QDir::tempPath() + QString("/capture_%1.bmp").arg(current->index());
    QFile::remove(planted);
    ASSERT_TRUE(QFile::link(victim, planted));

    QString title;
    QString startFolder;
    QString offered;
    QString filter;
    auto saveAs = [&](const QString& name, const QString& chosenFilter) {
        answerNextDialog([&, name, chosenFilter](QWidget* shown) {
            auto* dialog = qobject_cast<QFileDialog*>(shown);
            // A message in place of the save dialog fails the test with its text instead of
            // waiting for an answer nobody gives.
            if (auto* box = qobject_cast<QMessageBox*>(shown)) {
                ADD_FAILURE() << "a message instead of the save dialog: " << box->text().toStdString();
                box->reject();
                return true;
            }
            if (!dialog)
                return false;
            title = dialog->windowTitle();
            startFolder = dialog->directory().absolutePath();
            filter = dialog->selectedNameFilter();
            auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!nameField) {
                ADD_FAILURE() << "the save dialog has no file name field";
                dialog->reject();
                return true;
            }
            offered = nameField->text();
            if (!chosenFilter.isEmpty()) {
                // Chosen from the list of file types, as a user does.
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                const int index = types ? types->findText(chosenFilter) : -1;
                EXPECT_GE(index, 0) << chosenFilter.toStdString();
                while (index >= 0 && types->currentIndex() != index) {
                    const int from = types->currentIndex();
                    QTest::keyClick(types, index > from ? Qt::Key_Down : Qt::Key_Up);
                    if (types->currentIndex() == from)
                        break;
                }
            }
            // The name typed into the file name field, as a user does: selectFile drops a name
            // while the dialog is still reading its folder on its own thread, and the dialog then
            // takes Save for opening the folder.
            nameField->setText(name);
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
            return true;
        });
        QTest::mouseClick(ui().btnCapture, Qt::LeftButton);
    };
    saveAs(target.filePath("shot"), QString());
    EXPECT_EQ(title, "Save File");
    EXPECT_NE(startFolder, QDir(target.path()).absolutePath());
    EXPECT_EQ(filter, "PNG images (*.png)");
    const QString vehicle = current->reader()->name().isEmpty() ? QString() : current->reader()->name() + "_";
    const QRegularExpression name(QString("^%1CH%2_(\\d{8}_\\d{6})\\.png$")
                                      .arg(QRegularExpression::escape(vehicle))
                                      .arg(current->index() + 1));
    const QRegularExpressionMatch match = name.match(offered);
    ASSERT_TRUE(match.hasMatch()) << offered.toStdString();
    const QDateTime stamped = QDateTime::fromString(match.captured(1), "yyyyMMdd_hhmmss");
    const QDiskVideo* video = allFiles()->videoAt(longestRow());
    EXPECT_GE(stamped, video->start) << offered.toStdString();
    EXPECT_LE(stamped, video->end) << offered.toStdString();

    const QImage saved(target.filePath("shot.png"));
    ASSERT_FALSE(saved.isNull()) << "no PNG at the chosen name";
    EXPECT_EQ(formatOfFile(target.filePath("shot.png")), "png");
    EXPECT_EQ(saved.size(), picture) << "cell " << current->videoSurface()->width() << "x"
                                     << current->videoSurface()->height();
    samplegen::PatternStamp stamp;
    EXPECT_TRUE(readsAStamp(saved, &stamp)) << "the snapshot is not the channel's picture";

    // The next save starts where the last one went: the folder is kept in the settings file.
    EXPECT_EQ(QSettings(frame_->importMemoryFile, QSettings::IniFormat).value("Snapshot/Folder").toString(),
              QDir(target.path()).absolutePath());
    const struct {
        const char* typed;
        const char* filter;
        const char* file;
        const char* format;
    } choices[] = {{"again.jpg", "", "again.jpg", "jpg"},
                   {"third", "BMP images (*.bmp)", "third.bmp", "bmp"},
                   {"fourth", "JPEG images (*.jpg *.jpeg)", "fourth.jpg", "jpg"}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.typed);
        saveAs(target.filePath(choice.typed), choice.filter);
        EXPECT_EQ(startFolder, QDir(target.path()).absolutePath());
        EXPECT_EQ(formatOfFile(target.filePath(choice.file)), choice.format);
        const QImage image(target.filePath(choice.file));
        EXPECT_EQ(image.size(), picture);
        EXPECT_TRUE(readsAStamp(image, &stamp)) << "the snapshot is not the channel's picture";
    }

    // A cancelled save writes nothing.
    const QStringList before = QDir(target.path()).entryList(QDir::Files);
    answerNextDialog([](QWidget* shown) {
        auto* dialog = qobject_cast<QFileDialog*>(shown);
        if (!dialog)
            return false;
        dialog->reject();
        return true;
    });
    QTest::mouseClick(ui().btnCapture, Qt::LeftButton);
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), before);
    QFile victimFile(victim);
    ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(victimFile.readAll(), QByteArray("untouched")) << "written through the planted link";
    EXPECT_TRUE(QFileInfo(planted).isSymLink()) << "the planted link was replaced";
    QFile::remove(planted);
}

// A damaged recording's length is unknown until its key frames are found while it plays: then the
// slider spans the length they give and seeks (the picture of the second chosen is shown), its
// "Repair to seek" tip is gone, the end time follows, and the file is not changed.
TEST_F(PlaybackControlTest, DamagedRecordingIsSoughtOnceItsKeyFramesAreFound)
{
    int damaged = -1;
    for (int row = 0; row < int(plans_.size()); ++row) {
        if (plans_[row]->damaged)
            damaged = row;
    }
    ASSERT_GE(damaged, 0) << "the card's last day should hold its damaged recording";
    ASSERT_EQ(allFiles()->item(damaged, 2)->text(), lengthText(0));
    QDiskVideo* video = allFiles()->videoAt(damaged);
    const QString file = video->files().value(0);
    const QByteArray before = testsupport::sha256Of(file);
    ASSERT_FALSE(before.isEmpty());
    playRow(damaged);
    ASSERT_TRUE(waitFor([&] { return ui().sldMain->maximum() > 0; }))
        << "the slider stays empty: " << ui().sldMain->toolTip().toStdString();
    const int length = expectedLength(*plans_[damaged]);
    EXPECT_EQ(ui().sldMain->maximum(), length);
    EXPECT_TRUE(ui().sldMain->isEnabled());
    EXPECT_TRUE(ui().sldMain->toolTip().isEmpty()) << ui().sldMain->toolTip().toStdString();
    EXPECT_EQ(ui().valBeginTime->text(), startTextOf(*plans_[damaged]));
    EXPECT_EQ(ui().valEndTime->text(), plans_[damaged]->start.time().addSecs(length).toString(kClock));
    QTest::keyClick(allFiles(), Qt::Key_Space);
    ASSERT_EQ(state(), QVideoPanel::Paused);
    for (int second : {length / 2, 2, length - 1, 0, length / 3}) {
        emit ui().sldMain->eventSliderPos(second);
        EXPECT_EQ(panel()->playbackMoment().seconds(), second);
        ASSERT_TRUE(waitFor([&] { return shownSecond(panel()) == second; }))
            << "the picture of second " << second << " is not shown; it shows " << shownSecond(panel());
        EXPECT_EQ(ui().valCurrentTime->text(),
                  plans_[damaged]->start.time().addSecs(second).toString(kClock));
    }
    frame_->onClick_StopFile();
    EXPECT_EQ(testsupport::sha256Of(file), before) << "the damaged file changed";

    // A recording of known length fills the slider as it plays, and the next one plays as usual.
    frame_->onClick_StopFile();
    playRow(longestRow());
    EXPECT_EQ(ui().sldMain->maximum(), expectedLength(*plans_[longestRow()]));
    EXPECT_TRUE(ui().sldMain->isEnabled());
    EXPECT_TRUE(ui().sldMain->toolTip().isEmpty());
    EXPECT_EQ(ui().valEndTime->text(), allFiles()->videoAt(longestRow())->endText());

    // Played before the information pass has read its length, a recording spans the length its
    // reader gives, and the length read later.
    frame_->onClick_StopFile();
    QDiskVideo* unread = allFiles()->videoAt(longestRow());
    const int known = unread->durationSeconds;
    unread->durationSeconds = 0;
    playRow(longestRow());
    const QFileReader* first = panel()->videoWidget(0)->reader();
    ASSERT_TRUE(first);
    EXPECT_EQ(ui().sldMain->maximum(), first->duration());
    EXPECT_GT(ui().sldMain->maximum(), 0);
    EXPECT_TRUE(ui().sldMain->isEnabled());
    EXPECT_EQ(ui().valEndTime->text(), unread->start.addSecs(first->duration()).toString(kClock));
    unread->durationSeconds = known;
    frame_->onEvent_UpdateFileInfo(unread);
    EXPECT_EQ(ui().sldMain->maximum(), known);
    EXPECT_TRUE(ui().sldMain->isEnabled());
}

// The selected channel's frame, three pixels of the theme's accent, and the others' in black, as
// the screen shows them; a click selects another channel.
TEST_F(PlaybackControlTest, SelectedChannelIsFramedInTheAccentColour)
{
    playRow(longestRow());
    const QColor accent("#00BB9E");
    auto frameColours = [&](QVideoWidget* widget) {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QPoint corner = widget->mapToGlobal(QPoint(0, 0));
        QList<QColor> colours;
        for (int inset = 0; inset < 3; ++inset) {
            colours << screen.pixelColor(corner + QPoint(inset, widget->height() / 2));
            colours << screen.pixelColor(corner + QPoint(widget->width() / 2, widget->height() - 1 - inset));
        }
        return colours;
    };
    // The frames as the screen shows them once it has repainted them (or as they are after 5 s).
    auto shownFrameColours = [&](QVideoWidget* widget, const QColor& wanted) {
        QList<QColor> colours;
        waitFor(
            [&] {
                colours = frameColours(widget);
                return std::all_of(colours.cbegin(), colours.cend(),
                                   [&](const QColor& colour) { return colour.name() == wanted.name(); });
            },
            5000);
        return colours;
    };
    for (int selected : {0, 1}) {
        QVideoWidget* chosen = panel()->videoWidget(selected);
        QVideoWidget* other = panel()->videoWidget(1 - selected);
        QTest::mouseClick(chosen, Qt::LeftButton, Qt::NoModifier, chosen->rect().center());
        ASSERT_EQ(panel()->currentWidget.load(), chosen);
        for (const QColor& colour : shownFrameColours(chosen, accent))
            EXPECT_EQ(colour.name(), accent.name()) << "channel " << selected;
        for (const QColor& colour : shownFrameColours(other, Qt::black))
            EXPECT_EQ(colour.name(), QColor(Qt::black).name()) << "channel " << 1 - selected;
    }
}

// F11 shows the video panel alone on the whole screen while the recording plays on, with the
// selected channel kept; F11 or Esc bring back every part as it was, and Esc does nothing else.
TEST_F(PlaybackControlTest, FullScreenShowsThePanelAloneAndF11OrEscLeavesIt)
{
    playRow(longestRow());
    panel()->selectChannel(2);
    QVideoWidget* selected = panel()->currentWidget.load();
    const QList<QWidget*> parts{ui().widTop, ui().widLeft, ui().widMaps, ui().widControl};
    for (Qt::Key leave : {Qt::Key_F11, Qt::Key_Escape}) {
        SCOPED_TRACE(QKeySequence(leave).toString().toStdString());
        QTest::keyClick(allFiles(), Qt::Key_F11);
        EXPECT_TRUE(frame_->isFullScreenView());
        EXPECT_TRUE(frame_->windowState() & Qt::WindowFullScreen);
        for (QWidget* part : parts)
            EXPECT_FALSE(part->isVisible()) << part->objectName().toStdString();
        EXPECT_TRUE(ui().widVideoPanel->isVisible());
        EXPECT_EQ(state(), QVideoPanel::Playing);
        EXPECT_EQ(panel()->currentWidget.load(), selected);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame_.get(), leave);
        EXPECT_FALSE(frame_->isFullScreenView());
        EXPECT_FALSE(frame_->windowState() & Qt::WindowFullScreen);
        for (QWidget* part : parts)
            EXPECT_TRUE(part->isVisible()) << part->objectName().toStdString();
        EXPECT_EQ(panel()->currentWidget.load(), selected);
    }
    // Esc outside the full-screen view is not the window's.
    QTest::keyClick(allFiles(), Qt::Key_Escape);
    EXPECT_FALSE(frame_->isFullScreenView());
    EXPECT_EQ(state(), QVideoPanel::Playing);
}

TEST_F(PlaybackControlTest, EnlargedViewHidesTheTopBarAndTheLists)
{
    const Qt::WindowStates windowState = frame_->windowState();
    QTest::mouseClick(ui().btnFullScr, Qt::LeftButton);
    EXPECT_TRUE(frame_->isVideoEnlarged());
    EXPECT_FALSE(ui().widTop->isVisible());
    EXPECT_FALSE(ui().widLeft->isVisible());
    EXPECT_TRUE(ui().widVideoPanel->isVisible());
    EXPECT_TRUE(ui().widControl->isVisible());
    EXPECT_EQ(frame_->windowState(), windowState);
    QTest::mouseClick(ui().btnFullScr, Qt::LeftButton);
    EXPECT_FALSE(frame_->isVideoEnlarged());
    EXPECT_TRUE(ui().widTop->isVisible());
    EXPECT_TRUE(ui().widLeft->isVisible());
}

// Esc leaves the enlarged view; with nothing enlarged it changes nothing.
TEST_F(PlaybackControlTest, EscLeavesTheEnlargedView)
{
    playRow(longestRow());
    QVideoWidget* third = panel()->videoWidget(2);
    QTest::mouseClick(third, Qt::LeftButton);
    QTest::mouseClick(ui().btnFullScr, Qt::LeftButton);
    ASSERT_TRUE(frame_->isVideoEnlarged());
    QTest::keyClick(allFiles(), Qt::Key_Escape);
    EXPECT_FALSE(frame_->isVideoEnlarged());
    EXPECT_TRUE(ui().widTop->isVisible());
    EXPECT_TRUE(ui().widLeft->isVisible());
    EXPECT_EQ(panel()->currentWidget.load(), third);

    QTest::keyClick(allFiles(), Qt::Key_Escape);
    EXPECT_FALSE(frame_->isVideoEnlarged());
    EXPECT_FALSE(frame_->isFullScreenView());
    EXPECT_EQ(panel()->currentWidget.load(), third);
    EXPECT_EQ(state(), QVideoPanel::Playing);
}

// A double click on a cell shows the panel alone on the whole screen, every cell in its place and
// the cell's channel selected, as F11 does; a second double click, Esc or F11 bring the window
// back, the channel still selected. The cells are never enlarged within the panel.
TEST_F(PlaybackControlTest, DoubleClickOnACellShowsThePanelAloneFullScreen)
{
    playRow(longestRow());
    const int cells = std::min(panel()->recordingChannels.load(), 4);
    ASSERT_GE(cells, 4) << "a recording of four channels or more is needed";
    const QList<QWidget*> parts{ui().widTop, ui().widLeft, ui().widMaps, ui().widControl};
    enum class Leave { DoubleClick, Esc, F11 };
    const struct {
        int cell;
        Leave leave;
        const char* what;
    } cases[] = {{2, Leave::DoubleClick, "cell 3, a second double click"},
                 {1, Leave::Esc, "cell 2, Esc"},
                 {3, Leave::F11, "cell 4, F11"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel()->selectChannel(0);
        QVideoWidget* cell = panel()->videoWidget(c.cell);
        QTest::mouseDClick(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
        EXPECT_TRUE(frame_->isFullScreenView());
        EXPECT_TRUE(frame_->windowState() & Qt::WindowFullScreen);
        for (QWidget* part : parts)
            EXPECT_FALSE(part->isVisible()) << part->objectName().toStdString();
        EXPECT_FALSE(panel()->isVideoMaximised());
        for (int i = 0; i < cells; ++i)
            EXPECT_TRUE(panel()->videoWidget(i)->isVisible()) << "cell " << i + 1;
        EXPECT_EQ(panel()->currentWidget.load(), cell);
        EXPECT_EQ(state(), QVideoPanel::Playing);
        switch (c.leave) {
        case Leave::DoubleClick:
            QTest::mouseDClick(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
            break;
        case Leave::Esc:
        case Leave::F11:
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame_.get(),
                            c.leave == Leave::Esc ? Qt::Key_Escape : Qt::Key_F11);
            break;
        }
        EXPECT_FALSE(frame_->isFullScreenView());
        EXPECT_FALSE(frame_->windowState() & Qt::WindowFullScreen);
        for (QWidget* part : parts)
            EXPECT_TRUE(part->isVisible()) << part->objectName().toStdString();
        EXPECT_FALSE(panel()->isVideoMaximised());
        EXPECT_EQ(panel()->currentWidget.load(), cell) << "the channel double-clicked is not selected";
    }
}

}  // namespace
}  // namespace mwtest
