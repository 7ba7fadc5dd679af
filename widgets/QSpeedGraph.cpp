// The speed graph: its scale (from the ruler's origin and pixels per unit, and a speed scale of
// round values over the day's highest speed), the curve thinned to the pixel columns in view, the
// alarm marks, the marker, the labels, and the pointer handed on to the time line.
#include "widgets/QSpeedGraph.h"

#include "base/QUiLanguage.h"
#include "widgets/QDayTimeLine.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMicrosPerSecond = 1e6;
constexpr int kTopRoom = 6;        // above the top of the scale, for half the top label
constexpr int kBottomRoom = 2;     // below zero, above the strip's edge
constexpr double kSmallStep = 20;  // the scale's top: a multiple of 20 up to 200 ...
constexpr double kLargeStep = 50;  // ... of 50 above
constexpr double kSmallTop = 200;
constexpr int kLabelPadding = 3;
constexpr int kLabelPixels = 10;
constexpr int kAlarmMarkSize = 5;
const QColor kLabelBackground(0x2c, 0x2c, 0x2c, 200);
const QColor kLabelColor(0xd0, 0xd0, 0xd0);

QString graphText(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), "FORM_TIMELINE");
}

}  // namespace

const QColor QSpeedGraph::kCurveColor(QStringLiteral("#4fc3f7"));
const QColor QSpeedGraph::kGridColor(QStringLiteral("#5a5a5a"));

QSpeedGraph::QSpeedGraph(QDayTimeLine* ruler, QWidget* parent) : QWidget(parent), ruler_(ruler)
{
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    connect(ruler_, &QTimeLineEx::viewChanged, this, qOverload<>(&QWidget::update));
    computeTop();
}

void QSpeedGraph::setSpeeds(const QVector<QPointF>& speeds, State state)
{
    speeds_ = speeds;
    state_ = state;
    computeTop();
    update();
}

void QSpeedGraph::setUnit(const QString& unit, double perKmh)
{
    unit_ = unit;
    perKmh_ = perKmh > 0 ? perKmh : 1.0;
    computeTop();
    update();
}

// The top of the scale is the day's highest speed rounded up to a round value in the unit shown,
// so that scrolling along the day keeps the scale.
void QSpeedGraph::computeTop()
{
    double highest = 0;
    for (const QPointF& point : qAsConst(speeds_)) {
        if (std::isfinite(point.y()))
            highest = std::max(highest, point.y());
    }
    const double inUnit = highest * perKmh_;
    const double step = inUnit > kSmallTop ? kLargeStep : kSmallStep;
    topKmh_ = std::max(step, std::ceil(inUnit / step) * step) / perKmh_;
}

QRect QSpeedGraph::plotRect() const
{
    return QRect(0, kTopRoom, width(), std::max(1, height() - kTopRoom - kBottomRoom));
}

double QSpeedGraph::pixelsPerSecond() const
{
    const qint64 micros = QTimeLineEx::microsPerUnit(ruler_->scaleUnit());
    return micros > 0 ? ruler_->unitPixels() * kMicrosPerSecond / double(micros) : 0;
}

double QSpeedGraph::xOf(double secondOfDay) const
{
    const double origin = double(ruler_->origin().totalMicroseconds()) / kMicrosPerSecond;
    return (secondOfDay - origin) * pixelsPerSecond();
}

double QSpeedGraph::yOf(double kmh) const
{
    const QRect plot = plotRect();
    const double clamped = std::clamp(kmh, 0.0, topKmh_);
    return plot.bottom() - clamped / topKmh_ * (plot.height() - 1);
}

// The points from the last one left of the strip to the first one right of it, gathered by the
// pixel column they fall in: a column joins the one before unless the curve breaks between them.
QVector<QSpeedGraph::Column> QSpeedGraph::visibleColumns() const
{
    QVector<Column> columns;
    const double perSecond = pixelsPerSecond();
    if (speeds_.isEmpty() || perSecond <= 0 || width() <= 0)
        return columns;
    const double origin = double(ruler_->origin().totalMicroseconds()) / kMicrosPerSecond;
    const double leftSecond = origin;
    const double rightSecond = origin + width() / perSecond;
    auto begin = std::lower_bound(speeds_.cbegin(), speeds_.cend(), leftSecond,
                                  [](const QPointF& p, double second) { return p.x() < second; });
    if (begin != speeds_.cbegin())
        --begin;
    bool broken = true;
    for (auto it = begin; it != speeds_.cend(); ++it) {
        const double kmh = it->y();
        if (!std::isfinite(kmh)) {
            broken = true;
            continue;
        }
        const int x = int(std::floor((it->x() - origin) * perSecond));
        if (!columns.isEmpty() && columns.last().x == x) {
            Column& column = columns.last();
            // A break inside the column leaves its stroke whole: the column is one pixel wide.
            column.last = kmh;
            column.low = std::min(column.low, kmh);
            column.high = std::max(column.high, kmh);
        } else {
            columns.append({x, kmh, kmh, kmh, kmh, !broken && !columns.isEmpty()});
        }
        broken = false;
        if (it->x() > rightSecond)
            break;
    }
    return columns;
}

QVector<int> QSpeedGraph::alarmSeconds() const
{
    QVector<int> seconds;
    for (const DayBand& band : ruler_->bands()) {
        for (const DayAlarm& alarm : band.alarms)
            seconds.append(alarm.startSecond);
        if (band.alarm && band.alarms.isEmpty())
            seconds.append(band.startSecond);
    }
    std::sort(seconds.begin(), seconds.end());
    seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
    return seconds;
}

// ---- drawing ----

void QSpeedGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ruler_->bgColor());
    paintGrid(painter);
    paintAlarms(painter);
    paintCurve(painter);
    paintMarker(painter);
    paintLabels(painter);
}

void QSpeedGraph::paintGrid(QPainter& painter)
{
    painter.setPen(QPen(kGridColor, 1, Qt::DotLine));
    for (double kmh : {0.0, topKmh_ / 2, topKmh_})
        painter.drawLine(QPointF(0, yOf(kmh) + 0.5), QPointF(width(), yOf(kmh) + 0.5));
}

// Each column a stroke from its lowest to its highest speed, joined to the column before from
// that one's last speed to this one's first.
void QSpeedGraph::paintCurve(QPainter& painter)
{
    painter.setPen(QPen(kCurveColor, 1));
    const QVector<Column> columns = visibleColumns();
    for (int i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        const double x = column.x + 0.5;
        if (column.joined)
            painter.drawLine(QPointF(columns[i - 1].x + 0.5, yOf(columns[i - 1].last)),
                             QPointF(x, yOf(column.first)));
        painter.drawLine(QPointF(x, yOf(column.low)), QPointF(x, yOf(column.high)));
    }
}

// An alarm: a line across the graph in the alarm colour, under a small triangle at the top.
void QSpeedGraph::paintAlarms(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int second : alarmSeconds()) {
        const double x = std::floor(xOf(second)) + 0.5;
        if (x < -kAlarmMarkSize || x > width() + kAlarmMarkSize)
            continue;
        painter.setPen(QPen(QDayTimeLine::kAlarmColor, 1));
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QDayTimeLine::kAlarmColor);
        const QPointF triangle[] = {
            {x - kAlarmMarkSize, 0}, {x + kAlarmMarkSize, 0}, {x, double(kAlarmMarkSize)}};
        painter.drawPolygon(triangle, 3);
        painter.setBrush(Qt::NoBrush);
    }
}

void QSpeedGraph::paintMarker(QPainter& painter)
{
    const double x = std::floor(ruler_->pixelOf(ruler_->markerTime())) + 0.5;
    if (x < 0 || x > width())
        return;
    painter.setPen(QPen(ruler_->lineColor(), 1));
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
}

QString QSpeedGraph::valueLabel(double kmh) const
{
    return QString::number(std::lround(kmh * perKmh_));
}

QFont QSpeedGraph::labelFont() const
{
    QFont small = font();
    small.setPixelSize(kLabelPixels);
    return small;
}

// The graph's name and the scale's values at the left edge, the unit with the top value.
QVector<QSpeedGraph::Label> QSpeedGraph::labels() const
{
    const QFontMetrics metrics(labelFont());
    const int labelHeight = metrics.height();
    auto label = [&](const QString& text, int y) {
        return Label{text, QRect(0, y, metrics.horizontalAdvance(text) + 2 * kLabelPadding, labelHeight)};
    };
    return {label(valueLabel(topKmh_) + QLatin1Char(' ') + unit_,
                  std::max(0, int(yOf(topKmh_)) - labelHeight / 2)),
            label(valueLabel(topKmh_ / 2), int(yOf(topKmh_ / 2)) - labelHeight / 2),
            label(graphText("ROW_SPEED", "Speed"),
                  std::min(height() - labelHeight, int(yOf(0)) - labelHeight + 1))};
}

QString QSpeedGraph::note() const
{
    if (state_ == State::Reading && speeds_.isEmpty())
        return graphText("GRAPH_READING", "Reading the GPS fixes...");
    if (state_ == State::Read && visibleColumns().isEmpty())
        return graphText("GRAPH_NOFIX", "No GPS fixes here");
    return QString();
}

// The labels on a dark ground of their own; the note in the middle.
void QSpeedGraph::paintLabels(QPainter& painter)
{
    painter.setFont(labelFont());
    painter.setPen(kLabelColor);
    for (const Label& label : labels()) {
        painter.fillRect(label.box, kLabelBackground);
        painter.drawText(label.box, Qt::AlignCenter, label.text);
    }
    const QString text = note();
    if (!text.isEmpty())
        painter.drawText(rect(), Qt::AlignCenter, text);
}

// ---- the pointer ----

// A press moves the time line's marker there and plays from that moment, as a press on the time
// line does.
void QSpeedGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const TimeLineTime moment = ruler_->timeAt(event->pos().x());
    ruler_->placeMarker(moment);
    emit eventMomentPressed(moment);
    event->accept();
}

// The wheel zooms the time line about the same moment, so the graph zooms with it.
void QSpeedGraph::wheelEvent(QWheelEvent* event)
{
    const QPointF at(event->position().x(), ruler_->height() / 2.0);
    QWheelEvent forwarded(at, ruler_->mapToGlobal(at.toPoint()), event->pixelDelta(), event->angleDelta(),
                          event->buttons(), event->modifiers(), event->phase(), event->inverted());
    QApplication::sendEvent(ruler_, &forwarded);
    event->accept();
}
