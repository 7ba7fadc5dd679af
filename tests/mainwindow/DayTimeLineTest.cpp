// The day time line of the main window on the sample card: the bands of a day's recordings
// (normal, alarm, gaps) as drawn, caught up with when it is shown after being hidden, the marker following playback, a press inside a recording playing
// it from the pressed second (read back from the picture shown), a drag of the marker seeking, and
// a press between recordings playing the next one; and the speed graph under it: the day's fixes
// with breaks and alarm marks, following the ruler's zoom and scroll, and a press on it playing.
#include "MainWindowFixture.h"

#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QSliderEx.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "support/PointerEvents.h"
#include "support/ShownFrames.h"
#include "tools/samplegen/DriveRoute.h"
#include "tools/samplegen/TestPattern.h"
#include "widgets/QDayTimeLine.h"
#include "widgets/QSpeedGraph.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <set>

namespace mwtest {
namespace {

constexpr int kLineRow = 8;     // crossed only by the marker's line (the rows begin lower)
constexpr int kFineScale = 49;  // 340 pixels a minute: a second is more than 5 pixels
constexpr int kDayScale = 24;   // 340 pixels an hour: a morning of recordings in view

int secondOfDay(const QDateTime& moment)
{
    return QTime(0, 0).secsTo(moment.time());
}

// Whole seconds a recording can have played since the clock started, and one for the second
// being shown when it started.
int playedSince(const QElapsedTimer& clock)
{
    return int(clock.elapsed() / 1000) + 1;
}

QColor colourAt(const QImage& image, double x, int y)
{
    return QColor(image.pixel(int(x), y));
}

class DayTimeLineTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        appSettings().TimeLine = startShown_;  // as a remembered choice
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        importThroughDialog(sampleCard().path());
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        appSettings().TimeLine = false;
    }

    void showCardDay(const QDate& date)
    {
        for (QDayVideo* d : frame_->days()) {
            if (d->date == date)
                frame_->showDay(d);
        }
        plans_ = sampleCard().plansOf(date);
        waitForInformation(date);
    }

    QDayTimeLine* line() const { return frame_->form().widTimeLine; }
    QSpeedGraph* graph() const { return frame_->form().widSpeedGraph; }
    QImage graphShot() const { return graph()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    // Whether the curve is drawn within a pixel of where the speed at that second goes.
    bool curveAt(const QImage& image, double secondOfDay, double kmh) const
    {
        const int x = int(std::floor(graph()->xOf(secondOfDay)));
        const int y = int(std::floor(graph()->yOf(kmh)));
        for (int dy = -1; dy <= 1; ++dy) {
            if (x >= 0 && x < image.width() && y + dy >= 0 && y + dy < image.height() &&
                QColor(image.pixel(x, y + dy)) == QSpeedGraph::kCurveColor)
                return true;
        }
        return false;
    }
    QVideoPanel* panel() const { return frame_->form().widVideoPanel; }
    QImage shot() const { return line()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    // The column of the marker's line, or -1.
    int markerColumn() const
    {
        const QImage image = shot();
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, kLineRow)) > 150)
                return x;
        }
        return -1;
    }

    // Presses the ruler at a moment of the day, bringing it into view first.
    TimeLineTime pressAt(int secondOfDay, double fraction)
    {
        const TimeLineTime moment = QDayTimeLine::momentOf(secondOfDay) + qint64(fraction * 1e6);
        line()->scrollTo(QDayTimeLine::momentOf(secondOfDay - 5));
        const int x = int(std::lround(line()->pixelOf(moment)));
        pointer::press(line(), QPoint(x, kLineRow));
        pointer::release(line(), QPoint(x, kLineRow));
        return line()->timeAt(x);
    }

    bool plays(const samplegen::RecordingPlan& plan) const
    {
        const QDiskVideo* video = panel()->isRecordingOpen() ? panel()->playingRecording() : nullptr;
        return video && panel()->playState.load() == QVideoPanel::Playing &&
            video->start.time() == plan.start.time();
    }

    // The second stamped into the picture the selected channel shows once it has drawn two more
    // (the first may have been decoded before the seek), or -1.
    int shownSecondAfterSeek() const
    {
        QVideoWidget* current = panel()->currentWidget.load();
        if (!current)
            return -1;
        const uint64_t drawn = current->picturesShown();
        if (!waitFor([&] { return current->picturesShown() >= drawn + 2; }, 10000))
            return -1;
        return shownSecond();
    }

    // The second stamped into the picture the selected channel shows, or -1.
    int shownSecond() const { return testrec::selectedChannelSecond(*panel()); }

    std::vector<const samplegen::RecordingPlan*> plans_;
    bool startShown_ = true;
};

class HiddenDayTimeLineTest : public DayTimeLineTest {
protected:
    HiddenDayTimeLineTest() { startShown_ = false; }
};

// The day's recordings as bands: one row per channel (a recording of four channels fills the
// first four rows of a day of eight), alarm recordings in the alarm colour, each alarm in the row
// of its type, and the track where nothing was recorded. The day opens fitted, every recording in
// view, and the strip is as high as its rows need.
TEST_F(DayTimeLineTest, BandsShowTheDaysRecordingsByChannelAlarmTypesAndGaps)
{
    ASSERT_TRUE(frame_->form().widTimeLineBK->isVisible());
    // The middle day holds an alarm recording between normal ones.
    showCardDay(sampleCard().days().at(1));
    const QVector<DayBand>& bands = line()->bands();
    ASSERT_EQ(bands.size(), int(plans_.size()));
    bool alarmSeen = false;
    int channels = 0;
    std::set<int> types;
    for (int i = 0; i < bands.size(); ++i) {
        const samplegen::RecordingPlan& plan = *plans_[i];
        EXPECT_EQ(bands[i].startSecond, secondOfDay(plan.start)) << i;
        EXPECT_EQ(bands[i].endSecond, secondOfDay(plan.start) + expectedLength(plan)) << i;
        EXPECT_EQ(bands[i].alarm, expectedAlarmRows(plan) > 0) << i;
        EXPECT_EQ(bands[i].channels, plan.channels()) << i;
        if (bands[i].alarm && !plan.alarms.empty()) {
            // A file's alarm records, each from its second.
            ASSERT_EQ(bands[i].alarms.size(), int(plan.alarms.size())) << i;
            for (size_t a = 0; a < plan.alarms.size(); ++a) {
                EXPECT_EQ(bands[i].alarms[int(a)].type, int(plan.alarms[a].value1)) << i;
                EXPECT_EQ(bands[i].alarms[int(a)].startSecond, int(plan.alarms[a].value2)) << i;
                types.insert(int(plan.alarms[a].value1));
            }
        } else if (bands[i].alarm) {
            // A file set whose name marks it an alarm, over its whole length, typed by its code.
            ASSERT_EQ(bands[i].alarms.size(), 1) << i;
            EXPECT_EQ(bands[i].alarms[0],
                      (DayAlarm{bands[i].startSecond, bands[i].endSecond, plan.alarmField.left(2).toInt()}))
                << i;
            types.insert(plan.alarmField.left(2).toInt());
        }
        alarmSeen = alarmSeen || bands[i].alarm;
        channels = std::max(channels, plan.channels());
    }
    ASSERT_TRUE(alarmSeen) << "the day should hold an alarm recording";
    EXPECT_EQ(line()->channelRows(), channels);
    EXPECT_EQ(line()->alarmTypes(), QVector<int>(types.begin(), types.end()));
    EXPECT_EQ(line()->height(), line()->neededHeight());
    // The strip keeps within the design's 200 pixels; the speed graph under it adds its own height.
    EXPECT_LE(frame_->form().widTimeLineBK->height() - frame_->form().widSpeedGraph->height(), 200);
    EXPECT_EQ(frame_->form().widSpeedGraph->height(), QSpeedGraph::kHeight);

    // Fitted on opening: the first start and the last end are both in view.
    EXPECT_GE(line()->pixelOf(QDayTimeLine::momentOf(bands.first().startSecond)), 0);
    EXPECT_LE(line()->pixelOf(QDayTimeLine::momentOf(bands.last().endSecond)), line()->width());

    line()->setProperty("scaled", kDayScale);
    line()->scrollTo(QDayTimeLine::momentOf(bands.first().startSecond));
    line()->placeMarker(TimeLineTime(23));  // out of view, so that only bands are drawn there
    const QImage image = shot();
    for (int i = 0; i < bands.size(); ++i) {
        SCOPED_TRACE(i);
        const double left = line()->pixelOf(QDayTimeLine::momentOf(bands[i].startSecond));
        ASSERT_LT(left + 2, image.width());
        for (int channel = 0; channel < line()->channelRows(); ++channel) {
            const int row = line()->channelRowRect(channel).center().y();
            const QColor expected = channel >= bands[i].channels ? QDayTimeLine::kTrackColor
                : bands[i].alarm                                 ? QDayTimeLine::kAlarmColor
                                                                 : QDayTimeLine::kNormalColor;
            EXPECT_EQ(colourAt(image, left + 1, row), expected) << "channel " << channel;
            if (i + 1 < bands.size()) {
                const double gap = line()->pixelOf(
                    QDayTimeLine::momentOf((bands[i].endSecond + bands[i + 1].startSecond) / 2));
                EXPECT_EQ(colourAt(image, gap, row), QDayTimeLine::kTrackColor) << "gap, channel " << channel;
            }
        }
        for (const DayAlarm& alarm : bands[i].alarms) {
            const int row = line()->alarmRowRect(line()->alarmTypes().indexOf(alarm.type)).center().y();
            const double x = line()->pixelOf(QDayTimeLine::momentOf(alarm.startSecond));
            EXPECT_EQ(colourAt(image, x + 1, row), QDayTimeLine::alarmTypeColor(alarm.type)) << alarm.type;
            EXPECT_EQ(colourAt(image, x - 2, row), QDayTimeLine::kTrackColor) << alarm.type;
        }
    }
}

// A double click shows the whole day's recordings again after the user zoomed and panned away.
TEST_F(DayTimeLineTest, DoubleClickFitsTheDay)
{
    showCardDay(sampleCard().days().back());
    const QVector<DayBand>& bands = line()->bands();
    const double firstAtOpen = line()->pixelOf(QDayTimeLine::momentOf(bands.first().startSecond));
    const double lastAtOpen = line()->pixelOf(QDayTimeLine::momentOf(bands.last().endSecond));
    EXPECT_GE(firstAtOpen, 0);
    EXPECT_LE(lastAtOpen, line()->width());
    EXPECT_GT(lastAtOpen - firstAtOpen, line()->width() * 0.85) << "the day's recordings fill the strip";
    line()->setProperty("scaled", kFineScale);
    line()->scrollTo(TimeLineTime(20));
    EXPECT_LT(line()->pixelOf(QDayTimeLine::momentOf(bands.last().endSecond)), 0);
    QTest::mouseDClick(line(), Qt::LeftButton, Qt::NoModifier, QPoint(line()->width() / 2, kLineRow));
    EXPECT_NEAR(line()->pixelOf(QDayTimeLine::momentOf(bands.first().startSecond)), firstAtOpen, 1);
    EXPECT_NEAR(line()->pixelOf(QDayTimeLine::momentOf(bands.last().endSecond)), lastAtOpen, 1);
}

// The marker's line stops above the hour labels: standing on a label, it leaves the label's
// pixels as they are without it.
TEST_F(DayTimeLineTest, MarkerNeverCoversALabel)
{
    showCardDay(sampleCard().days().back());
    line()->setProperty("scaled", kDayScale);
    line()->scrollTo(QDayTimeLine::momentOf(8 * 3600));
    const TimeLineTime labelled(9);
    const int x = int(std::lround(line()->pixelOf(labelled)));
    ASSERT_GT(x, 0);
    ASSERT_LT(x, line()->width());
    line()->placeMarker(TimeLineTime(23));
    const QImage without = shot();
    line()->placeMarker(labelled);
    const QImage with = shot();
    EXPECT_NE(with.pixel(x, kLineRow), without.pixel(x, kLineRow)) << "the marker is drawn";
    const int labelTop = line()->bandRect().bottom() + 1;
    const int labelBottom = line()->height() - 12;  // above the bottom triangle
    int differing = 0;
    for (int y = labelTop; y < labelBottom; ++y) {
        for (int dx = -3; dx <= 3; ++dx)
            differing += with.pixel(x + dx, y) != without.pixel(x + dx, y);
    }
    EXPECT_EQ(differing, 0) << "the marker covers the label";
}

// Hidden (as it starts by default) while a day is shown and its information read, the time line
// draws nothing of it; shown then, it has the day's bands with their lengths and its marker on the
// day's first recording.
TEST_F(HiddenDayTimeLineTest, ShownLaterItCatchesUpWithTheDayShown)
{
    ASSERT_FALSE(frame_->form().widTimeLineBK->isVisible());
    showCardDay(sampleCard().days().at(1));
    appSettings().TimeLine = true;
    frame_->applyStartupSettings();
    ASSERT_TRUE(frame_->form().widTimeLineBK->isVisible());
    const QVector<DayBand>& bands = line()->bands();
    ASSERT_EQ(bands.size(), int(plans_.size()));
    for (int i = 0; i < bands.size(); ++i) {
        const samplegen::RecordingPlan& plan = *plans_[i];
        EXPECT_EQ(bands[i].startSecond, secondOfDay(plan.start)) << i;
        EXPECT_EQ(bands[i].endSecond, secondOfDay(plan.start) + expectedLength(plan)) << i;
        EXPECT_EQ(bands[i].alarm, expectedAlarmRows(plan) > 0) << i;
    }
    EXPECT_EQ(line()->markerTime(), QDayTimeLine::momentOf(bands.first().startSecond));
}

TEST_F(DayTimeLineTest, MarkerFollowsPlayback)
{
    showCardDay(sampleCard().days().back());
    int longest = 0;
    for (int row = 0; row < int(plans_.size()); ++row) {
        if (!plans_[row]->damaged && plans_[row]->seconds > plans_[longest]->seconds)
            longest = row;
    }
    const int start = secondOfDay(plans_[longest]->start);
    line()->setProperty("scaled", kFineScale);
    allFiles()->setCurrentCell(longest, 2);
    frame_->onDblClick_AllFiles(longest, 2);
    ASSERT_TRUE(plays(*plans_[longest]));
    EXPECT_EQ(line()->markerTime(), QDayTimeLine::momentOf(start + frame_->form().sldMain->value()));

    ASSERT_TRUE(waitFor([&] { return frame_->form().sldMain->value() >= 2; }));
    const int firstColumn = markerColumn();
    const int firstSecond = frame_->form().sldMain->value();
    ASSERT_TRUE(waitFor([&] { return frame_->form().sldMain->value() >= firstSecond + 3; }));
    const int seconds = frame_->form().sldMain->value() - firstSecond;
    EXPECT_EQ(line()->markerTime(), QDayTimeLine::momentOf(start + frame_->form().sldMain->value()));
    const double perSecond = QTimeLineEx::pixelsPerUnit(kFineScale) / 60.0;
    ASSERT_GE(firstColumn, 0);
    EXPECT_NEAR(markerColumn() - firstColumn, seconds * perSecond, 2) << "the drawn marker moves on";
}

TEST_F(DayTimeLineTest, PressInsideTheSecondRecordingPlaysItFromThePressedSecondAndDraggingSeeks)
{
    showCardDay(sampleCard().days().back());
    const samplegen::RecordingPlan& second = *plans_.at(1);
    const int start = secondOfDay(second.start);
    line()->setProperty("scaled", kFineScale);
    QElapsedTimer sincePress;
    sincePress.start();
    const qint64 pressed = QDayTimeLine::secondOf(pressAt(start + 5, 0.5));
    ASSERT_EQ(pressed, start + 5);
    ASSERT_TRUE(waitFor([&] { return plays(second); })) << "the second recording does not play";
    EXPECT_EQ(allFiles()->currentVideoRow(), 1);
    EXPECT_EQ(frame_->form().valBeginTime->text(), startTextOf(second));
    EXPECT_GE(frame_->form().sldMain->value(), 5);
    // The picture shown is stamped with the pressed second, or one played since the press.
    int shown = shownSecondAfterSeek();
    EXPECT_GE(shown, 5);
    EXPECT_LE(shown, 5 + playedSince(sincePress));
    EXPECT_GE(line()->markerTime().totalMicroseconds(),
              QDayTimeLine::momentOf(start + 5).totalMicroseconds());

    // Dragging the marker by its top triangle to a later second of the recording seeks there.
    const int x = int(std::lround(line()->pixelOf(line()->markerTime())));
    const int target = int(std::lround(line()->pixelOf(QDayTimeLine::momentOf(start + 9) + 500000)));
    sincePress.restart();
    pointer::press(line(), QPoint(x, 2));
    pointer::move(line(), QPoint(x + 1, 2));
    pointer::move(line(), QPoint(target, 2));
    pointer::release(line(), QPoint(target, 2));
    ASSERT_TRUE(waitFor([&] { return frame_->form().sldMain->value() >= 9; }));
    EXPECT_TRUE(plays(second));
    shown = shownSecondAfterSeek();
    EXPECT_GE(shown, 9);
    EXPECT_LE(shown, 9 + playedSince(sincePress));
}

TEST_F(DayTimeLineTest, PressBetweenRecordingsPlaysTheNextOne)
{
    showCardDay(sampleCard().days().back());
    const samplegen::RecordingPlan& before = *plans_.at(1);
    const samplegen::RecordingPlan& next = *plans_.at(2);
    const int gapStart = secondOfDay(before.start) + expectedLength(before);
    const int gapEnd = secondOfDay(next.start);
    ASSERT_GT(gapEnd - gapStart, 60) << "the card should leave a gap between these recordings";
    line()->setProperty("scaled", kFineScale);
    pressAt((gapStart + gapEnd) / 2, 0);
    ASSERT_TRUE(waitFor([&] { return plays(next); })) << "the next recording does not play";
    EXPECT_EQ(allFiles()->currentVideoRow(), 2);
    EXPECT_LE(frame_->form().sldMain->value(), 1) << "from its start";
    EXPECT_GE(line()->markerTime().totalMicroseconds(), QDayTimeLine::momentOf(gapEnd).totalMicroseconds())
        << "the marker leaves the gap";
}

// The graph holds every fix of the day's recordings at its second of the day with the speed the
// sample vehicle drove at, broken between recordings, and marks each alarm of the day.
TEST_F(DayTimeLineTest, SpeedGraphShowsTheDaysFixesBrokenBetweenRecordingsWithAlarmMarks)
{
    showCardDay(sampleCard().days().at(1));
    ASSERT_TRUE(waitFor([&] { return graph()->state() == QSpeedGraph::State::Read; }, 30000));
    const QVector<QPointF>& speeds = graph()->speeds();
    const samplegen::DriveRoute drive;
    std::set<int> alarms;
    int checked = 0;
    for (const samplegen::RecordingPlan* plan : plans_) {
        SCOPED_TRACE(plan->start.toString().toStdString());
        const int start = secondOfDay(plan->start);
        for (const recwriter::AlarmRecord& alarm : plan->alarms)
            alarms.insert(int(alarm.value2));
        if (plan->alarms.empty() && expectedAlarmRows(*plan) > 0)
            alarms.insert(start);
        ASSERT_FALSE(plan->damaged);
        auto first = std::find_if(speeds.begin(), speeds.end(),
                                  [&](const QPointF& p) { return p.x() == start && !std::isnan(p.y()); });
        ASSERT_NE(first, speeds.end());
        ASSERT_TRUE(first == speeds.begin() || std::isnan((first - 1)->y()))
            << "a break before each recording";
        for (int s = 0; s < plan->seconds; ++s, ++first) {
            ASSERT_NE(first, speeds.end());
            ASSERT_EQ(first->x(), start + s);
            EXPECT_NEAR(first->y(), drive.fixAt(plan->start.addSecs(s)).speedKmh, 0.1) << s;
            ++checked;
        }
    }
    // Nothing else: one break between two recordings (the day holds no damaged recording).
    EXPECT_EQ(speeds.size(), checked + int(plans_.size()) - 1);
    EXPECT_EQ(graph()->alarmSeconds(), QVector<int>(alarms.begin(), alarms.end()));
    ASSERT_FALSE(alarms.empty()) << "the day should hold an alarm";

    line()->setProperty("scaled", kFineScale);
    line()->scrollTo(QDayTimeLine::momentOf(*alarms.begin()));
    const QImage image = graphShot();
    const int x = int(std::floor(graph()->xOf(*alarms.begin())));
    EXPECT_EQ(QColor(image.pixel(x, 1)), QDayTimeLine::kAlarmColor) << "the alarm's mark";
    EXPECT_EQ(QColor(image.pixel(x, graph()->height() / 2)), QDayTimeLine::kAlarmColor);
}

// The graph is drawn to the ruler's scale: a speed stands under its moment on the ruler when the
// ruler is scrolled, zoomed with the wheel (on the graph itself too) and fitted to the day, where
// the curve is thinned to a stroke per pixel column.
TEST_F(DayTimeLineTest, SpeedGraphFollowsTheTimeLinesZoomAndScroll)
{
    showCardDay(sampleCard().days().back());
    ASSERT_TRUE(waitFor([&] { return graph()->state() == QSpeedGraph::State::Read; }, 30000));
    const samplegen::RecordingPlan& plan = *plans_.front();
    const int second = secondOfDay(plan.start) + 10;
    const double kmh = samplegen::DriveRoute().fixAt(plan.start.addSecs(10)).speedKmh;
    EXPECT_EQ(graph()->x(), line()->x());
    EXPECT_EQ(graph()->width(), line()->width());

    line()->setProperty("scaled", kFineScale);
    for (int lead : {5, 9}) {
        SCOPED_TRACE(lead);
        line()->scrollTo(QDayTimeLine::momentOf(second - lead));
        EXPECT_NEAR(graph()->xOf(second), line()->pixelOf(QDayTimeLine::momentOf(second)), 0.01);
        EXPECT_TRUE(curveAt(graphShot(), second, kmh));
    }
    const double before = line()->pixelOf(QDayTimeLine::momentOf(second));
    QWheelEvent wheel(QPointF(10, 20), graph()->mapToGlobal(QPoint(10, 20)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(graph(), &wheel);
    EXPECT_EQ(line()->property("scaled").toInt(), kFineScale - 1) << "the wheel on the graph zooms the ruler";
    const double after = line()->pixelOf(QDayTimeLine::momentOf(second));
    EXPECT_NE(std::lround(after), std::lround(before));
    EXPECT_NEAR(graph()->xOf(second), after, 0.01);
    EXPECT_TRUE(curveAt(graphShot(), second, kmh));

    line()->fitDay();
    const QVector<QSpeedGraph::Column> columns = graph()->visibleColumns();
    ASSERT_FALSE(columns.isEmpty());
    EXPECT_LE(columns.size(), graph()->width() + 2) << "one stroke per pixel column";
    EXPECT_NEAR(graph()->xOf(second), line()->pixelOf(QDayTimeLine::momentOf(second)), 0.01);
    EXPECT_TRUE(curveAt(graphShot(), second, kmh) ||
                std::any_of(columns.begin(), columns.end(), [&](const auto& c) {
                    return c.x == int(std::floor(graph()->xOf(second))) && c.low <= kmh && kmh <= c.high;
                }));
}

// A press on the graph inside the second recording plays it from the pressed second, read back
// from the picture shown, and moves the ruler's marker there.
TEST_F(DayTimeLineTest, PressOnTheSpeedGraphPlaysFromThatMoment)
{
    showCardDay(sampleCard().days().back());
    const samplegen::RecordingPlan& second = *plans_.at(1);
    const int start = secondOfDay(second.start);
    line()->setProperty("scaled", kFineScale);
    line()->scrollTo(QDayTimeLine::momentOf(start));
    const int x = int(std::lround(graph()->xOf(start + 6.5)));
    QElapsedTimer sincePress;
    sincePress.start();
    pointer::press(graph(), QPoint(x, graph()->height() / 2));
    pointer::release(graph(), QPoint(x, graph()->height() / 2));
    EXPECT_EQ(QDayTimeLine::secondOf(line()->markerTime()), start + 6);
    ASSERT_TRUE(waitFor([&] { return plays(second); })) << "the second recording does not play";
    EXPECT_EQ(allFiles()->currentVideoRow(), 1);
    const int shown = shownSecondAfterSeek();
    EXPECT_GE(shown, 6);
    EXPECT_LE(shown, 6 + playedSince(sincePress));
}

}  // namespace
}  // namespace mwtest
