// The day time line: the band layer, cached like the ruler's own layers, and the marker that
// follows playback.
#include "widgets/QDayTimeLine.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr int kBandHeight = 36;
constexpr int kTopClearance = 10;   // below the marker's top triangle
constexpr int kLabelBaseline = 16;  // the ruler's labels stand this far above the bottom edge
constexpr int kLabelClearance = 6;
constexpr int kMinBandWidth = 2;  // a recording of a few seconds still shows
constexpr double kRevealFraction = 0.1;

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

void QDayTimeLine::setBands(const QVector<DayBand>& bands)
{
    if (bands == bands_)
        return;
    bands_ = bands;
    ++bandsVersion_;
    update();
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

QRect QDayTimeLine::bandRect() const
{
    const int labelTop = height() - kLabelBaseline - QFontMetrics(font()).ascent();
    const int bottom = labelTop - kLabelClearance;
    const int top = std::max(kTopClearance, bottom - kBandHeight);
    return bottom > top ? QRect(0, top, width(), bottom - top) : QRect();
}

QDayTimeLine::LayerKey QDayTimeLine::currentKey() const
{
    LayerKey key;
    key.origin = origin().totalMicroseconds();
    key.scaled = scaled();
    key.size = size();
    key.version = bandsVersion_;
    return key;
}

// The track across the whole strip, then one band per recording in view; what stays of the track
// between bands is time without recordings.
void QDayTimeLine::drawBands()
{
    bandKey_ = currentKey();
    bandLayer_ = QPixmap();
    const QRect track = bandRect();
    if (width() <= 0 || height() <= 0 || track.isEmpty())
        return;
    bandLayer_ = QPixmap(size());
    bandLayer_.fill(Qt::transparent);
    QPainter painter(&bandLayer_);
    painter.fillRect(track, kTrackColor);
    for (const DayBand& band : qAsConst(bands_)) {
        const double left = pixelOf(momentOf(band.startSecond));
        const double right = std::max(pixelOf(momentOf(band.endSecond)), left + kMinBandWidth);
        if (right < 0 || left > width())
            continue;
        const int x0 = int(std::floor(std::max(left, -1.0)));
        const int x1 = int(std::ceil(std::min(right, width() + 1.0)));
        painter.fillRect(QRect(x0, track.top(), x1 - x0, track.height()),
                         band.alarm ? kAlarmColor : kNormalColor);
    }
}

void QDayTimeLine::paintUnderMarker(QPainter& painter)
{
    if (!(bandKey_ == currentKey()))
        drawBands();
    painter.drawPixmap(0, 0, bandLayer_);
}
