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
constexpr int kLabelGap = 8;            // between two labels of a fitted scale
constexpr double kMinorTicksFrom = 60;  // pixels per unit that leave room for a minor tick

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

// The count of the unit in a time's own part of it: hours, or the minutes, seconds or
// milliseconds within the next larger unit (what a fitted scale's labels step through).
qint64 unitCount(const TimeLineTime& t, int unit)
{
    switch (unit) {
    case QTimeLineEx::Hour:
        return t.hours();
    case QTimeLineEx::Minute:
        return t.minutes();
    case QTimeLineEx::Second:
        return t.seconds();
    default:
        return t.milliseconds();
    }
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
    return microsPerUnit(unit_) > 0 && unitPixels() > 0;
}

int QTimeLineEx::scaleUnit() const
{
    return fitPixels_ > 0 ? fitUnit_ : unitOf(scaled_);
}

double QTimeLineEx::unitPixels() const
{
    return fitPixels_ > 0 ? fitPixels_ : pixelsPerUnit(scaled_);
}

TimeLineTime QTimeLineEx::timeAt(double x) const
{
    if (!scaleIsValid())
        return TimeLineTime();
    return firstTickTime_ + truncatedMicros((x - firstTickX_) / unitPixels() * double(microsPerUnit(unit_)));
}

// On a zoom level's scale the product is exact (whole pixels per unit); on an hour scale of a
// fraction of pixels it is taken in doubles.
double QTimeLineEx::pixelOf(const TimeLineTime& time) const
{
    if (!scaleIsValid())
        return 0;
    if (fitPixels_ > 0)
        return double(time - origin_) * fitPixels_ / double(microsPerUnit(unit_));
    return double(saturatedProduct(time - origin_, pixelsPerUnit(scaled_))) / double(microsPerUnit(unit_));
}

// Microseconds that a number of pixels spans at the current zoom level.
qint64 QTimeLineEx::offsetForPixels(double pixels) const
{
    const qint64 micros = microsPerUnit(scaleUnit());
    const double perUnit = unitPixels();
    if (micros <= 0 || perUnit <= 0)
        return 0;
    return truncatedMicros(pixels / perUnit * double(micros));
}

void QTimeLineEx::computeFirstTick()
{
    unit_ = scaleUnit();
    if (!scaleIsValid()) {
        firstTickX_ = 0;
        firstTickTime_ = origin_;
        return;
    }
    firstTickTime_ = wholeUnit(origin_, unit_);
    if (fitPixels_ > 0) {
        firstTickX_ = -double(origin_ - firstTickTime_) * fitPixels_ / double(microsPerUnit(unit_));
        return;
    }
    const qint64 offset = (origin_ - firstTickTime_) * pixelsPerUnit(scaled_);
    firstTickX_ = -double(offset) / double(microsPerUnit(unit_));
}

// ---- properties ----

void QTimeLineEx::setScaled(int value)
{
    if (value == scaled_ && fitPixels_ <= 0)
        return;
    scaled_ = value;
    fitPixels_ = 0;
    drawBackground(origin_);
}

void QTimeLineEx::setFitScale(int unit, double pixelsPerUnit, const TimeLineTime& origin)
{
    if (microsPerUnit(unit) <= 0 || !(pixelsPerUnit > 0))
        return;
    fitUnit_ = unit;
    fitPixels_ = pixelsPerUnit;
    drawBackground(origin);
}

// Zoom levels get finer as they rise: the first level finer than the fitted scale going in, the
// last coarser one going out.
int QTimeLineEx::levelNextToFit(bool in) const
{
    const double density = fitPixels_ / double(microsPerUnit(fitUnit_));
    auto densityOf = [](int level) {
        return double(pixelsPerUnit(level)) / double(microsPerUnit(unitOf(level)));
    };
    if (in) {
        for (int level = kMinScaled; level <= kMaxScaled; ++level) {
            if (densityOf(level) > density)
                return level;
        }
        return 0;
    }
    for (int level = kMaxScaled; level >= kMinScaled; --level) {
        if (densityOf(level) < density)
            return level;
    }
    return 0;
}

TimeLineTime QTimeLineEx::allowedOrigin(const TimeLineTime& origin) const
{
    return origin.isNegative() ? TimeLineTime() : origin;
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
    emit viewChanged();
}

// The major ticks from the last whole-unit position below -100 to the last one not beyond
// width + 100. On a fitted scale every unit keeps its tick and only every few units their label,
// so that labels never run into each other; its pixels per unit are not whole, so its ticks'
// times are counted, not read back from their pixels (which could fall a microsecond short).
QVector<QTimeLineEx::Tick> QTimeLineEx::majorTicks() const
{
    QVector<Tick> ticks;
    const double perUnit = unitPixels();
    if (perUnit <= 0)
        return ticks;
    const qint64 first = qint64(std::ceil((-kTickMargin - firstTickX_) / perUnit)) - 1;
    const int labelEvery = fitPixels_ > 0 ? fitLabelStep(QFontMetrics(font())) : 1;
    for (qint64 k = first;; ++k) {
        const double x = firstTickX_ + double(k) * perUnit;
        if (x > width() + kTickMargin)
            break;
        Tick tick;
        tick.x = x;
        tick.time = fitPixels_ > 0 ? firstTickTime_ + saturatedProduct(k, microsPerUnit(unit_)) : timeAt(x);
        tick.labelled = labelEvery == 1 || std::llabs(unitCount(tick.time, unit_)) % labelEvery == 0;
        ticks.append(tick);
    }
    return ticks;
}

void QTimeLineEx::drawTicks(QPainter& painter, int, int h)
{
    const QFontMetrics metrics(painter.font());
    for (const Tick& tick : majorTicks()) {
        painter.drawLine(QPointF(tick.x, h), QPointF(tick.x, h - kMajorTickLength));
        if (tick.labelled) {
            const QString label = labelOf(tick.time, unit_);
            const int labelWidth = metrics.boundingRect(label).width();
            painter.drawText(QPointF(std::trunc(tick.x - labelWidth / 2), h - kLabelBaselineOffset), label);
        }
        drawMinorTicks(painter, tick.x, h);
    }
}

// The first of the round steps of the unit (hours: 1, 2, 3, 4, 6, 12; others: 1, 2, 5, 10, 15,
// 30) that leaves room for the widest label and a gap.
int QTimeLineEx::fitLabelStep(const QFontMetrics& metrics) const
{
    const int widest =
        metrics.boundingRect(labelOf(TimeLineTime(88, 88, 88, 888), fitUnit_)).width() + kLabelGap;
    static const int kHourSteps[] = {1, 2, 3, 4, 6, 12, 24};
    static const int kOtherSteps[] = {1, 2, 5, 10, 15, 30, 60};
    for (int step : fitUnit_ == Hour ? kHourSteps : kOtherSteps) {
        if (step * fitPixels_ >= widest)
            return step;
    }
    return fitUnit_ == Hour ? 24 : 60;
}

void QTimeLineEx::drawMinorTicks(QPainter& painter, double x, int h)
{
    const int divisions =
        fitPixels_ > 0 ? (fitPixels_ >= kMinorTicksFrom ? 2 : 1) : minorDivisions(unit_, scaled_);
    const double perUnit = unitPixels();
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
    emit viewChanged();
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
    path.lineTo(x + 0.5, std::max(kMarkerTip, double(markerLineEnd())));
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

int QTimeLineEx::markerLineEnd() const
{
    return height() - int(kMarkerTip);
}

void QTimeLineEx::paintUnderMarker(QPainter&)
{ }

void QTimeLineEx::paintOverMarker(QPainter&)
{ }

void QTimeLineEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, backgroundLayer_);
    paintUnderMarker(painter);
    painter.drawPixmap(0, 0, markerLayer_);
    paintOverMarker(painter);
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
    const TimeLineTime allowed = allowedOrigin(origin_);
    if (allowed != origin_)
        setOrigin(allowed);
}

// The time under the pointer stays under it while the zoom level steps in or out. From an hour
// scale fitted between the zoom levels, a step goes to the nearest level in or out (or stays when
// there is none that way).
void QTimeLineEx::wheelEvent(QWheelEvent* event)
{
    const int x = qRound(event->position().x());
    const TimeLineTime under = timeAt(x);
    const bool in = event->angleDelta().y() > 0;
    if (fitPixels_ > 0) {
        const int level = levelNextToFit(in);
        event->accept();
        if (level == 0)
            return;
        fitPixels_ = 0;
        scaled_ = level;
    } else {
        scaled_ = in ? std::min(scaled_ + 1, kMaxScaled) : std::max(scaled_ - 1, kMinScaled);
    }
    setOrigin(allowedOrigin(under + offsetForPixels(-x)));
    event->accept();
}
