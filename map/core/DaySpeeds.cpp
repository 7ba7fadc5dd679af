// Building the day's speed curve from the routes of its recordings.
#include "map/core/DaySpeeds.h"

#include <algorithm>
#include <cmath>
#include <limits>

QPointF daySpeedBreak(double secondOfDay)
{
    return QPointF(secondOfDay, std::numeric_limits<double>::quiet_NaN());
}

bool isDaySpeedBreak(const QPointF& point)
{
    // An infinite speed counts as a break too, not only NaN.
    return !std::isfinite(point.y());
}

namespace {

void breakCurve(QVector<QPointF>& curve, double at)
{
    // No break opens the curve or follows another. If the last speed is at 3605 and the next
    // recording starts at 3600, the break is put at 3605, so x never steps back.
    if (!curve.isEmpty() && !isDaySpeedBreak(curve.last()))
        curve.append(daySpeedBreak(std::max(at, curve.last().x())));
}

// The moment of the curve's last speed (a break after it does not count).
double lastSpeedSecond(const QVector<QPointF>& curve)
{
    for (int i = curve.size() - 1; i >= 0; --i) {
        if (!isDaySpeedBreak(curve[i]))
            return curve[i].x();
    }
    // Minus infinity lets the first fix of an empty curve through, whatever its second.
    return -std::numeric_limits<double>::infinity();
}

}  // namespace

void appendDaySpeeds(const GpsRoute& route, int startSecond, QVector<QPointF>& curve)
{
    const double recordingStart = double(startSecond);
    breakCurve(curve, recordingStart);
    double latest = lastSpeedSecond(curve);
    const RouteFix* previous = nullptr;
    for (const RouteFix& f : route.fixes()) {
        // A recording that starts at 3600 puts a fix with offset 1500 ms at 3601.5.
        const double second = recordingStart + double(f.offsetMs) / 1000.0;
        if (second <= latest)
            continue;
        if (!f.usable || !std::isfinite(f.fix.speedKmh) || f.fix.speedKmh < 0) {
            breakCurve(curve, second);
            // Without a previous fix the gap test below is skipped; the break is already in place.
            previous = nullptr;
            continue;
        }
        if (previous && f.offsetMs - previous->offsetMs > GpsRoute::kMaxGapMs)
            breakCurve(curve, second);
        curve.append(QPointF(second, f.fix.speedKmh));
        latest = second;
        previous = &f;
    }
}
