// The sample vehicle's drive around Beijing's Second Ring Road and the fixes along it.
#include "tools/samplegen/DriveRoute.h"

#include <algorithm>
#include <cmath>

namespace samplegen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6371000.0;
constexpr int kDepartureHour = 7;          // the vehicle sets off at 07:00 local time
constexpr int kLocalUtcOffset = 8 * 3600;  // Beijing time
constexpr int kLightCycle = 240;           // a red light every four minutes ...
constexpr int kLightWait = 25;             // ... that holds the vehicle this long

// A lap clockwise from Fuxingmen: east along Chang'an Avenue, north on the East Second Ring,
// west on the North Second Ring, south on the West Second Ring.
const RoutePoint kLap[] = {
    {39.90730, 116.35660},  // Fuxingmen
    {39.90750, 116.37450},  // Xidan
    {39.90780, 116.39750},  // Tiananmen
    {39.90820, 116.41800},  // Dongdan
    {39.90850, 116.43450},  // Jianguomen
    {39.92400, 116.43450},  // Chaoyangmen
    {39.93300, 116.43450},  // Dongsishitiao
    {39.94150, 116.43450},  // Dongzhimen
    {39.94900, 116.41700},  // Yonghegong
    {39.94900, 116.40800},  // Andingmen
    {39.94850, 116.38000},  // Deshengmen
    {39.94800, 116.37300},  // Jishuitan
    {39.94050, 116.35600},  // Xizhimen
    {39.93300, 116.35600},  // Chegongzhuang
    {39.92350, 116.35600},  // Fuchengmen
    {39.90730, 116.35660},  // back at Fuxingmen
};

double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

double bearing(const RoutePoint& a, const RoutePoint& b)
{
    const double phi1 = radians(a.latitude), phi2 = radians(b.latitude);
    const double dl = radians(b.longitude - a.longitude);
    const double y = std::sin(dl) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dl);
    const double deg = std::atan2(y, x) * 180.0 / kPi;
    return deg < 0 ? deg + 360.0 : deg;
}

}  // namespace

DriveRoute::DriveRoute() : route_(std::begin(kLap), std::end(kLap))
{
    cumulative_.push_back(0);
    for (size_t i = 1; i < route_.size(); ++i)
        cumulative_.push_back(cumulative_.back() + distance(route_[i - 1], route_[i]));
}

double DriveRoute::distance(const RoutePoint& a, const RoutePoint& b)
{
    const double phi1 = radians(a.latitude), phi2 = radians(b.latitude);
    const double dphi = phi2 - phi1;
    const double dl = radians(b.longitude - a.longitude);
    const double h = std::sin(dphi / 2) * std::sin(dphi / 2) +
        std::cos(phi1) * std::cos(phi2) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double DriveRoute::speedAt(int secondsDriven)
{
    if (secondsDriven < 0)
        return 0;
    const int inCycle = secondsDriven % kLightCycle;
    if (inCycle >= kLightCycle - kLightWait)
        return 0;  // waiting at the light
    // Pull away and brake over ten seconds either side of the stop; cruise in between.
    const double cruise = 42.0 + 14.0 * std::sin(2 * kPi * secondsDriven / 420.0);
    const int toStop = kLightCycle - kLightWait - inCycle;
    const double ramp = std::min({1.0, inCycle / 10.0, toStop / 10.0});
    return std::round(cruise * ramp * 10.0) / 10.0;
}

RoutePoint DriveRoute::pointAt(double metres, double* course) const
{
    const double lap = lapLength();
    double along = std::fmod(metres, lap);
    if (along < 0)
        along += lap;
    size_t i = 1;
    while (i + 1 < cumulative_.size() && cumulative_[i] < along)
        ++i;
    const RoutePoint& a = route_[i - 1];
    const RoutePoint& b = route_[i];
    const double span = cumulative_[i] - cumulative_[i - 1];
    const double f = span > 0 ? (along - cumulative_[i - 1]) / span : 0;
    if (course)
        *course = bearing(a, b);
    return {a.latitude + (b.latitude - a.latitude) * f, a.longitude + (b.longitude - a.longitude) * f};
}

recwriter::GpsFix DriveRoute::fixAt(const QDateTime& localTime) const
{
    const QTime departure(kDepartureHour, 0, 0);
    const int secondsDriven = departure.secsTo(localTime.time());
    double metres = 0;
    for (int s = 0; s < secondsDriven; ++s)
        metres += (speedAt(s) + speedAt(s + 1)) / 2 / 3.6;
    recwriter::GpsFix fix;
    const RoutePoint p = pointAt(metres, &fix.course);
    fix.latitude = p.latitude;
    fix.longitude = p.longitude;
    fix.speedKmh = speedAt(secondsDriven);
    fix.course = std::round(fix.course * 10.0) / 10.0;
    fix.status = 'A';
    QDateTime utc(localTime.date(), localTime.time(), Qt::UTC);
    fix.time = utc.addSecs(-kLocalUtcOffset);
    return fix;
}

}  // namespace samplegen
