// The time ruler: scale arithmetic, the two cached layers (scale and marker) and the pointer.
// A repaint only copies the layers; the scale layer is rebuilt when the origin, the zoom, a colour,
// the tick length or the size changes, the marker layer when the marker moves or the scale is
// rebuilt.
#include "widgets/QTimeLineEx.h"

#include "base/QUiLanguage.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kUnitsPerZoomUnit = 25;  // zoom levels per unit of the scale
constexpr int kMajorTickLength = 10;
constexpr int kLabelBaselineOffset = 16;  // from the bottom edge
constexpr int kTickMargin = 100;          // ticks are drawn this far beyond both edges
constexpr int kMarkerReach = 10;          // a marker further outside the strip is not drawn
constexpr double kMarkerHalfWidth = 6;
constexpr double kMarkerTip = 6;
constexpr qint64 kMicrosPerUnit[] = {3600000000LL, 60000000LL, 1000000LL, 1000LL};

// A double number of microseconds truncated toward zero, kept within the 64-bit range.
qint64 truncatedMicros(double value)
{
    constexpr double kLimit = 9.2e18;
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (value <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

qint64 saturatedProduct(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

QString padded(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The time truncated to a whole unit, the time of the first tick at or left of it.
TimeLineTime wholeUnit(const TimeLineTime& t, int unit)
{
    switch (unit) {
    case QTimeLineEx::Hour:
        return TimeLineTime(t.hours());
    case QTimeLineEx::Minute:
        return TimeLineTime(t.hours(), t.minutes());
    case QTimeLineEx::Second:
        return TimeLineTime(t.hours(), t.minutes(), t.seconds());
    default:
        return TimeLineTime(t.hours(), t.minutes(), t.seconds(), t.milliseconds());
    }
}

}  // namespace

QTimeLineEx::QTimeLineEx(QWidget* parent) : QWidget(parent)
{
    qRegisterMetaType<TimeLineTime>();
    setCursor(Qt::OpenHandCursor);
}

// ---- scale arithmetic ----

int QTimeLineEx::unitOf(int scaled)
{
    return scaled / kUnitsPerZoomUnit;
}

int QTimeLineEx::pixelsPerUnit(int scaled)
{
    return (scaled % kUnitsPerZoomUnit + 10) * 10;
}

qint64 QTimeLineEx::microsPerUnit(int unit)
{
    return unit >= Hour && unit <= Millisecond ? kMicrosPerUnit[unit] : 0;
}

// The unit's sign after the label's number, in the language of the interface ("h", "m", "s",
// "ms" in English).
QString QTimeLineEx::unitSign(int unit)
{
    static const char* const kKeys[] = {"UNIT_HOUR", "UNIT_MINUTE", "UNIT_SECOND", "UNIT_MILLISECOND"};
    static const char* const kEnglish[] = {"h", "m", "s", "ms"};
    if (unit < Hour || unit > Millisecond)
        return QString();
    return QUiLanguage::instance()->text(kKeys[unit], QString::fromLatin1(kEnglish[unit]), "FORM_TIMELINE");
}

QString QTimeLineEx::labelOf(const TimeLineTime& t, int unit)
{
    switch (unit) {
    case Hour:
        return padded(t.hours(), 2) + unitSign(unit);
    case Minute:
        return QStringLiteral("%1:%2").arg(padded(t.hours(), 2), padded(t.minutes(), 2)) + unitSign(unit);
    case Second:
        return QStringLiteral("%1:%2:%3")
                   .arg(padded(t.hours(), 2), padded(t.minutes(), 2), padded(t.seconds(), 2)) +
            unitSign(unit);
    case Millisecond:
        return QStringLiteral("%1:%2:%3.%4")
                   .arg(padded(t.hours(), 2), padded(t.minutes(), 2), padded(t.seconds(), 2),
                        padded(t.milliseconds(), 3)) +
            unitSign(unit);
    default:
        return QStringLiteral("unknow");
    }
}

int QTimeLineEx::minorDivisions(int unit, int scaled)
{
    switch (unit) {
    case Hour:
        return scaled <= 5 ? 2 : scaled <= 15 ? 4 : 8;
    case Minute:
        return scaled <= 30 ? 2 : scaled <= 35 ? 4 : 8;
    case Second:
        return scaled <= 55 ? 2 : scaled <= 60 ? 5 : 10;
    case Millisecond:
        return scaled <= 75 ? 2 : scaled <= 80 ? 5 : 10;
    default:
        return 1;
    }
}

// A zoom level outside 1 to 99 (only a property can set one) may give an unknown unit, or no
// pixels per unit at all (-10), or a negative number of them; such a scale converts nothing and
// draws no ticks rather than dividing by zero or walking its ticks backwards without end.
bool QTimeLineEx::scaleIsValid() const
{
    return microsPerUnit(unit_) > 0 && pixelsPerUnit(scaled_) > 0;
}

TimeLineTime QTimeLineEx::timeAt(double x) const
{
    if (!scaleIsValid())
        return TimeLineTime();
    const double pixels = pixelsPerUnit(scaled_);
    return firstTickTime_ + truncatedMicros((x - firstTickX_) / pixels * double(microsPerUnit(unit_)));
}

double QTimeLineEx::pixelOf(const TimeLineTime& time) const
{
    if (!scaleIsValid())
        return 0;
    return double(saturatedProduct(time - origin_, pixelsPerUnit(scaled_))) / double(microsPerUnit(unit_));
}

// Microseconds that a number of pixels spans at the current zoom level.
qint64 QTimeLineEx::offsetForPixels(double pixels) const
{
    const qint64 micros = microsPerUnit(unitOf(scaled_));
    const int perUnit = pixelsPerUnit(scaled_);
    if (micros <= 0 || perUnit <= 0)
        return 0;
    return truncatedMicros(pixels / perUnit * double(micros));
}

void QTimeLineEx::computeFirstTick()
{
    unit_ = unitOf(scaled_);
    if (!scaleIsValid()) {
        firstTickX_ = 0;
        firstTickTime_ = origin_;
        return;
    }
    firstTickTime_ = wholeUnit(origin_, unit_);
    const qint64 offset = (origin_ - firstTickTime_) * pixelsPerUnit(scaled_);
    firstTickX_ = -double(offset) / double(microsPerUnit(unit_));
}

// ---- properties ----

void QTimeLineEx::setScaled(int value)
{
    if (value == scaled_)
        return;
    scaled_ = value;
    drawBackground(origin_);
}

void QTimeLineEx::setLineHeight(int value)
{
    if (value == lineHeight_)
        return;
    lineHeight_ = value;
    drawBackground(origin_);
}

void QTimeLineEx::setLineColor(const QColor& value)
{
    if (value == lineColor_)
        return;
    lineColor_ = value;
    drawBackground(origin_);
}

void QTimeLineEx::setBgColor(const QColor& value)
{
    if (value == bgColor_)
        return;
    bgColor_ = value;
    drawBackground(origin_);
}

// ---- the layers ----

void QTimeLineEx::setOrigin(const TimeLineTime& origin)
{
    drawBackground(origin);
}

void QTimeLineEx::drawBackground(const TimeLineTime& origin)
{
    origin_ = origin;
    const int w = width();
    const int h = height();
    computeFirstTick();
    QPixmap layer;
    if (w > 0 && h > 0) {
        layer = QPixmap(w, h);
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::NoBrush);
        painter.fillRect(QRect(0, 0, w, h), QBrush(bgColor_));
        painter.setPen(QPen(lineColor_, 2));
        painter.drawLine(0, h, w, h);
        painter.setPen(QPen(lineColor_, 1));
        drawTicks(painter, w, h);
    }
    drawMarker();
    backgroundLayer_ = layer;
    update();
}

void QTimeLineEx::drawTicks(QPainter& painter, int w, int h)
{
    const int perUnit = pixelsPerUnit(scaled_);
    if (perUnit <= 0)
        return;
    // From the last whole-unit position below -100 to the last one not beyond w + 100.
    const qint64 first = qint64(std::ceil((-kTickMargin - firstTickX_) / perUnit)) - 1;
    const QFontMetrics metrics(painter.font());
    for (qint64 k = first;; ++k) {
        const double x = firstTickX_ + double(k) * perUnit;
        if (x > w + kTickMargin)
            break;
        const QString label = labelOf(timeAt(x), unit_);
        painter.drawLine(QPointF(x, h), QPointF(x, h - kMajorTickLength));
        const int labelWidth = metrics.boundingRect(label).width();
        painter.drawText(QPointF(std::trunc(x - labelWidth / 2), h - kLabelBaselineOffset), label);
        drawMinorTicks(painter, x, h);
    }
}

void QTimeLineEx::drawMinorTicks(QPainter& painter, double x, int h)
{
    const int divisions = minorDivisions(unit_, scaled_);
    const double perUnit = pixelsPerUnit(scaled_);
    for (int i = 1; i < divisions; ++i) {
        const double xi = x + i * perUnit / divisions;
        painter.drawLine(QPointF(xi, h), QPointF(xi, h - lineHeight_));
    }
}

void QTimeLineEx::placeMarker(const TimeLineTime& time)
{
    setMarker(time, false);
    update();
}

void QTimeLineEx::setMarker(const TimeLineTime& time, bool notify)
{
    if (notify && time != marker_)
        emit timeLineChanged(time);
    marker_ = time;
    drawMarker();
}

// Two triangles, at the top and the bottom edge, joined by a vertical line; the triangles are what
// the pointer can grab.
void QTimeLineEx::drawMarker()
{
    markerOutline_ = QPainterPath();
    const int w = width();
    const int h = height();
    QPixmap layer;
    if (w > 0 && h > 0) {
        layer = QPixmap(w, h);
        layer.fill(Qt::transparent);
    }
    const double x = pixelOf(marker_);
    if (layer.isNull() || x < -kMarkerReach || x > w + kMarkerReach) {
        markerLayer_ = layer;
        return;
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(x - kMarkerHalfWidth, 0);
    path.lineTo(x + kMarkerHalfWidth, 0);
    path.lineTo(x, kMarkerTip);
    path.closeSubpath();
    path.moveTo(x, kMarkerTip);
    path.lineTo(x + 0.5, h - kMarkerTip);
    path.moveTo(x - kMarkerHalfWidth, h);
    path.lineTo(x + kMarkerHalfWidth, h);
    path.lineTo(x, h - kMarkerTip);
    path.closeSubpath();
    QPainter painter(&layer);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(QPen(lineColor_));
    painter.setBrush(QBrush(lineColor_));
    painter.drawPath(path);
    markerOutline_ = path;
    markerLayer_ = layer;
}

void QTimeLineEx::paintUnderMarker(QPainter&)
{ }

void QTimeLineEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, backgroundLayer_);
    paintUnderMarker(painter);
    painter.drawPixmap(0, 0, markerLayer_);
}

void QTimeLineEx::resizeEvent(QResizeEvent*)
{
    drawBackground(origin_);
}

// ---- the pointer ----

void QTimeLineEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    pressX_ = event->pos().x();
    pressY_ = event->pos().y();
    pressOrigin_ = origin_;
    setCursor(Qt::ClosedHandCursor);
    setMarker(timeAt(pressX_), true);
    update();
}

void QTimeLineEx::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    if (markerOutline_.contains(QPointF(pos))) {
        markerDrag_ = true;
        setCursor(Qt::PointingHandCursor);
    } else if (!dragging_) {
        markerDrag_ = false;
        setCursor(Qt::OpenHandCursor);
    }
    if (!dragging_)
        return;
    if (markerDrag_) {
        setMarker(timeAt(pos.x()), true);
        update();
    } else {
        setOrigin(pressOrigin_ + offsetForPixels(pressX_ - pos.x()));
    }
}

void QTimeLineEx::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragging_)
        return;
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    if (origin_.isNegative())
        setOrigin(TimeLineTime());
}

// The time under the pointer stays under it while the zoom level steps in or out.
void QTimeLineEx::wheelEvent(QWheelEvent* event)
{
    const int x = qRound(event->position().x());
    const TimeLineTime under = timeAt(x);
    scaled_ =
        event->angleDelta().y() > 0 ? std::min(scaled_ + 1, kMaxScaled) : std::max(scaled_ - 1, kMinScaled);
    TimeLineTime origin = under + offsetForPixels(-x);
    if (origin.isNegative())
        origin = TimeLineTime();
    setOrigin(origin);
    event->accept();
}
