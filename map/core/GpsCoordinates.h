// The coordinate systems of the map: WGS-84 as GPS receivers report it, GCJ-02 as maps of China
// use it, and Baidu's BD-09; and the texts the map page takes positions and speeds in.
#pragma once

#include <QString>

struct LatLon {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
};

// WGS-84 to GCJ-02. Positions outside the box around China (the box's bounds are inside) are
// returned unchanged.
LatLon wgs84ToGcj02(LatLon wgs);

// GCJ-02 to BD-09, for any position.
LatLon gcj02ToBd09(LatLon gcj);

// The position a map of the given type shows a WGS-84 fix at: map type 0 (Baidu) takes BD-09,
// 2 (OpenStreetMap) the fix unchanged, any other value (1, Google) GCJ-02.
LatLon mapPosition(LatLon wgs, int mapType);

// A number written like C's "%g": six significant digits, trailing zeros dropped.
QString gText(double value);

// "longitude,latitude", each written like "%.9g" (to about 10 cm): the point text of the page
// functions.
QString pointText(LatLon position);

// "%1KM/h" with the speed written like "%g".
QString speedText(float speedKmh);
