// A recording's GPS track as GPX 1.1, CSV, GeoJSON or KML 2.2 documents.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

struct GpsFix;

struct TrackPoint {
    double latitude = 0;   // WGS-84 degrees, negative south
    double longitude = 0;  // WGS-84 degrees, negative west
    double speedKmh = 0;
    QDateTime time;  // UTC; invalid when the fix carries no time
};

enum class TrackFormat { Gpx, Csv, GeoJson, Kml };

// The point of a fix read from a recording: its position, speed and (where it has one) UTC time.
TrackPoint trackPointOf(const GpsFix& fix);

// The format named "gpx", "csv", "geojson" or "kml"; false for any other name.
bool trackFormatNamed(const QString& name, TrackFormat* format);

// Whether a point can stand in any of the formats: latitude within ±90, longitude from -180 up
// to (not including) 180, and the speed a finite number.
bool isPlottable(const TrackPoint& point);

// The document. name names the track (the vehicle). Every point is written; an empty list gives
// a valid document without points. CSV adds each point's GCJ-02 and BD-09 position.
QByteArray trackDocument(TrackFormat format, const std::vector<TrackPoint>& points, const QString& name);
