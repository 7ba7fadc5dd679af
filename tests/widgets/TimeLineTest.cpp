// The time ruler on the virtual display, driven with pointer and wheel events through its window
// and checked through its signal and the pixels it draws: the scale units, the labels, the major
// and minor ticks, zooming around the pointer, panning with the snap back to time zero, placing
// and dragging the marker, a marker out of reach, zoom levels outside the usual range, and the
// day time line's marker that follows a moment.
#include "support/PointerEvents.h"
#include "support/TestMain.h"
#include "widgets/QDayTimeLine.h"
#include "widgets/QTimeLineEx.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 80;
constexpr int kTickRow = kHeight - 4;       // crossed by major and minor ticks of 10 pixels
constexpr int kMajorOnlyRow = kHeight - 8;  // crossed by major ticks once minor ones are 4 long
constexpr int kMiddleRow = kHeight / 2;     // crossed only by the marker's line
const QColor kBackground("#444444");

QImage shot(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool differsFromBackground(QRgb pixel)
{
    return std::abs(qRed(pixel) - kBackground.red()) + std::abs(qGreen(pixel) - kBackground.green()) +
        std::abs(qBlue(pixel) - kBackground.blue()) >
        40;
}

// The middle of each run of drawn columns in a row (an antialiased line covers one or two).
std::vector<double> drawnColumns(const QImage& image, int row, int from = 0, int to = -1)
{
    if (to < 0)
        to = image.width();
    std::vector<double> centres;
    int start = -1;
    for (int x = from; x <= to; ++x) {
        const bool drawn = x < to && differsFromBackground(image.pixel(x, row));
        if (drawn && start < 0)
            start = x;
        if (!drawn && start >= 0) {
            centres.push_back((start + x - 1) / 2.0);
            start = -1;
        }
    }
    return centres;
}

bool hasColumnNear(const std::vector<double>& columns, double x, double tolerance = 1.5)
{
    for (double c : columns) {
        if (std::abs(c - x) <= tolerance)
            return true;
    }
    return false;
}

TEST(TimeLineTime, PartsSumsAndLimits)
{
    const TimeLineTime t(1, 5, 30, 250, 7);
    EXPECT_EQ(t.totalMicroseconds(), 3930250007LL);
    EXPECT_EQ(t.hours(), 1);
    EXPECT_EQ(t.minutes(), 5);
    EXPECT_EQ(t.seconds(), 30);
    EXPECT_EQ(t.milliseconds(), 250);
    const TimeLineTime negative = TimeLineTime::fromMicroseconds(-t.totalMicroseconds());
    EXPECT_TRUE(negative.isNegative());
    EXPECT_EQ(negative.hours(), -1);
    EXPECT_EQ(negative.minutes(), -5);
    EXPECT_EQ(negative.seconds(), -30);
    EXPECT_EQ(negative.milliseconds(), -250);
    EXPECT_EQ(TimeLineTime(25).hours(), 25);
    EXPECT_EQ(t + (-t.totalMicroseconds()), TimeLineTime());
    EXPECT_EQ(t - negative, 2 * t.totalMicroseconds());
    // The ends of the range hold instead of wrapping around.
    const qint64 most = std::numeric_limits<qint64>::max();
    EXPECT_EQ((TimeLineTime::fromMicroseconds(most) + 1).totalMicroseconds(), most);
    EXPECT_EQ(TimeLineTime::fromMicroseconds(std::numeric_limits<qint64>::min()) -
                  TimeLineTime::fromMicroseconds(most),
              std::numeric_limits<qint64>::min());
    EXPECT_EQ(TimeLineTime(most).totalMicroseconds(), most);
}

TEST(TimeLineScale, Labels)
{
    struct Case {
        TimeLineTime time;
        int unit;
        const char* label;
    };
    const TimeLineTime moment(1, 5, 30, 250);
    const Case cases[] = {
        {TimeLineTime(), QTimeLineEx::Hour, "00h"},
        {moment, QTimeLineEx::Minute, "01:05m"},
        {moment, QTimeLineEx::Second, "01:05:30s"},
        {moment, QTimeLineEx::Millisecond, "01:05:30.250ms"},
        {TimeLineTime(25), QTimeLineEx::Hour, "25h"},
        {TimeLineTime(26), QTimeLineEx::Minute, "26:00m"},
        {TimeLineTime(-1), QTimeLineEx::Hour, "-1h"},
        {moment, 4, "unknow"},
        {moment, -1, "unknow"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QTimeLineEx::labelOf(c.time, c.unit), QString(c.label)) << c.label;
}

class TimeLineWidget : public testing::Test {
protected:
    void SetUp() override
    {
        line_ = std::make_unique<QTimeLineEx>();
        line_->resize(kWidth, kHeight);
        line_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(line_.get()));
    }

    // Puts the marker far beyond the right edge, so that only the scale is drawn.
    void hideMarker() { line_->placeMarker(TimeLineTime(1000)); }

    std::unique_ptr<QTimeLineEx> line_;
};

TEST_F(TimeLineWidget, NewWidgetShowsHoursHalvedWithTheMarkerAtTheLeftEdge)
{
    EXPECT_EQ(line_->sizeHint(), QSize(400, 80));
    EXPECT_EQ(line_->minimumSizeHint(), QSize(100, 40));
    EXPECT_EQ(line_->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(line_->scaled(), 1);
    EXPECT_EQ(line_->unit(), QTimeLineEx::Hour);
    const QImage withMarker = shot(*line_);
    EXPECT_TRUE(differsFromBackground(withMarker.pixel(2, 1))) << "the marker's triangle at the left edge";
    EXPECT_TRUE(differsFromBackground(withMarker.pixel(0, kMiddleRow))) << "the marker's line at x 0";

    hideMarker();
    const std::vector<double> ticks = drawnColumns(shot(*line_), kTickRow);
    // 00h, 01h, ... every 110 pixels, each hour halved by one minor tick.
    for (int k = 1; k * 55 < kWidth - 2; ++k)
        EXPECT_TRUE(hasColumnNear(ticks, k * 55.0)) << "tick " << k;
    EXPECT_EQ(QTimeLineEx::labelOf(line_->timeAt(110), line_->unit()), "01h");
}

TEST_F(TimeLineWidget, UnitsAndPixelsPerUnitOverTheZoomLevels)
{
    struct Case {
        int scaled;
        int unit;
        int pixels;
    };
    const Case cases[] = {
        {1, QTimeLineEx::Hour, 110},         {5, QTimeLineEx::Hour, 150},
        {24, QTimeLineEx::Hour, 340},        {25, QTimeLineEx::Minute, 100},
        {49, QTimeLineEx::Minute, 340},      {50, QTimeLineEx::Second, 100},
        {74, QTimeLineEx::Second, 340},      {75, QTimeLineEx::Millisecond, 100},
        {99, QTimeLineEx::Millisecond, 340},
    };
    line_->setLineHeight(4);
    hideMarker();
    for (const Case& c : cases) {
        EXPECT_EQ(QTimeLineEx::unitOf(c.scaled), c.unit) << c.scaled;
        EXPECT_EQ(QTimeLineEx::pixelsPerUnit(c.scaled), c.pixels) << c.scaled;
        line_->setProperty("scaled", c.scaled);
        EXPECT_EQ(line_->unit(), c.unit) << c.scaled;
        // Major ticks at every whole unit from the left edge, the given number of pixels apart.
        const std::vector<double> majors = drawnColumns(shot(*line_), kMajorOnlyRow, 2);
        ASSERT_GE(majors.size(), 2u) << c.scaled;
        EXPECT_NEAR(majors[0], c.pixels, 1.5) << c.scaled;
        EXPECT_NEAR(majors[1] - majors[0], c.pixels, 1.0) << c.scaled;
        EXPECT_EQ(line_->timeAt(c.pixels),
                  TimeLineTime::fromMicroseconds(QTimeLineEx::microsPerUnit(c.unit)));
    }
}

TEST_F(TimeLineWidget, MinorTicksDivideEachUnitByZoomLevel)
{
    struct Case {
        int scaled;
        int divisions;
    };
    const Case cases[] = {{1, 2},  {5, 2},  {6, 4},  {15, 4}, {16, 8},  {25, 2}, {30, 2}, {31, 4},
                          {36, 8}, {50, 2}, {55, 2}, {56, 5}, {61, 10}, {75, 2}, {76, 5}, {81, 10}};
    hideMarker();
    for (const Case& c : cases) {
        line_->setScaled(c.scaled);
        EXPECT_EQ(QTimeLineEx::minorDivisions(line_->unit(), c.scaled), c.divisions);
        const int pixels = QTimeLineEx::pixelsPerUnit(c.scaled);
        const std::vector<double> between = drawnColumns(shot(*line_), kTickRow, 3, pixels - 2);
        EXPECT_EQ(int(between.size()), c.divisions - 1) << "scaled " << c.scaled;
    }
    // Shorter minor ticks leave the major ones 10 pixels long.
    line_->setScaled(1);
    line_->setLineHeight(4);
    const QImage image = shot(*line_);
    EXPECT_EQ(drawnColumns(image, kMajorOnlyRow, 3, 215).size(), 1u) << "only the 01h tick reaches that row";
    EXPECT_EQ(drawnColumns(image, kHeight - 3, 3, 215).size(), 3u)
        << "minor ticks at 55 and 165, major at 110";
}

TEST_F(TimeLineWidget, PressMovesTheMarkerAndEmitsOnlyWhenTheTimeChanges)
{
    QSignalSpy moved(line_.get(), &QTimeLineEx::timeLineChanged);
    pointer::press(line_.get(), QPoint(200, kMiddleRow));
    EXPECT_EQ(line_->cursor().shape(), Qt::ClosedHandCursor);
    pointer::release(line_.get(), QPoint(200, kMiddleRow));
    EXPECT_EQ(line_->cursor().shape(), Qt::OpenHandCursor);
    ASSERT_EQ(moved.count(), 1);
    const TimeLineTime pressed = moved.at(0).at(0).value<TimeLineTime>();
    EXPECT_EQ(pressed, line_->timeAt(200));
    EXPECT_EQ(line_->markerTime(), pressed);
    EXPECT_TRUE(hasColumnNear(drawnColumns(shot(*line_), kMiddleRow), 200));

    QTest::qWait(QApplication::doubleClickInterval() + 50);
    pointer::press(line_.get(), QPoint(200, kMiddleRow));
    pointer::release(line_.get(), QPoint(200, kMiddleRow));
    EXPECT_EQ(moved.count(), 1) << "the same pixel again: the time did not change";

    pointer::press(line_.get(), QPoint(300, kMiddleRow), Qt::RightButton);
    pointer::release(line_.get(), QPoint(300, kMiddleRow), Qt::RightButton);
    EXPECT_EQ(moved.count(), 1) << "only the left button places the marker";
    EXPECT_EQ(line_->markerTime(), pressed);

    line_->placeMarker(line_->timeAt(400));
    EXPECT_EQ(moved.count(), 1) << "a marker placed by the program is no move of the user";
    EXPECT_TRUE(hasColumnNear(drawnColumns(shot(*line_), kMiddleRow), 400));
}

TEST_F(TimeLineWidget, DraggingTheMarkerByItsTriangleMovesOnlyTheMarker)
{
    QSignalSpy moved(line_.get(), &QTimeLineEx::timeLineChanged);
    pointer::press(line_.get(), QPoint(200, kMiddleRow));
    pointer::release(line_.get(), QPoint(200, kMiddleRow));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const int before = moved.count();

    pointer::press(line_.get(), QPoint(200, 2));
    pointer::move(line_.get(), QPoint(201, 2));
    EXPECT_EQ(line_->cursor().shape(), Qt::PointingHandCursor);
    pointer::move(line_.get(), QPoint(260, 2));
    pointer::move(line_.get(), QPoint(320, 30));  // off the triangle, still dragging the marker
    pointer::release(line_.get(), QPoint(320, 30));
    EXPECT_GE(moved.count(), before + 3);
    EXPECT_EQ(moved.last().at(0).value<TimeLineTime>(), line_->timeAt(320));
    EXPECT_EQ(line_->origin(), TimeLineTime()) << "the scale stays";
    EXPECT_TRUE(hasColumnNear(drawnColumns(shot(*line_), kMiddleRow), 320));
}

TEST_F(TimeLineWidget, WheelZoomKeepsTheTimeUnderThePointer)
{
    QSignalSpy moved(line_.get(), &QTimeLineEx::timeLineChanged);
    line_->setScaled(24);
    pointer::press(line_.get(), QPoint(300, kMiddleRow));
    pointer::release(line_.get(), QPoint(300, kMiddleRow));
    const TimeLineTime under = line_->markerTime();
    const int emitted = moved.count();

    pointer::wheel(line_.get(), QPoint(300, kMiddleRow), true);
    EXPECT_EQ(line_->scaled(), 25);
    EXPECT_EQ(line_->unit(), QTimeLineEx::Minute);
    EXPECT_LE(std::abs(line_->timeAt(300) - under), 2) << "microseconds off";
    EXPECT_EQ(QTimeLineEx::labelOf(line_->timeAt(line_->pixelOf(TimeLineTime(0, 1))), line_->unit()),
              "00:01m");
    EXPECT_TRUE(hasColumnNear(drawnColumns(shot(*line_), kMiddleRow), 300))
        << "the marker stays under the pointer";
    EXPECT_EQ(moved.count(), emitted) << "a wheel never moves the marker";

    // The zoom stops at both ends of its range.
    line_->setScaled(99);
    pointer::wheel(line_.get(), QPoint(300, kMiddleRow), true);
    EXPECT_EQ(line_->scaled(), 99);
    line_->setScaled(1);
    pointer::wheel(line_.get(), QPoint(300, kMiddleRow), false);
    EXPECT_EQ(line_->scaled(), 1);
}

TEST_F(TimeLineWidget, ZoomingOutNearTheLeftEdgeNeverLeavesTimeZero)
{
    line_->setScaled(25);  // 100 pixels a minute: 7 minutes under x 700
    pointer::wheel(line_.get(), QPoint(700, kMiddleRow), false);
    EXPECT_EQ(line_->scaled(), 24);
    EXPECT_EQ(line_->origin(), TimeLineTime()) << "7 minutes less 700 pixels of 340 an hour is before zero";
}

TEST_F(TimeLineWidget, PanningBelowZeroShowsNegativeHoursAndSnapsBackOnRelease)
{
    hideMarker();
    pointer::press(line_.get(), QPoint(100, kMiddleRow));
    line_->placeMarker(TimeLineTime(1000));
    pointer::move(line_.get(), QPoint(400, kMiddleRow));
    EXPECT_TRUE(line_->origin().isNegative());
    const std::vector<double> held = drawnColumns(shot(*line_), kTickRow);
    // Time zero moved 300 pixels to the right; the hour before it is labelled -1h.
    EXPECT_TRUE(hasColumnNear(held, 300));
    EXPECT_TRUE(hasColumnNear(held, 190));
    EXPECT_EQ(QTimeLineEx::labelOf(line_->timeAt(190), line_->unit()), "-1h");
    EXPECT_EQ(QTimeLineEx::labelOf(line_->timeAt(80), line_->unit()), "-2h");

    pointer::release(line_.get(), QPoint(400, kMiddleRow));
    EXPECT_EQ(line_->origin(), TimeLineTime());
    const std::vector<double> released = drawnColumns(shot(*line_), kTickRow);
    EXPECT_TRUE(hasColumnNear(released, 110));
    EXPECT_FALSE(hasColumnNear(released, 190, 3));

    // A pan to the left stays where it is let go.
    pointer::press(line_.get(), QPoint(400, kMiddleRow));
    pointer::move(line_.get(), QPoint(180, kMiddleRow));
    pointer::release(line_.get(), QPoint(180, kMiddleRow));
    EXPECT_EQ(line_->origin(), TimeLineTime::fromMicroseconds(qint64(220.0 / 110 * 3600000000.0)));
}

TEST_F(TimeLineWidget, MarkerIsDrawnOnlyWithinTenPixelsOfTheStrip)
{
    struct Case {
        double x;
        int row;
        int column;
        bool drawn;
    };
    const Case cases[] = {
        {50, kMiddleRow, 50, true},         // its line
        {kWidth + 4, 1, kWidth - 1, true},  // half its triangle shows at the right edge
        {-4, 1, 0, true},
        {kWidth + 20, 1, kWidth - 1, false},
        {-20, 1, 0, false},
    };
    for (const Case& c : cases) {
        line_->placeMarker(line_->timeAt(c.x));
        const QImage image = shot(*line_);
        bool drawn = false;
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = std::clamp(c.column + dx, 0, kWidth - 1);
            drawn = drawn || differsFromBackground(image.pixel(x, c.row));
        }
        EXPECT_EQ(drawn, c.drawn) << "marker at " << c.x;
        if (!c.drawn) {
            EXPECT_TRUE(drawnColumns(image, kMiddleRow).empty()) << "marker at " << c.x;
        }
    }
}

TEST_F(TimeLineWidget, ZoomLevelsOutsideTheRangeConvertNothingAndDrawNoEndlessTicks)
{
    hideMarker();
    // Every conversion gives 0 there, so the marker stands at the left edge: ticks are looked for
    // right of it.
    line_->setScaled(-10);  // no pixels per unit at all
    EXPECT_EQ(line_->timeAt(50), TimeLineTime());
    EXPECT_EQ(line_->pixelOf(TimeLineTime(1)), 0.0);
    EXPECT_TRUE(drawnColumns(shot(*line_), kTickRow, 10).empty());
    line_->setScaled(100);  // past the millisecond unit: ticks every 100 pixels, labelled unknow
    EXPECT_EQ(QTimeLineEx::labelOf(line_->timeAt(100), line_->unit()), "unknow");
    EXPECT_EQ(line_->timeAt(100), TimeLineTime());
    const std::vector<double> ticks = drawnColumns(shot(*line_), kMajorOnlyRow, 10);
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_NEAR(ticks[0], 100, 1.5);
    EXPECT_NEAR(ticks[1] - ticks[0], 100, 1);
    pointer::wheel(line_.get(), QPoint(100, kMiddleRow), true);
    EXPECT_EQ(line_->scaled(), 99);
    EXPECT_EQ(line_->unit(), QTimeLineEx::Millisecond);
}

// Counts the repaints a property write causes.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(TimeLineWidget, PropertiesRedrawOnlyWhenTheyChange)
{
    PaintCounter counter;
    line_->installEventFilter(&counter);
    QApplication::processEvents();
    counter.paints = 0;
    line_->setProperty("scaled", 1);
    line_->setProperty("lineHeight", 10);
    line_->setProperty("lineColor", QColor("#ffffff"));
    line_->setProperty("bgColor", QColor("#444444"));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    line_->setProperty("bgColor", QColor("#202020"));
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(QColor(shot(*line_).pixel(kWidth / 2, 10)), QColor("#202020"));
}

TEST(DayTimeLine, SecondsOfTheDay)
{
    EXPECT_EQ(QDayTimeLine::momentOf(8 * 3600 + 35 * 60), TimeLineTime(8, 35));
    EXPECT_EQ(QDayTimeLine::secondOf(TimeLineTime(8, 35, 4, 999)), 8 * 3600 + 35 * 60 + 4);
    EXPECT_EQ(QDayTimeLine::secondOf(TimeLineTime::fromMicroseconds(-1)), -1);
}

TEST(DayTimeLine, MarkerFollowsAMomentThatWalksOutOfViewButNotAPannedAwayOne)
{
    QDayTimeLine day;
    day.resize(kWidth, kHeight);
    day.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&day));
    QSignalSpy moved(&day, &QTimeLineEx::timeLineChanged);
    day.setScaled(30);  // 150 pixels a minute

    day.scrollTo(TimeLineTime(8));
    const TimeLineTime origin = day.origin();
    EXPECT_NEAR(day.pixelOf(TimeLineTime(8)), kWidth / 10.0, 1);
    day.showMoment(TimeLineTime(8, 1), false);
    EXPECT_EQ(day.origin(), origin) << "in view: the scale stays";

    // Walking past the right edge pages the scale on.
    day.showMoment(TimeLineTime(8, 6), false);
    EXPECT_NEAR(day.pixelOf(TimeLineTime(8, 6)), kWidth / 10.0, 1);

    // The user looks elsewhere: the marker moving on out of view leaves the scale there...
    day.scrollTo(TimeLineTime(12));
    const TimeLineTime away = day.origin();
    day.showMoment(TimeLineTime(8, 7), false);
    EXPECT_EQ(day.origin(), away);
    EXPECT_EQ(day.markerTime(), TimeLineTime(8, 7));
    // ...unless revealing is asked for (a recording starts, a seek).
    day.showMoment(TimeLineTime(8, 7), true);
    EXPECT_NEAR(day.pixelOf(TimeLineTime(8, 7)), kWidth / 10.0, 1);
    EXPECT_EQ(moved.count(), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Widgets});
}

namespace {

// A shown day time line of kWidth x its needed height.
std::unique_ptr<QDayTimeLine> shownDayLine(const QVector<DayBand>& bands)
{
    auto day = std::make_unique<QDayTimeLine>();
    day->setBands(bands);
    day->resize(kWidth, day->neededHeight());
    day->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(day.get()));
    return day;
}

// The columns of a row drawn in a colour.
int columnsOf(const QImage& image, int row, const QColor& colour)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += QColor(image.pixel(x, row)) == colour;
    return count;
}

}  // namespace

// A recording of one second is drawn three pixels wide at a scale where it spans a tenth of one,
// in each of its channels' rows; the rows of channels it does not have stay empty.
TEST(DayTimeLine, ShortRecordingsAreThreePixelsWideInTheRowsOfTheirChannels)
{
    auto day = shownDayLine(
        {DayBand{2 * 3600, 2 * 3600 + 1, false, 2, {}}, DayBand{3 * 3600, 3 * 3600 + 2, true, 4, {}}});
    ASSERT_EQ(day->channelRows(), 4);
    day->setScaled(1);  // 110 pixels an hour: a second is 0.03 pixels
    day->placeMarker(TimeLineTime(23));
    const QImage image = shot(*day);
    for (int channel = 0; channel < 4; ++channel) {
        const int row = day->channelRowRect(channel).center().y();
        EXPECT_EQ(columnsOf(image, row, QDayTimeLine::kNormalColor), channel < 2 ? 3 : 0) << channel;
        EXPECT_EQ(columnsOf(image, row, QDayTimeLine::kAlarmColor), 3) << channel;
    }
}

// Alarms get rows of their own, one per type in the order of the types, each alarm a band from its
// second in the colour of its type; the strip grows by their rows.
TEST(DayTimeLine, AlarmTypesHaveRowsOfTheirOwn)
{
    const int start = 10 * 3600;
    auto day = shownDayLine(
        {DayBand{start, start + 600, true, 1, {{start + 60, start + 600, 7}, {start + 300, start + 600, 2}}},
         DayBand{start + 900, start + 960, false, 1, {}}});
    EXPECT_EQ(day->alarmTypes(), (QVector<int>{2, 7}));
    auto plain = shownDayLine({DayBand{start, start + 600, false, 1, {}}});
    EXPECT_GT(day->neededHeight(), plain->neededHeight());
    day->setScaled(24);  // 340 pixels an hour
    day->scrollTo(QDayTimeLine::momentOf(start));
    day->placeMarker(TimeLineTime(23));
    const QImage image = shot(*day);
    for (const DayAlarm& alarm : day->bands().first().alarms) {
        SCOPED_TRACE(alarm.type);
        const int row = day->alarmRowRect(day->alarmTypes().indexOf(alarm.type)).center().y();
        const double x = day->pixelOf(QDayTimeLine::momentOf(alarm.startSecond));
        EXPECT_EQ(QColor(image.pixel(int(x) + 1, row)), QDayTimeLine::alarmTypeColor(alarm.type));
        EXPECT_EQ(QColor(image.pixel(int(x) - 2, row)), QDayTimeLine::kTrackColor);
    }
    EXPECT_NE(QDayTimeLine::alarmTypeColor(2), QDayTimeLine::alarmTypeColor(7));
}

// Fitting shows the recordings from the first start to the last end across the strip, on a scale
// between the zoom levels whose labels never run into each other; the wheel leaves it for the
// nearest level in or out, and a step out from the first level shows the whole day.
TEST(DayTimeLine, FittedDayFillsTheStripAndTheWheelLeavesItForTheNearestLevel)
{
    const struct {
        int first;
        int last;
        int unit;
    } spans[] = {{6 * 3600, 20 * 3600, QTimeLineEx::Hour},
                 {8 * 3600, 8 * 3600 + 1800, QTimeLineEx::Minute},
                 {8 * 3600, 8 * 3600 + 12, QTimeLineEx::Second}};
    for (const auto& span : spans) {
        SCOPED_TRACE(span.last - span.first);
        auto day = shownDayLine({DayBand{span.first, span.first + 10, false, 1, {}},
                                 DayBand{span.last - 10, span.last, false, 1, {}}});
        day->fitDay();
        EXPECT_TRUE(day->isFitScale());
        EXPECT_EQ(day->scaleUnit(), span.unit);
        const double left = day->pixelOf(QDayTimeLine::momentOf(span.first));
        const double right = day->pixelOf(QDayTimeLine::momentOf(span.last));
        EXPECT_GE(left, 0);
        EXPECT_LE(right, kWidth);
        EXPECT_GT(right - left, kWidth * 0.85);
        // Labelled ticks step through round counts of the unit, each label its own tick's time,
        // with room between them for the widest label.
        const QFontMetrics metrics(day->font());
        QVector<QTimeLineEx::Tick> labelled;
        for (const QTimeLineEx::Tick& tick : day->majorTicks()) {
            EXPECT_EQ(tick.time.totalMicroseconds() % QTimeLineEx::microsPerUnit(span.unit), 0)
                << QTimeLineEx::labelOf(tick.time, span.unit).toStdString();
            if (tick.labelled && tick.x >= 0 && tick.x <= kWidth)
                labelled.append(tick);
        }
        ASSERT_GE(labelled.size(), 3);
        for (int i = 1; i < labelled.size(); ++i) {
            const QString label = QTimeLineEx::labelOf(labelled[i].time, span.unit);
            EXPECT_GT(labelled[i].time.totalMicroseconds(), labelled[i - 1].time.totalMicroseconds());
            EXPECT_GE(labelled[i].x - labelled[i - 1].x, metrics.boundingRect(label).width())
                << label.toStdString();
            EXPECT_NEAR(day->pixelOf(labelled[i].time), labelled[i].x, 0.01);
        }

        const double density = day->unitPixels() / double(QTimeLineEx::microsPerUnit(day->scaleUnit()));
        QWheelEvent in(QPointF(kWidth / 2, 5), day->mapToGlobal(QPoint(kWidth / 2, 5)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(day.get(), &in);
        EXPECT_FALSE(day->isFitScale());
        const double finer = QTimeLineEx::pixelsPerUnit(day->scaled()) /
            double(QTimeLineEx::microsPerUnit(QTimeLineEx::unitOf(day->scaled())));
        EXPECT_GT(finer, density);
        if (day->scaled() > QTimeLineEx::kMinScaled) {
            const int below = day->scaled() - 1;
            EXPECT_LE(QTimeLineEx::pixelsPerUnit(below) /
                          double(QTimeLineEx::microsPerUnit(QTimeLineEx::unitOf(below))),
                      density)
                << "not the nearest level in";
        }
    }
    // The first level shows under five hours of the strip; a step out shows the whole day.
    auto day = shownDayLine({DayBand{8 * 3600, 9 * 3600, false, 1, {}}});
    day->setScaled(1);
    QWheelEvent out(QPointF(10, 5), day->mapToGlobal(QPoint(10, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(day.get(), &out);
    EXPECT_TRUE(day->isFitScale());
    EXPECT_NEAR(day->pixelOf(TimeLineTime(24)) - day->pixelOf(TimeLineTime(0)), kWidth, 1);
}

// Panning past the end of the day comes back on release so that midnight stands at the right edge.
TEST(DayTimeLine, PanningStaysOnTheDay)
{
    auto day = shownDayLine({DayBand{8 * 3600, 9 * 3600, false, 1, {}}});
    day->setScaled(1);
    const int row = day->height() / 2;
    // Dragged far to the left, again and again: well past midnight while the button is held.
    for (int drag = 0; drag < 4; ++drag) {
        pointer::press(day.get(), QPoint(kWidth - 10, row));
        day->placeMarker(TimeLineTime(1000));  // out of the pointer's way
        pointer::move(day.get(), QPoint(0, row));
        if (drag == 3) {
            EXPECT_GT(day->origin().totalMicroseconds(), TimeLineTime(20).totalMicroseconds())
                << "the pan moved";
        }
        pointer::release(day.get(), QPoint(0, row));
    }
    EXPECT_NEAR(day->pixelOf(TimeLineTime(24)), kWidth, 1);
}
