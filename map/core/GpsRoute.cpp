// The route of a recording: read in the background, cut into lines, and shown by the route
// functions of the map pages (showRoute, routeProgress, clearRoute).
#include "map/core/GpsRoute.h"

#include "map/core/GpsCoordinates.h"
#include "map/core/JsText.h"
#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <cmath>
#include <memory>

// Reads a recording's fixes, groups the usable ones into drawable lines and writes the JavaScript
// calls that show them. Data flows one way: readRecordingRoute collects RouteFix values, the
// GpsRoute constructor derives lines_ from fixes_, and showRouteScript turns both into one object
// literal. Indexes into fixes_ are what the lines, the lookups and the page have in common, so a
// fix without a position keeps its place in the list instead of being removed. The bands must stay
// in ascending order of their bounds, because speedBand keeps the last one reached.
const SpeedBand kSpeedBands[kSpeedBandCount] = {
    {0.0, "#D7263D"},   // standing or crawling
    {20.0, "#F46036"},  // town traffic
    {40.0, "#F2C14E"},  // town roads
    {60.0, "#8CC152"},  // open roads
    {90.0, "#1B998B"},  // motorway
};

int speedBand(double kmh)
{
    int band = 0;
    // There is no early exit: 45 km/h passes 20 and 40, fails 60 and 90, and ends as band 2.
    for (int i = 1; i < kSpeedBandCount; ++i) {
        if (kmh >= kSpeedBands[i].fromKmh)
            band = i;
    }
    return band;
}

double distanceMetres(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kEarthRadius = 6371000.0;
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    const double dLat = (lat2 - lat1) * kRadians;
    const double dLon = (lon2 - lon1) * kRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
        std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root slightly above 1 for points on opposite sides of the globe, and
    // asin would then give NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

namespace {

bool joins(const RouteFix& from, const RouteFix& to)
{
    const int64_t gap = to.offsetMs - from.offsetMs;
    // A moment that steps backwards gives a negative gap and breaks the line too. A gap of exactly
    // 10000 ms still joins, 10001 ms does not.
    return gap >= 0 && gap <= GpsRoute::kMaxGapMs &&
        distanceMetres(from.fix.latitude, from.fix.longitude, to.fix.latitude, to.fix.longitude) <=
        GpsRoute::kMaxGapMetres;
}

}  // namespace

GpsRoute::GpsRoute(std::vector<RouteFix> fixes) : fixes_(std::move(fixes))
{
    std::vector<int> line;
    auto closeLine = [&] {
        // A lone fix makes no line, though it stays in fixes_ and the lookups still find it.
        if (line.size() >= 2)
            lines_.push_back(line);
        line.clear();
    };
    for (int i = 0; i < int(fixes_.size()); ++i) {
        if (!fixes_[i].usable) {
            closeLine();
            continue;
        }
        // The old line is closed before the index is added, so the fix after a gap becomes the
        // first of the next line.
        if (!line.empty() && !joins(fixes_[line.back()], fixes_[i]))
            closeLine();
        line.push_back(i);
    }
    // The last line has no break after it, so it has to be closed here.
    closeLine();
}

int GpsRoute::usableCount() const
{
    int count = 0;
    for (const RouteFix& f : fixes_)
        count += f.usable ? 1 : 0;
    return count;
}

int GpsRoute::fixAt(int64_t offsetMs) const
{
    int found = -1;
    for (int i = 0; i < int(fixes_.size()); ++i) {
        if (!fixes_[i].usable)
            continue;
        // Relies on offsets that ascend. With usable fixes at 1000 and 2000, asking for 1500 stops
        // at the second and returns the first; asking for 500 stops at once with nothing found and
        // returns the first as well.
        if (fixes_[i].offsetMs > offsetMs)
            return found >= 0 ? found : i;
        found = i;
    }
    return found;
}

int GpsRoute::fixAtTimestamp(int64_t timestampMs) const
{
    if (fixes_.empty())
        return -1;
    // A fix's timestamp less its offset is the start of the recording. With a first fix at
    // timestamp 5000 and offset 200 the start is 4800, so timestamp 6000 becomes offset 1200.
    return fixAt(timestampMs - (fixes_.front().timestampMs - fixes_.front().offsetMs));
}

int GpsRoute::fixInForce(int64_t timestampMs) const
{
    int found = -1;
    for (int i = 0; i < int(fixes_.size()) && fixes_[i].timestampMs <= timestampMs; ++i)
        found = i;
    // The test for -1 must come first, since the second half indexes fixes_ with found.
    if (found < 0 || timestampMs - fixes_[found].timestampMs > kMaxGapMs)
        return -1;
    return found;
}

GpsRoute readRecordingRoute(const QString& firstFile, const std::atomic<bool>* stop)
{
    std::vector<RouteFix> fixes;
    std::unique_ptr<QFileReader> reader(createFileReader(firstFile, 0, false));
    if (!reader)
        return GpsRoute();
    const int64_t start = int64_t(reader->startTime());
    // The flag is looked at once per frame; a stopped read returns the route of the fixes gathered
    // so far.
    while (!stop || !stop->load()) {
        QMemUnit* raw = nullptr;
        const bool got = reader->readFrame(0, &raw, false);
        // Ownership is taken before the result is tested, so the unit is freed on the break and on
        // each continue below.
        std::unique_ptr<QMemUnit> unit(raw);
        if (!got || !unit)
            break;
        FrameHeader header;
        RouteFix point;
        if (!decodeRecordHeader(*unit, header) || header.type() != FrameGps ||
            !gpsFixFromPayload(unit->payload().data, unit->payload().size, point.fix))
            continue;
        point.timestampMs = int64_t(header.timestamp);
        point.offsetMs = point.timestampMs - start;
        // A file that stores the fix once per channel hands it on again at the same moment.
        if (!fixes.empty() && fixes.back().timestampMs == point.timestampMs)
            continue;
        // Unusable fixes are stored as well: they are what makes the constructor end a line.
        point.usable = isUsableFix(point.fix);
        fixes.push_back(point);
    }
    return GpsRoute(std::move(fixes));
}

namespace {

QString number(double value, int decimals)
{
    // A NaN or infinity would be printed as a word that is no JavaScript number, so it becomes 0.
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("0");
}

// The second of the UTC day of a fix, -1 when it carries no time.
int secondOfDay(const GpsFix& fix)
{
    return fix.hasTime ? fix.hour * 3600 + fix.minute * 60 + fix.second : -1;
}

// [longitude, latitude, km/h, second of the UTC day, speed band] per fix, null for a fix without a
// position: the page's indexes are the route's.
void appendPoints(QString& out, const GpsRoute& route, int mapType)
{
    out += QLatin1String("pts:[");
    bool first = true;
    for (const RouteFix& f : route.fixes()) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        if (!f.usable) {
            out += QLatin1String("null");
            continue;
        }
        // The band is taken from the unrounded speed: 39.96 is written as 40.0 but keeps band 1.
        const LatLon at = mapPosition({f.fix.latitude, f.fix.longitude}, mapType);
        out += QLatin1Char('[') + number(at.longitude, 6) + QLatin1Char(',') + number(at.latitude, 6) +
            QLatin1Char(',') + number(f.fix.speedKmh, 1) + QLatin1Char(',') +
            QString::number(secondOfDay(f.fix)) + QLatin1Char(',') +
            QString::number(speedBand(f.fix.speedKmh)) + QLatin1Char(']');
    }
    out += QLatin1Char(']');
}

// Each line as the first and last index of its fixes (a line's fixes are consecutive).
void appendLines(QString& out, const GpsRoute& route)
{
    out += QLatin1String(",lines:[");
    bool first = true;
    for (const std::vector<int>& line : route.lines()) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        // A line of fixes 3, 4 and 5 is written as [3,5].
        out += QLatin1Char('[') + QString::number(line.front()) + QLatin1Char(',') +
            QString::number(line.back()) + QLatin1Char(']');
    }
    out += QLatin1Char(']');
}

void appendLegend(QString& out, const RouteTexts& texts)
{
    out += QLatin1String(",legend:{title:") + jsString(texts.legendTitle) + QLatin1String(",unit:") +
        jsString(texts.unit) + QLatin1String(",factor:") + number(texts.unitPerKmh, 9) +
        QLatin1String(",decimal:") + jsString(texts.decimalPoint) + QLatin1String(",bands:[");
    for (int i = 0; i < kSpeedBandCount; ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QLatin1Char('[') + number(kSpeedBands[i].fromKmh, 1) + QLatin1Char(',') +
            jsString(QLatin1String(kSpeedBands[i].colour)) + QLatin1Char(']');
    }
    out += QLatin1String("]}");
}

}  // namespace

QString showRouteScript(const GpsRoute& route, int mapType, const RouteTexts& texts, bool fitView)
{
    QString out;
    // Forty characters per fix is an estimate that saves reallocations; the string still grows
    // when it is exceeded.
    out.reserve(int(route.fixes().size()) * 40 + 1024);
    out += QLatin1String("showRoute({");
    // The points must come first: appendLines and appendLegend each begin with the comma that
    // separates them from what precedes.
    appendPoints(out, route, mapType);
    appendLines(out, route);
    appendLegend(out, texts);
    out += QLatin1String(",fit:") + QLatin1String(fitView ? "true" : "false") + QLatin1String("})");
    return out;
}

QString routeProgressScript(int fixIndex)
{
    return QStringLiteral("routeProgress(%1)").arg(fixIndex);
}

QString clearRouteScript()
{
    return QStringLiteral("clearRoute()");
}
