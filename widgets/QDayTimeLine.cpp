// The day time line: its rows (channels, then alarm types), the band layer, cached like the
// ruler's own layers, the row labels over the marker, fitting the day, and the marker that follows
// playback.
#include "widgets/QDayTimeLine.h"

#include "base/QUiLanguage.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr int kSecondsPerDay = 24 * 3600;
constexpr int kTopClearance = 10;   // below the marker's top triangle
constexpr int kLabelBaseline = 16;  // the ruler's labels stand this far above the bottom edge
constexpr int kLabelClearance = 6;
constexpr int kRowHeight = 12;  // the height a row asks for
constexpr int kMinRowHeight = 6;
constexpr int kMaxRowHeight = 16;
constexpr int kRowGap = 2;
constexpr double kRevealFraction = 0.1;
constexpr double kFitMargin = 0.02;  // of the width, left free on either side of a fitted day
constexpr int kMinFitSeconds = 10;   // a fitted day is never finer than ten seconds across
constexpr int kRowLabelPadding = 3;
const QColor kRowLabelBackground(0x2c, 0x2c, 0x2c, 200);
const QColor kRowLabelColor(0xd0, 0xd0, 0xd0);

const QColor kAlarmTypeColors[] = {QColor(0xe0, 0x48, 0x3e), QColor(0xf3, 0x9c, 0x12),
                                   QColor(0xd3, 0x5f, 0xb7), QColor(0xf1, 0xc4, 0x0f),
                                   QColor(0x9b, 0x59, 0xb6), QColor(0xe6, 0x7e, 0x22)};

}  // namespace

const QColor QDayTimeLine::kNormalColor(QStringLiteral("#00bb9e"));
const QColor QDayTimeLine::kAlarmColor(QStringLiteral("#e0483e"));
const QColor QDayTimeLine::kTrackColor(QStringLiteral("#2c2c2c"));

QDayTimeLine::QDayTimeLine(QWidget* parent) : QTimeLineEx(parent)
{ }

TimeLineTime QDayTimeLine::momentOf(int secondOfDay)
{
    return TimeLineTime(0, 0, secondOfDay);
}

qint64 QDayTimeLine::secondOf(const TimeLineTime& moment)
{
    const qint64 micros = moment.totalMicroseconds();
    const qint64 second = micros / kMicrosPerSecond;
    return micros % kMicrosPerSecond < 0 ? second - 1 : second;
}

QColor QDayTimeLine::alarmTypeColor(int type)
{
    const int count = int(sizeof(kAlarmTypeColors) / sizeof(kAlarmTypeColors[0]));
    return kAlarmTypeColors[((type % count) + count) % count];
}

// The rows follow the bands: as many channel rows as the recording with the most channels has
// (at least one, at most eight), and one row for each alarm type, in the order of the types.
void QDayTimeLine::setBands(const QVector<DayBand>& bands)
{
    if (bands == bands_)
        return;
    bands_ = bands;
    ++bandsVersion_;
    int channels = 1;
    QVector<int> types;
    for (const DayBand& band : qAsConst(bands_)) {
        channels = std::max(channels, std::min(band.channels, kMaxChannelRows));
        for (const DayAlarm& alarm : band.alarms) {
            if (!types.contains(alarm.type))
                types.append(alarm.type);
        }
    }
    std::sort(types.begin(), types.end());
    const bool rowsChanged = channels != channelRows_ || types != alarmTypes_;
    channelRows_ = channels;
    alarmTypes_ = types;
    update();
    emit viewChanged();
    if (rowsChanged) {
        updateGeometry();
        emit this->rowsChanged();
    }
}

int QDayTimeLine::neededHeight() const
{
    const int rows = rowCount();
    return kTopClearance + rows * kRowHeight + (rows - 1) * kRowGap + kLabelClearance +
        QFontMetrics(font()).ascent() + kLabelBaseline;
}

void QDayTimeLine::showMoment(const TimeLineTime& moment, bool reveal)
{
    const bool wasInView = isInView(pixelOf(markerTime()));
    placeMarker(moment);
    if (isDragging() || isInView(pixelOf(moment)))
        return;
    if (reveal || wasInView)
        scrollTo(moment);
}

void QDayTimeLine::scrollTo(const TimeLineTime& moment)
{
    const qint64 lead = timeAt(width() * kRevealFraction) - timeAt(0);
    const TimeLineTime origin = moment + (-lead);
    setOrigin(origin.isNegative() ? TimeLineTime() : origin);
}

bool QDayTimeLine::recordedSpan(int* first, int* last) const
{
    if (bands_.isEmpty())
        return false;
    *first = bands_.first().startSecond;
    *last = bands_.first().endSecond;
    for (const DayBand& band : bands_) {
        *first = std::min(*first, band.startSecond);
        *last = std::max(*last, band.endSecond);
    }
    return true;
}

// The scale is fitted to the span, in hours for a span of three hours or more, in minutes from
// three minutes, else in seconds (a span of ten seconds at least).
void QDayTimeLine::fitDay()
{
    int first = 0;
    int last = kSecondsPerDay;
    recordedSpan(&first, &last);
    // The rows' names stand at the left edge: the day begins right of them.
    const double margin = width() * kFitMargin;
    const double leftMargin = double(labelWidth()) + margin;
    const double room = width() - leftMargin - margin;
    if (room <= 0)
        return;
    const int seconds = std::max(kMinFitSeconds, last - first);
    const int unit = seconds >= 3 * 3600 ? Hour : seconds >= 3 * 60 ? Minute : Second;
    const double unitMicros = double(microsPerUnit(unit));
    const double perUnit = room / (double(seconds) * kMicrosPerSecond / unitMicros);
    setFitScale(unit, perUnit, momentOf(first) + qint64(-leftMargin / perUnit * unitMicros));
    const TimeLineTime allowed = allowedOrigin(origin());
    if (allowed != origin())
        setOrigin(allowed);
}

// The view stays on the day: it starts at midnight at the earliest and shows the day's end (or the
// last recording's, past midnight) at the right edge at the latest.
TimeLineTime QDayTimeLine::allowedOrigin(const TimeLineTime& origin) const
{
    int first = 0;
    int last = kSecondsPerDay;
    recordedSpan(&first, &last);
    const int dayEnd = std::max(kSecondsPerDay, last);
    const double shown = unitPixels() > 0 ? width() / unitPixels() * double(microsPerUnit(scaleUnit())) : 0;
    const TimeLineTime latest = momentOf(dayEnd) + qint64(-shown);
    if (!latest.isNegative() && latest.totalMicroseconds() < origin.totalMicroseconds())
        return latest;
    return origin.isNegative() ? TimeLineTime() : origin;
}

void QDayTimeLine::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        fitDay();
    event->accept();
}

// A step out from the first zoom level shows the whole day.
void QDayTimeLine::wheelEvent(QWheelEvent* event)
{
    if (event->angleDelta().y() <= 0 && !isFitScale() && scaled() == kMinScaled && width() > 0) {
        const double perHour = double(width()) / 24.0;
        if (perHour < pixelsPerUnit(kMinScaled))
            setFitScale(Hour, perHour, TimeLineTime());
        event->accept();
        return;
    }
    QTimeLineEx::wheelEvent(event);
}

// ---- rows ----

int QDayTimeLine::rowHeight() const
{
    const QRect area = bandRect();
    const int rows = rowCount();
    if (area.isEmpty() || rows <= 0)
        return 0;
    const int fitting = (area.height() - (rows - 1) * kRowGap) / rows;
    return std::clamp(fitting, kMinRowHeight, kMaxRowHeight);
}

QRect QDayTimeLine::bandRect() const
{
    const int labelTop = height() - kLabelBaseline - QFontMetrics(font()).ascent();
    const int bottom = labelTop - kLabelClearance;
    return bottom > kTopClearance ? QRect(0, kTopClearance, width(), bottom - kTopClearance) : QRect();
}

QRect QDayTimeLine::rowRect(int row) const
{
    const QRect area = bandRect();
    const int height = rowHeight();
    if (row < 0 || row >= rowCount() || height <= 0)
        return QRect();
    const QRect rect(0, area.top() + row * (height + kRowGap), width(), height);
    return rect.bottom() <= area.bottom() ? rect : QRect();
}

QRect QDayTimeLine::channelRowRect(int channel) const
{
    return channel < channelRows_ ? rowRect(channel) : QRect();
}

QRect QDayTimeLine::alarmRowRect(int typeIndex) const
{
    return typeIndex >= 0 && typeIndex < alarmTypes_.size() ? rowRect(channelRows_ + typeIndex) : QRect();
}

int QDayTimeLine::markerLineEnd() const
{
    const QRect area = bandRect();
    return area.isEmpty() ? QTimeLineEx::markerLineEnd() : area.bottom();
}

QString QDayTimeLine::rowLabel(int row) const
{
    const QUiLanguage* language = QUiLanguage::instance();
    if (row < channelRows_)
        return language->text("ROW_CHANNEL", QStringLiteral("CH%1"), "FORM_TIMELINE").arg(row + 1);
    return language->text("ALARM_TYPE", QStringLiteral("Type %1"), "FORM_LIST")
        .arg(alarmTypes_.value(row - channelRows_));
}

// ---- drawing ----

QDayTimeLine::LayerKey QDayTimeLine::currentKey() const
{
    LayerKey key;
    key.origin = origin().totalMicroseconds();
    key.unitPixels = unitPixels();
    key.size = size();
    key.version = bandsVersion_;
    return key;
}

// A span of the day in a row, at least kMinBandWidth pixels wide; nothing when out of view.
void QDayTimeLine::fillSpan(QPainter& painter, int startSecond, int endSecond, const QRect& row,
                            const QColor& colour)
{
    const double left = pixelOf(momentOf(startSecond));
    const double right = std::max(pixelOf(momentOf(endSecond)), left + kMinBandWidth);
    if (row.isEmpty() || right < 0 || left > width())
        return;
    const int x0 = int(std::floor(std::max(left, -1.0)));
    const int x1 = int(std::ceil(std::min(right, width() + 1.0)));
    painter.fillRect(QRect(x0, row.top(), std::max(kMinBandWidth, x1 - x0), row.height()), colour);
}

// Each row's track across the strip, then each recording in the rows of its channels and each of
// its alarms in the row of its type; what stays of a track is time without recordings.
void QDayTimeLine::drawBands()
{
    bandKey_ = currentKey();
    bandLayer_ = QPixmap();
    if (width() <= 0 || height() <= 0 || rowHeight() <= 0)
        return;
    bandLayer_ = QPixmap(size());
    bandLayer_.fill(Qt::transparent);
    QPainter painter(&bandLayer_);
    for (int row = 0; row < rowCount(); ++row)
        painter.fillRect(rowRect(row), kTrackColor);
    for (const DayBand& band : qAsConst(bands_)) {
        const QColor colour = band.alarm ? kAlarmColor : kNormalColor;
        for (int channel = 0; channel < std::min(band.channels, channelRows_); ++channel)
            fillSpan(painter, band.startSecond, band.endSecond, channelRowRect(channel), colour);
        for (const DayAlarm& alarm : band.alarms)
            fillSpan(painter, alarm.startSecond, alarm.endSecond,
                     alarmRowRect(alarmTypes_.indexOf(alarm.type)), alarmTypeColor(alarm.type));
    }
}

void QDayTimeLine::paintUnderMarker(QPainter& painter)
{
    if (!(bandKey_ == currentKey()))
        drawBands();
    painter.drawPixmap(0, 0, bandLayer_);
}

QFont QDayTimeLine::rowLabelFont() const
{
    QFont small = font();
    small.setPixelSize(std::max(kMinRowHeight, rowHeight() - 2));
    return small;
}

int QDayTimeLine::labelWidth() const
{
    const QFontMetrics metrics(rowLabelFont());
    int widest = 0;
    for (int row = 0; row < rowCount(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(rowLabel(row)));
    return widest + 2 * kRowLabelPadding;
}

// The rows' names at the left edge, over the bands and the marker, on a dark ground of their own.
void QDayTimeLine::paintOverMarker(QPainter& painter)
{
    if (rowHeight() <= 0)
        return;
    const QFont small = rowLabelFont();
    painter.setFont(small);
    const QFontMetrics metrics(small);
    for (int row = 0; row < rowCount(); ++row) {
        const QRect rect = rowRect(row);
        const QString label = rowLabel(row);
        const QRect box(rect.left(), rect.top(), metrics.horizontalAdvance(label) + 2 * kRowLabelPadding,
                        rect.height());
        painter.fillRect(box, kRowLabelBackground);
        painter.setPen(kRowLabelColor);
        painter.drawText(box, Qt::AlignCenter, label);
    }
}
