// The route functions both map pages define: showRoute(data) draws a recording's whole route
// coloured by speed (faint ahead of the car, strong behind it, thinned to what the zoom level
// shows) with its legend, routeProgress(index) moves the boundary between the two,
// clearRoute() removes both; a click on the route reports "routefix" with the nearest fix's index
// and a tooltip gives that fix's time and speed. turnMarker(name, degrees) turns a marker's
// picture to a heading and keepInView(point) pans only when the point has left the view.
#pragma once

#include <QString>
#include <QStringList>

enum class RoutePage { Baidu, Leaflet };

// The lines of the functions for the page; flag is the Baidu API namespace (unused for Leaflet).
QStringList routePageLibrary(RoutePage page, const QString& flag);
