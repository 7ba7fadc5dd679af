// The drive the sample vehicle makes: laps of Beijing's Second Ring Road (Chang'an Avenue east,
// the East, North and West Second Ring roads), as a polyline of real WGS-84 coordinates,
// driven from 07:00 each day at a speed that varies with the traffic and stops at lights.
// Gives one GPS fix for any moment of the day.
#pragma once

#include "tools/recwriter/RecordingWriter.h"

#include <QDateTime>

#include <vector>

namespace samplegen {

struct RoutePoint {
    double latitude;
    double longitude;
};

class DriveRoute {
public:
    DriveRoute();

    // The fix at a moment of local (Beijing, UTC+8) time: position, speed in km/h, course in
    // degrees from north, status 'A'; the fix's own time is UTC, as receivers report it.
    recwriter::GpsFix fixAt(const QDateTime& localTime) const;

    // The speed in km/h the vehicle drives at a number of seconds after it set off.
    static double speedAt(int secondsDriven);

    // Length of one lap in metres.
    double lapLength() const { return cumulative_.back(); }
    const std::vector<RoutePoint>& points() const { return route_; }

    // Distance between two points in metres (spherical earth).
    static double distance(const RoutePoint& a, const RoutePoint& b);

private:
    RoutePoint pointAt(double metres, double* course) const;

    std::vector<RoutePoint> route_;   // closed: the last point equals the first
    std::vector<double> cumulative_;  // distance from the first point to each point
};

}  // namespace samplegen
