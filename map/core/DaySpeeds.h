// The speeds of a day for the speed graph: every fix of the day's recordings as a point of the
// time of day (x, in seconds) and the speed (y, km/h), in the order of time, with a break (a point
// whose y is not a number) wherever the vehicle was not seen: a fix without a position (no lock,
// a garbled or 0,0 position), a gap of more than GpsRoute::kMaxGapMs between fixes, and between
// recordings.
#pragma once

#include "map/core/GpsRoute.h"

#include <QPointF>
#include <QVector>

// Appends a recording's fixes to the day's curve, the recording starting at startSecond of the day.
// Fixes at or before the curve's last moment (a recording that overlaps the one before, a moment
// that goes back) are left out, so that the curve keeps to the order of time.
void appendDaySpeeds(const GpsRoute& route, int startSecond, QVector<QPointF>& curve);
// A point that breaks the curve.
QPointF daySpeedBreak(double secondOfDay);
bool isDaySpeedBreak(const QPointF& point);
