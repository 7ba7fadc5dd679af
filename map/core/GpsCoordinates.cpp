// The WGS-84 to GCJ-02 shift (the published polynomial approximation of the offset) and the
// GCJ-02 to BD-09 rotation, with the texts of positions and speeds.
#include "map/core/GpsCoordinates.h"

#include <cmath>

namespace {

constexpr double kSemiMajorAxis = 6378245.0;
constexpr double kEccentricitySquared = 0.00669342162296594323;
constexpr double kPi = 3.141592653589793;
// This factor lets the sine and cosine of the rotation take degrees directly.
constexpr double kXPi = 3.14159265358979324 * 3000.0 / 180.0;

constexpr double kBoxMinLongitude = 72.004;
constexpr double kBoxMaxLongitude = 137.8347;
constexpr double kBoxMinLatitude = 0.8293;
constexpr double kBoxMaxLatitude = 55.8271;

constexpr int kMapBaidu = 0;
constexpr int kMapOpenStreetMap = 2;

// The comparisons are strict, so a position exactly on a bound is still shifted.
bool outsideChina(LatLon p)
{
    return p.longitude < kBoxMinLongitude || p.longitude > kBoxMaxLongitude || p.latitude < kBoxMinLatitude ||
        p.latitude > kBoxMaxLatitude;
}

// The waves both offsets share.
double commonWaves(double x)
{
    return (20.0 * std::sin(6.0 * kPi * x) + 20.0 * std::sin(2.0 * kPi * x)) * 2.0 / 3.0;
}

// x and y are degrees from longitude 105 and latitude 35, and the result is in metres; at x = 0, y
// = 0 it is -100.
double latitudeOffset(double x, double y)
{
    return -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x)) +
        commonWaves(x) + (20.0 * std::sin(kPi * y) + 40.0 * std::sin(kPi * y / 3.0)) * 2.0 / 3.0 +
        (160.0 * std::sin(kPi * y / 12.0) + 320.0 * std::sin(kPi * y / 30.0)) * 2.0 / 3.0;
}

double longitudeOffset(double x, double y)
{
    return 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x)) + commonWaves(x) +
        (20.0 * std::sin(kPi * x) + 40.0 * std::sin(kPi * x / 3.0)) * 2.0 / 3.0 +
        (150.0 * std::sin(kPi * x / 12.0) + 300.0 * std::sin(kPi * x / 30.0)) * 2.0 / 3.0;
}

}  // namespace

LatLon wgs84ToGcj02(LatLon wgs)
{
    if (outsideChina(wgs))
        return wgs;
    const double x = wgs.longitude - 105.0;
    const double y = wgs.latitude - 35.0;
    double dLat = latitudeOffset(x, y);
    double dLon = longitudeOffset(x, y);
    const double r = wgs.latitude / 180.0 * kPi;
    // m and s give the ellipsoid's radii at this latitude, along the meridian and along the
    // parallel, which turn metres into degrees. At 35, 105 the offsets are -100 m and 300 m; a
    // degree is about 110,943 m and 91,290 m there, so the result is about 34.99910, 105.00329.
    const double m = 1.0 - kEccentricitySquared * std::sin(r) * std::sin(r);
    const double s = std::sqrt(m);
    dLat = (dLat * 180.0) / ((kSemiMajorAxis * (1.0 - kEccentricitySquared)) / (m * s) * kPi);
    dLon = (dLon * 180.0) / (kSemiMajorAxis / s * std::cos(r) * kPi);
    return {wgs.latitude + dLat, wgs.longitude + dLon};
}

LatLon gcj02ToBd09(LatLon gcj)
{
    const double x = gcj.longitude;
    const double y = gcj.latitude;
    // The position is treated as a polar radius and angle. Both get a small wave, then the point
    // is turned back and shifted by constants; longitude is the cosine side because atan2 takes
    // latitude first.
    const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * kXPi);
    const double theta = std::atan2(y, x) + 0.000003 * std::cos(x * kXPi);
    return {z * std::sin(theta) + 0.006, z * std::cos(theta) + 0.0065};
}

LatLon mapPosition(LatLon wgs, int mapType)
{
    if (mapType == kMapOpenStreetMap)
        return wgs;
    // BD-09 is built on GCJ-02, so Baidu needs both steps in this order. Outside the box the first
    // step changes nothing, but the second still applies.
    const LatLon gcj = wgs84ToGcj02(wgs);
    return mapType == kMapBaidu ? gcj02ToBd09(gcj) : gcj;
}

QString gText(double value)
{
    return QString::asprintf("%g", value);
}

// Nine significant digits keep a position to about 10 cm; six ("%g") would put the car up to a
// hundred metres beside its route.
QString pointText(LatLon position)
{
    return QString::asprintf("%.9g,%.9g", position.longitude, position.latitude);
}

QString speedText(float speedKmh)
{
    // Six digits hide the noise of widening a float: 33.3f gives "33.3KM/h".
    return gText(double(speedKmh)) + QStringLiteral("KM/h");
}
