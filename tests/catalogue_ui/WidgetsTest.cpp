// The catalogue's widgets on the display: marked calendar days, recording rows and their
// refresh, export rows with progress, and the click-to-position slider.
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QCalendarWidgetEx.h"
#include "catalogue/ui/QFileListWidget.h"
#include "catalogue/ui/QFileWidgetItem.h"
#include "catalogue/ui/QSliderEx.h"
#include "catalogue/ui/QTimeWidgetItem.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "catalogue/ui/VideoRowIndex.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks the catalogue's widgets by what they show and report. The calendar tests count pixels of
// one exact colour in a grabbed picture, the list tests add recordings made from file names and
// read the rows back, and the slider tests send mouse events and watch the signal. Recordings
// belong to the fixture, and the lists are handed plain pointers to them. Painting and long fills
// are finished by the event loop, so a test has to let it run before it looks at their outcome.
const QRgb kMarkBlue = qRgb(0, 145, 255);

// Compares red, green and blue only: the mask drops the alpha byte, so 0xFF0091FF and 0x000091FF
// count as the same colour. Pixels blended with their surroundings, as at the edge of a digit, do
// not match.
int countPixels(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

// Lets pending events run first, so that layout changes and updates still queued are in the
// picture, and converts to one fixed format for the pixel comparison.
QImage shot(QWidget& widget)
{
    QCoreApplication::processEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(CalendarTest, MarkedDaysArePaintedAsBlueTiles)
{
    QCalendarWidgetEx calendar;
    calendar.resize(340, 240);
    calendar.setSelectedDate(QDate(2021, 3, 15));
    calendar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    // With no marks the blue must not occur at all; this is what lets the later counts stand for
    // tiles alone.
    EXPECT_EQ(countPixels(shot(calendar), kMarkBlue), 0);

    calendar.markDate(QDate(2021, 3, 10));
    const int oneTile = countPixels(shot(calendar), kMarkBlue);
    EXPECT_GT(oneTile, 50) << "a tile of solid blue";
    EXPECT_TRUE(calendar.hasMark(QDate(2021, 3, 10)));
    EXPECT_FALSE(calendar.hasMark(QDate(2021, 3, 11)));

    calendar.markDate(QDate(2021, 3, 10));
    // Marks are kept as whole numbers made of year, month and day: 10 March 2021 is 20210310.
    EXPECT_EQ(calendar.markedDates, QList<int>{20210310}) << "no repeats";

    // The selected day is drawn the same way when marked.
    calendar.markDate(QDate(2021, 3, 15));
    const int twoTiles = countPixels(shot(calendar), kMarkBlue);
    // The digits cover a different part of each tile, so two tiles are not exactly twice one. With
    // 400 blue pixels in one tile, the second count may lie between 600 and 1000.
    EXPECT_GT(twoTiles, oneTile * 3 / 2);
    EXPECT_LT(twoTiles, oneTile * 5 / 2);

    // The number is white on the tile.
    const QImage image = shot(calendar);
    EXPECT_GT(countPixels(image, qRgb(255, 255, 255)), 0);

    calendar.clearMarks();
    // Back to the count from before the first mark, which shows that clearing also repaints.
    EXPECT_EQ(countPixels(shot(calendar), kMarkBlue), 0);
}

// The day the lists show is a tile of the theme's accent colour framed in white; the other marked
// days stay blue, selected or not.
TEST(CalendarTest, ShownDayStandsOutFromTheOtherMarkedDays)
{
    const QRgb accent = qRgb(0x00, 0xBB, 0x9E);
    QCalendarWidgetEx calendar;
    calendar.resize(340, 240);
    calendar.setSelectedDate(QDate(2021, 3, 15));
    calendar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    calendar.markDate(QDate(2021, 3, 10));
    // Day 15 is selected and day 10 will be shown, so the test can tell the two roles apart.
    calendar.markDate(QDate(2021, 3, 15));
    // The reference for the checks below, taken while both marked days are still blue.
    const int twoTiles = countPixels(shot(calendar), kMarkBlue);

    calendar.setShownDate(QDate(2021, 3, 10));
    const QImage image = shot(calendar);
    const int oneTile = countPixels(image, kMarkBlue);
    // A third of two tiles is about two thirds of one, which leaves room for the digits and the
    // white frame.
    EXPECT_GT(countPixels(image, accent), twoTiles / 3) << "the shown day's tile is in the accent colour";
    EXPECT_GT(oneTile, twoTiles / 3) << "the other marked day stays blue";
    // Together with the line above this means about one blue tile: with twoTiles = 900 the count
    // must lie between 300 and 600.
    EXPECT_LT(oneTile, twoTiles * 2 / 3);
    EXPECT_EQ(calendar.shownDate(), QDate(2021, 3, 10));

    // A null date means that no day is shown; the tile of day 10 turns blue again, so the count
    // returns exactly to the reference.
    calendar.setShownDate(QDate());
    EXPECT_EQ(countPixels(shot(calendar), kMarkBlue), twoTiles);
}

class VideoListFixture : public testing::Test {
protected:
    // Makes a recording for which no file exists and keeps ownership in videos_; the pointer
    // returned is borrowed. The rows take date and time from the name: H264_20210315_103000 shows
    // as 2021-03-15 and 10:30:00.
    QDiskVideo* single(const char* name)
    {
        videos_.emplace_back(new QDiskVideo(nullptr, false, true, QString::fromLatin1(name)));
        return videos_.back().get();
    }
    // The list with its four columns, shown 360 x 400 on the screen.
    void showList()
    {
        list_.setColumns({"Idx", "Time", "Lens", "Info"}, {40, 165, 70, 55});
        list_.resize(360, 400);
        list_.show();
        // A failed ASSERT leaves only this function, not the test, which is why the callers wrap
        // showList() in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
    }
    QVideoListWidget list_;
    std::vector<std::unique_ptr<QDiskVideo>> videos_;
};

TEST_F(VideoListFixture, RowsShowNumberTimeLengthAndKind)
{
    list_.setColumns({"Idx", "Time", "Lens", "Info"}, {40, 165, 70, 55});
    EXPECT_EQ(list_.columnCount(), 4);
    // The columns are as wide as their headers, then as their texts.
    for (int column = 0; column < 3; ++column)
        EXPECT_GE(list_.columnWidth(column), list_.horizontalHeader()->sectionSizeHint(column)) << column;
    EXPECT_EQ(list_.horizontalHeaderItem(2)->text(), QStringLiteral("Lens"));
    EXPECT_EQ(list_.horizontalHeader()->height(), 24);
    EXPECT_FALSE(list_.verticalHeader()->isVisible());
    // -1 stands for no current row.
    EXPECT_EQ(list_.currentVideoRow(), -1);

    QDiskVideo* file = single("H264_20210315_103000_N0_01.264");
    QDiskVideo* set = new QDiskVideo(nullptr, true, true, QStringLiteral("H264_20210315_110000_N1_05.264"));
    // videos_ takes ownership here; set stays usable as a borrowed pointer.
    videos_.emplace_back(set);
    // The four files show up below as CH:4, while the single recording shows CH:0 until its
    // channels are filled in.
    set->filePaths = QStringList{"a", "b", "c", "d"};

    EXPECT_EQ(list_.addVideo(file), 0);
    EXPECT_EQ(list_.addVideo(set), 1);
    EXPECT_EQ(list_.item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(list_.item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(list_.rowHeight(0), 46);
    EXPECT_EQ(list_.videoAt(0), file);
    EXPECT_EQ(list_.videoAt(1), set);
    // A row past the end gives null and not a failure.
    EXPECT_EQ(list_.videoAt(2), nullptr);
    EXPECT_EQ(list_.rowOfVideo(set), 1);
    EXPECT_EQ(list_.item(0, 2)->text(), QStringLiteral("0:00:00"));
    EXPECT_EQ(list_.item(0, 3)->text(), QStringLiteral("Normal"));
    EXPECT_EQ(list_.item(1, 3)->text(), QStringLiteral("Alarm"));
    EXPECT_EQ(list_.item(0, 2)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));

    QTimeWidgetItem* fileTime = list_.timeItemAt(0);
    ASSERT_NE(fileTime, nullptr);
    EXPECT_EQ(fileTime->dateLabel()->text(), QStringLiteral("2021-03-15"));
    EXPECT_EQ(fileTime->channelLabel()->text(), QStringLiteral("CH:0"));
    EXPECT_EQ(fileTime->startLabel()->text(), QStringLiteral("10:30:00"));
    // The length is still 0, so the end equals the start.
    EXPECT_EQ(fileTime->endLabel()->text(), QStringLiteral("10:30:00"));
    EXPECT_EQ(list_.timeItemAt(1)->channelLabel()->text(), QStringLiteral("CH:4"));
    EXPECT_GE(list_.columnWidth(1), fileTime->neededWidth());
    // The cell has a start and an end label, so it needs more than the width of two times.
    EXPECT_GT(fileTime->neededWidth(),
              QFontMetrics(fileTime->startLabel()->font()).horizontalAdvance("10:30:00") * 2);

    list_.selectRow(1);
    EXPECT_EQ(list_.currentVideoRow(), 1);
}

// A refresh shows the recording's new information, its kind included (an alarm found in the file
// shows at once); an alarm record's row shows the record's time and type; a damaged mark takes
// the information column of every row of the recording until it is taken away.
TEST_F(VideoListFixture, RefreshShowsNewInformationKindAlarmRecordsAndDamage)
{
    QDiskVideo* file = single("H264_20210315_103000_N0_01.264");
    list_.addVideo(file);
    // 3725 seconds are 3600 + 120 + 5, hence 1:02:05; added to the start at 10:30:00 this gives
    // the end at 11:32:05.
    file->durationSeconds = 3725;
    file->channels = 4;
    file->end = file->start.addSecs(3725);
    // The first number is shown as the type and the second as seconds since midnight: 37815 is
    // 36000 + 1800 + 15, hence 10:30:15. A day has 86400 seconds, so 90000 is no time of day and
    // shows as dashes.
    file->alarms.append(AlarmRecord{{1, 2, 3}});
    file->alarms.append(AlarmRecord{{4, 37815, 3}});
    file->alarms.append(AlarmRecord{{2, 90000, 3}});
    list_.refreshRow(0);
    EXPECT_EQ(list_.item(0, 2)->text(), QStringLiteral("1:02:05"));
    EXPECT_EQ(list_.timeItemAt(0)->channelLabel()->text(), QStringLiteral("CH:4"));
    EXPECT_EQ(list_.timeItemAt(0)->endLabel()->text(), QStringLiteral("11:32:05"));
    EXPECT_EQ(list_.item(0, 3)->text(), QStringLiteral("Alarm"));

    // Besides the three records the table tries -1, a row for the recording itself, and 7, which
    // is past the last record. Both fall back to the recording's kind.
    const struct {
        int record;
        const char* shown;
    } records[] = {{0, "00:00:02\nType 1"},
                   {1, "10:30:15\nType 4"},
                   {2, "--:--:--\nType 2"},
                   {-1, "Alarm"},
                   {7, "Alarm"}};
    for (const auto& c : records) {
        const int row = list_.addVideo(file, c.record);
        // The row keeps the index it was given, even 7, for which there is no record.
        EXPECT_EQ(list_.alarmIndexAt(row), c.record);
        EXPECT_EQ(list_.item(row, 3)->text(), QString::fromUtf8(c.shown)) << c.record;
    }

    // The list now has six rows, all of this one recording, so a single call has to change every
    // row.
    list_.setDamaged(file, true, QStringLiteral("why"));
    for (int row = 0; row < list_.rowCount(); ++row) {
        EXPECT_EQ(list_.item(row, 3)->text(), QStringLiteral("Damaged")) << row;
        // The reason comes first in the tooltip, on a line of its own, with more text after it.
        EXPECT_TRUE(list_.item(row, 3)->toolTip().startsWith(QStringLiteral("why\n"))) << row;
    }
    list_.setDamaged(file, false);
    EXPECT_EQ(list_.item(0, 3)->text(), QStringLiteral("Alarm"));
    EXPECT_FALSE(list_.item(0, 3)->toolTip().contains(QStringLiteral("why")));
    // Row 0 is the recording and the table's rows follow it, so row 2 belongs to record 1. Its own
    // text must come back, not the plain kind.
    EXPECT_EQ(list_.item(2, 3)->text(), QStringLiteral("10:30:15\nType 4"));

    list_.refreshRow(99);  // no such row: nothing happens
    // A row finds its recording through the user data of its first cell. Emptying that cuts the
    // tie, so the refresh below has nothing to read from and the old length stays.
    list_.item(0, 0)->setData(Qt::UserRole, QVariant());
    EXPECT_EQ(list_.videoAt(0), nullptr);
    file->durationSeconds = 1;
    list_.refreshRow(0);
    EXPECT_EQ(list_.item(0, 2)->text(), QStringLiteral("1:02:05")) << "a row without an entry is left alone";
}

// A big day: thousands of rows arrive in slices from the event loop, in order, while the list
// knows at once which recordings it lists; only the rows on screen get their time cell.
TEST_F(VideoListFixture, ManyRowsArriveInOrderAndOnlyRowsOnScreenGetATimeCell)
{
    constexpr int kRows = 3000;
    QList<QDiskVideo*> day;
    for (int i = 0; i < kRows; ++i) {
        // Starts are 20 seconds apart, so the last one is 2999 * 20 = 59980 seconds, or 16:39:40,
        // and all of them stay within one day.
        const QTime start = QTime(0, 0).addSecs(i * 20);
        // The single quotes keep letters such as the H of H264 from being read as part of the time
        // format. For i = 1 the name is H264_20210315_000020_N0_01.264.
        day << single(qPrintable(start.toString("'H264_20210315_'hhmmss'_N0_01.264'")));
    }
    // The list must be visible, since time cells are made for the rows on screen.
    ASSERT_NO_FATAL_FAILURE(showList());
    // Connected before the fill starts, so the signal cannot slip by unnoticed.
    QSignalSpy filled(&list_, &QVideoListWidget::eventFilled);
    list_.addVideos(day);
    EXPECT_TRUE(list_.isFilling()) << "3,000 rows in one go";
    EXPECT_GT(list_.rowCount(), 0) << "the first rows come at once";
    EXPECT_TRUE(list_.listsVideo(day.last()));
    // listsVideo() already answers for recordings that still wait, whereas rowOfVideo() needs the
    // row to exist.
    EXPECT_EQ(list_.rowOfVideo(day.last()), -1) << "not added yet";
    // Information that arrives before the row is shown by the row.
    day.last()->durationSeconds = 61;
    list_.refreshVideo(day.last());
    // The number returned counts the rows still to come: 3000, although the table is shorter at
    // this moment. The first recording is now listed twice, in row 0 and in row 3000.
    EXPECT_EQ(list_.addVideo(day.first()), kRows) << "a row added while filling comes last";

    // 30 seconds is the longest wait; it ends as soon as the signal arrives.
    ASSERT_TRUE(filled.wait(30000));
    ASSERT_EQ(list_.rowCount(), kRows + 1);
    EXPECT_FALSE(list_.isFilling());
    for (int row : {0, 1, kRows / 2, kRows - 1}) {
        EXPECT_EQ(list_.videoAt(row), day.at(row));
        EXPECT_EQ(list_.item(row, 0)->text(), QString::number(row + 1));
    }
    EXPECT_EQ(list_.videoAt(kRows), day.first());
    EXPECT_EQ(list_.rowOfVideo(day.at(kRows / 2)), kRows / 2);
    // The 61 seconds were set before this row existed, so the row must read the recording when it
    // is made.
    EXPECT_EQ(list_.item(kRows - 1, 2)->text(), QStringLiteral("0:01:01"));

    EXPECT_TRUE(list_.hasTimeItem(0));
    EXPECT_FALSE(list_.hasTimeItem(kRows - 1));
    list_.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list_.hasTimeItem(kRows - 1)) << "scrolled on screen";
    // The jump to the end passes over the middle rows, so they were not on screen and got no cell.
    EXPECT_FALSE(list_.hasTimeItem(kRows / 2));
    // timeItemAt() creates a missing cell, so hasTimeItem() has to be asked first, as in the line
    // above.
    EXPECT_EQ(list_.timeItemAt(kRows / 2)->startLabel()->text(), day.at(kRows / 2)->startText())
        << "made when asked for";
    EXPECT_EQ(list_.rowHeight(kRows - 1), 46);
}

// Scrolled through from top to end a screen at a time, the list keeps time cells only around the
// rows on screen, each showing its own row; the rows scrolled back to get theirs again.
TEST_F(VideoListFixture, AListScrolledThroughKeepsFewTimeCellsEachShowingItsRow)
{
    constexpr int kRows = 4000;
    QList<QDiskVideo*> day;
    for (int i = 0; i < kRows; ++i)
        day << single(qPrintable(QTime(0, 0).addSecs(i * 20).toString("'H264_20210315_'hhmmss'_N0_01.264'")));
    ASSERT_NO_FATAL_FAILURE(showList());
    QSignalSpy filled(&list_, &QVideoListWidget::eventFilled);
    list_.addVideos(day);
    ASSERT_TRUE(filled.wait(30000));
    QScrollBar* bar = list_.verticalScrollBar();
    // Counts with hasTimeItem(), because timeItemAt() would create the very cells that are being
    // counted.
    auto timeCells = [&] {
        int cells = 0;
        for (int row = 0; row < kRows; ++row)
            cells += list_.hasTimeItem(row) ? 1 : 0;
        return cells;
    };
    int most = 0;
    // At least 1 is added in each round, so the loop ends even if the page step were 0.
    for (int step = 0, value = 0; value <= bar->maximum(); ++step, value += std::max(1, bar->pageStep())) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        // A count visits all 4000 rows, so it is taken at every 25th step only.
        if (step % 25 == 0)
            most = std::max(most, timeCells());
    }
    // The steps may end short of the maximum, so the last position is set explicitly.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    most = std::max(most, timeCells());
    EXPECT_LE(most, 300) << "of " << kRows << " rows scrolled through";
    // rowAt() gives -1 when the lower edge of the view lies below the last row; the last row is
    // then the one to check.
    const int lastOnScreen = list_.rowAt(list_.viewport()->height() - 1) < 0
        ? kRows - 1
        : list_.rowAt(list_.viewport()->height() - 1);
    for (int row : {list_.rowAt(0), lastOnScreen}) {
        ASSERT_TRUE(list_.hasTimeItem(row)) << row;
        EXPECT_EQ(list_.timeItemAt(row)->startLabel()->text(), day.at(row)->startText()) << row;
    }
    // Row 0 was on screen in the first step, so a missing cell here means that it was taken away
    // again.
    EXPECT_FALSE(list_.hasTimeItem(0));
    bar->setValue(0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(list_.hasTimeItem(0)) << "back on screen";
    EXPECT_EQ(list_.timeItemAt(0)->startLabel()->text(), day.at(0)->startText());
    // Information arriving for a row shows in its time cell, made or made again.
    day.first()->channels = 4;
    list_.refreshVideo(day.first());
    EXPECT_EQ(list_.timeItemAt(0)->channelLabel()->text(), QStringLiteral("CH:4"));
}

// The index from recordings to rows: runs of rows per recording, rows apart from their run, many
// recordings (the table grows many times), and emptying.
TEST(VideoRowIndex, FindsEveryRowOfEveryRecording)
{
    constexpr int kVideos = 50000;
    // Addresses 16 bytes apart, as the allocator gives them, standing for recordings.
    std::vector<char> storage(size_t(kVideos) * 16);
    // No QDiskVideo lives at these addresses, so the pointers may serve as keys only and must not
    // be read through.
    auto video = [&](int i) { return reinterpret_cast<const QDiskVideo*>(storage.data() + size_t(i) * 16); };
    VideoRowIndex index;
    int row = 0;
    for (int i = 0; i < kVideos; ++i) {
        const int rows = i % 3 + 1;  // one to three rows, as alarm records give
        for (int r = 0; r < rows; ++r)
            index.add(video(i), row++);
    }
    // The loop hands out rows 0 to 99998, so this row is 99999. Recording 7 already has rows 13
    // and 14 and now has a third one far away from them.
    index.add(video(7), row++);  // apart from its run
    // A row without a recording uses up a row number but adds no entry, so the size below stays at
    // kVideos.
    index.add(nullptr, row++);
    EXPECT_EQ(index.size(), kVideos);
    // Works the rows out a second time from the same rule, independently of the index under test.
    int expectedFirst = 0;
    for (int i = 0; i < kVideos; ++i) {
        const int rows = i % 3 + 1;
        QList<int> expected;
        for (int r = 0; r < rows; ++r)
            expected << expectedFirst + r;
        expectedFirst += rows;
        // Two rows were numbered after the loop, this one and the one for null, so row is 100001
        // here and row - 2 is 99999.
        if (i == 7)
            expected << row - 2;
        ASSERT_TRUE(index.contains(video(i))) << i;
        ASSERT_EQ(index.rows(video(i)), expected) << i;
    }
    EXPECT_FALSE(index.contains(nullptr));
    // The address of a local variable is certain not to be in the storage, and an unknown key must
    // give an empty list.
    const char outside = 0;
    EXPECT_TRUE(index.rows(reinterpret_cast<const QDiskVideo*>(&outside)).isEmpty());
    index.clear();
    EXPECT_EQ(index.size(), 0);
    EXPECT_FALSE(index.contains(video(0)));
    // An emptied index can be filled again, and only the new row may come back, not row 0 from
    // before.
    index.add(video(0), 5);
    EXPECT_EQ(index.rows(video(0)), QList<int>{5});
}

TEST_F(VideoListFixture, ClearingStopsAFillUnderWay)
{
    QList<QDiskVideo*> day;
    for (int i = 0; i < 2000; ++i)
        day << single(qPrintable(QTime(0, 0).addSecs(i * 30).toString("'H264_20210315_'hhmmss'_N0_01.264'")));
    list_.addVideos(day);
    // Fatal on purpose: if the fill were already complete, the rest would say nothing about
    // stopping one.
    ASSERT_TRUE(list_.isFilling());
    list_.clearVideos();
    EXPECT_FALSE(list_.isFilling());
    EXPECT_FALSE(list_.listsVideo(day.first()));
    // Gives the event loop 100 ms, so that a slice still queued would have the chance to add its
    // rows and be noticed.
    QTest::qWait(100);
    EXPECT_EQ(list_.rowCount(), 0);

    // A short list is complete when the call returns.
    list_.addVideos(day.mid(0, 5));
    EXPECT_FALSE(list_.isFilling());
    EXPECT_EQ(list_.rowCount(), 5);
    // Rows count from 0 again after clearing, so the fifth recording is in row 4.
    EXPECT_EQ(list_.rowOfVideo(day.at(4)), 4);
}

TEST(FileListTest, RowsCarryProgress)
{
    QFileListWidget list;
    EXPECT_EQ(list.addRow(), 0);
    EXPECT_EQ(list.addRow(), 1);
    EXPECT_EQ(list.item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(list.item(1, 1)->text(), QString());
    EXPECT_EQ(list.rowHeight(0), 28);
    // Fetched once and watched through the later calls, so setProgress() has to update this bar
    // and not replace it.
    QProgressBar* bar = list.progressItemAt(0)->progressBar();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->text(), QStringLiteral("0%"));
    EXPECT_EQ(bar->maximum(), 100);
    list.setProgress(0, 50);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(bar->text(), QStringLiteral("50%"));
    // The neighbouring row must keep its own value.
    EXPECT_EQ(list.progressItemAt(1)->progressBar()->value(), 0);
    // Must pass without effect, just as asking for the missing row below gives null.
    list.setProgress(7, 30);  // no such row
    EXPECT_EQ(list.progressItemAt(7), nullptr);
}

class SliderFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // 100 steps over 200 pixels make one step 2 pixels wide. The size is fixed because every
        // expected value below is worked out as x * 100 / 200.
        slider_.setRange(0, 100);
        slider_.setFixedSize(200, 20);
        slider_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider_));
    }
    // Sends the event straight to the slider, which lets a test choose the buttons held and use an
    // x outside the widget, as a drag that leaves it would.
    void move(int x, Qt::MouseButtons held = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 10), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(&slider_, &event);
    }
    QSliderEx slider_{Qt::Horizontal};
};

TEST_F(SliderFixture, PressJumpsAndReleaseReportsThePlace)
{
    QSignalSpy spy(&slider_, &QSliderEx::eventSliderPos);
    QTest::mousePress(&slider_, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    // 50 * 100 / 200 = 25: the slider jumps to the place pressed and does not move by a page.
    EXPECT_EQ(slider_.value(), 25);
    EXPECT_TRUE(slider_.pressed);
    EXPECT_EQ(spy.count(), 0) << "a press alone reports nothing";
    QTest::mouseRelease(&slider_, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    EXPECT_FALSE(slider_.pressed);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 25);
}

TEST_F(SliderFixture, DragFollowsTheMouseWithinTheRange)
{
    QSignalSpy spy(&slider_, &QSliderEx::eventSliderPos);
    QTest::mousePress(&slider_, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    // 151 * 100 / 200 = 75.5.
    move(151);
    EXPECT_EQ(slider_.value(), 76) << "75.5 rounds up";
    move(500);
    EXPECT_EQ(slider_.value(), 100) << "limited to the maximum";
    // Left of the slider, so the value is limited to the minimum.
    move(-30);
    EXPECT_EQ(slider_.value(), 0);
    EXPECT_EQ(spy.count(), 0) << "a drag reports the place once, on release";
    // Released outside the slider, where the report must carry the limited value 0 and not a
    // negative one.
    QTest::mouseRelease(&slider_, Qt::LeftButton, Qt::NoModifier, QPoint(-30, 10));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_EQ(slider_.position, 0);
}

TEST_F(SliderFixture, HoverWithoutAButtonChangesNothingAndAClickReportsOnce)
{
    // The hovers below would give 5, 45, 90 and 75 if they were taken for drags, so 40 can only
    // mean that nothing moved.
    slider_.setValue(40);
    QSignalSpy spy(&slider_, &QSliderEx::eventSliderPos);
    for (int x : {10, 90, 180})
        move(x, Qt::NoButton);
    QTest::mouseMove(&slider_, QPoint(150, 10));
    EXPECT_EQ(slider_.value(), 40);
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseClick(&slider_, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    ASSERT_EQ(spy.count(), 1);
    // 150 * 100 / 200 = 75.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 75);
    // A release that follows no press on the slider reports nothing.
    QTest::mouseRelease(&slider_, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace

// The widgets need the application object before they are constructed, so main asks for the widget
// toolkit here as well.
int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Widgets});
}
