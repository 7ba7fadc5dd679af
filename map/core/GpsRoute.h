// The whole route of a recording: every GPS fix it holds with its moment in the recording, cut
// into lines where the vehicle was not seen driving (a fix without a position, a gap in time or in
// space), the speed colours of the legend, and the scripts that show the route on the map page.
#pragma once

#include "reader/GpsRecord.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

// One fix of the route, in WGS-84.
struct RouteFix {
    int64_t timestampMs = 0;  // the moment of the frame that carried it, as the recording stores it
    int64_t offsetMs = 0;     // the same from the start of the recording
    GpsFix fix;
    bool usable = false;  // a position to draw (see isUsableFix)
};

// The speed legend: the colour of a speed is that of the last band whose lower bound it reaches.
struct SpeedBand {
    double fromKmh;
    const char* colour;
};
constexpr int kSpeedBandCount = 5;
extern const SpeedBand kSpeedBands[kSpeedBandCount];
// The band of a speed (0 for below the first bound, a negative or not-a-number speed).
int speedBand(double kmh);

class GpsRoute {
public:
    // No line joins two fixes further apart than these.
    static constexpr int64_t kMaxGapMs = 10000;
    static constexpr double kMaxGapMetres = 200.0;

    GpsRoute() = default;
    // The route of the fixes, in the order given (the recording's order).
    explicit GpsRoute(std::vector<RouteFix> fixes);

    const std::vector<RouteFix>& fixes() const { return fixes_; }
    // The lines to draw, each the indexes of its fixes in order; a line has two fixes or more.
    const std::vector<std::vector<int>>& lines() const { return lines_; }
    int usableCount() const;
    bool isEmpty() const { return lines_.empty(); }

    // The last usable fix at or before the moment (the first usable one before it starts), -1
    // when the route has none.
    int fixAt(int64_t offsetMs) const;
    // The same for a frame's stored moment.
    int fixAtTimestamp(int64_t timestampMs) const;
    // The fix in force at a frame's stored moment: the last one at or before it, with or without
    // a position, unless it is more than kMaxGapMs old; -1 when there is none.
    int fixInForce(int64_t timestampMs) const;

private:
    std::vector<RouteFix> fixes_;
    std::vector<std::vector<int>> lines_;
};

// Great-circle distance in metres between two WGS-84 positions.
double distanceMetres(double lat1, double lon1, double lat2, double lon2);

// Any thread: reads the route from a recording's first file, through a reader of its own (as the
// information pass does), until stop is set. Moments count from the reader's first frame. An
// unreadable file gives an empty route.
GpsRoute readRecordingRoute(const QString& firstFile, const std::atomic<bool>* stop = nullptr);

// What the page shows besides the route: the legend's texts.
struct RouteTexts {
    QString legendTitle;  // "Speed"
    QString unit;         // "km/h" or "mph"
    double unitPerKmh = 1.0;
    QString decimalPoint = QStringLiteral(".");  // the language's, for the speeds in the tooltip
};

// The script that shows the route on either page (positions in the page's system for mapType),
// fitting the view to it when fitView is set, with the speed legend; a click on the route reports
// type "routefix" with the index of the nearest fix.
QString showRouteScript(const GpsRoute& route, int mapType, const RouteTexts& texts, bool fitView);
// The script that draws the route up to the fix strongly and the rest faintly.
QString routeProgressScript(int fixIndex);
// The script that removes the route and its legend.
QString clearRouteScript();
