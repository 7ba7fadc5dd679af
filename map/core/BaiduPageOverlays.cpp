// QMapBaiDu: the parts of the page the generator's lists fill in after the function library:
// fixed markers, the drawing tool, fixed overlays and the route.
#include "map/core/BaiduPageLibrary.h"
#include "map/core/JsText.h"
#include "map/core/QMapBaiDu.h"

namespace {

// The points of an overlay written as API points and joined by ",".
QString apiPoints(const QString& flag, const QStringList& points)
{
    // An empty list of points gives an empty text, which the callers place between square brackets
    // as an empty array.
    QStringList written;
    for (const QString& point : points)
        written << QStringLiteral("new %1.Point(%2)").arg(flag, jsPointArguments(point));
    return written.join(QLatin1Char(','));
}

}  // namespace

// The markers are written as data with a loop that hands each one to the library's addMarker, so
// the page needs the function library as well.
void QMapBaiDu::appendFixedMarkers(QStringList& lines) const
{
    const int count = markerNames.size();
    // The three lists are read in parallel by index. If their sizes differ, no marker is written,
    // since a name could otherwise be paired with another marker's point.
    if (count == 0 || markerAddrs.size() != count || markerPoints.size() != count)
        return;
    QStringList entries;
    // The three texts go in with one arg() call, which fills the places in a single pass. With
    // chained calls, a name containing "%2" would be taken for a place and swallow the address.
    for (int i = 0; i < count; ++i)
        entries << QStringLiteral("    {name:\"%1\", addr:\"%2\", point:\"%3\"}")
                       .arg(jsStringText(markerNames.at(i)), jsStringText(markerAddrs.at(i)),
                            jsStringText(markerPoints.at(i)));
    // The address is the one addMarker compares with the sprite, and the loop index is passed as
    // iconindex, so the first marker shows picture 0, the second picture 1. Action 2 makes a click
    // report name and address through receiveData instead of opening a window; animation 0 leaves
    // the marker still.
    lines << QStringLiteral("  var markers = [") << entries.join(QStringLiteral(",\r\n"))
          << QStringLiteral("  ];") << QStringLiteral("  for (var i = 0; i < markers.length; i++) {")
          << QStringLiteral("    var iconfile = %1;").arg(jsString(markerSpriteAddress()))
          << QStringLiteral("    addMarker(markers[i].name, markers[i].addr, '', '', 60, markers[i].point, "
                            "2, 0, iconfile, i);")
          << QStringLiteral("  }");
}

void QMapBaiDu::appendDrawingTool(QStringList& lines) const
{
    if (showOverlayTool)
        lines << baiduDrawingTool(apiFlag());
}

void QMapBaiDu::appendOverlays(QStringList& lines) const
{
    const int count = overlayTypes.size();
    // Types and points belong together by index, so lists of different size write no overlay at
    // all.
    if (count == 0 || overlayPoints.size() != count)
        return;
    for (int i = 0; i < count; ++i)
        appendOverlay(lines, i, overlayTypes.at(i), overlayPoints.at(i));
}

// Cases that end in break have declared a page variable called name, which the shared tail adds to
// the map. Cases that return have either written nothing or added their overlays themselves.
void QMapBaiDu::appendOverlay(QStringList& lines, int index, OverlayType type,
                              const QStringList& points) const
{
    const QString f = apiFlag();
    const QString r = propertyText();
    const QString number = QString::number(index);
    // Helper variables count from 1 while the overlays count from 0: at index 0 a circle is
    // circle0 and its centre point1. The numbers keep variables of different overlays apart in the
    // page's script.
    const QString next = QString::number(index + 1);
    // value(0) yields an empty text for an empty list where at(0) would be out of range; this runs
    // before the type is known, and some types need no point.
    const QString first = jsPointArguments(points.value(0));
    QString name;
    switch (type) {
    case Marker:
        name = QStringLiteral("marker") + number;
        lines << QStringLiteral("  var %2 = new %1.Marker(new %1.Point(%3));").arg(f, name, first);
        break;
    case Polyline:
        name = QStringLiteral("polyline") + number;
        lines
            << QStringLiteral("  var %2 = new %1.Polyline([%3], %4);").arg(f, name, apiPoints(f, points), r);
        break;
    case Polygon:
        name = QStringLiteral("polygon") + number;
        lines << QStringLiteral("  var %2 = new %1.Polygon([%3], %4);").arg(f, name, apiPoints(f, points), r);
        break;
    // The two points are opposite corners, and the other two are mixed from them. From 116.3,39.9
    // and 116.5,39.8 the path is 116.3,39.9, then 116.5,39.9, then 116.5,39.8, then 116.3,39.8.
    // Further points are ignored.
    case Rectangle: {
        if (points.size() < 2)
            return;
        name = QStringLiteral("rectangle") + number;
        const QString start = QStringLiteral("pStart") + next;
        const QString end = QStringLiteral("pEnd") + next;
        const QString corner = QStringLiteral("    new %1.Point(%2.lng, %3.lat)");
        lines << QStringLiteral("  var %2 = new %1.Point(%3);").arg(f, start, first)
              << QStringLiteral("  var %2 = new %1.Point(%3);").arg(f, end, jsPointArguments(points.at(1)))
              << QStringLiteral("  var %2 = new %1.Polygon([").arg(f, name)
              << corner.arg(f, start, start) + QLatin1Char(',')
              << corner.arg(f, end, start) + QLatin1Char(',') << corner.arg(f, end, end) + QLatin1Char(',')
              << corner.arg(f, start, end) << QStringLiteral("  ], %1);").arg(r);
        break;
    }
    // The second entry is the radius, not a point: "500" is written as 500, and text that is not a
    // whole number becomes 0.
    case Circle:
        if (points.size() < 2)
            return;
        name = QStringLiteral("circle") + number;
        lines << QStringLiteral("  var point%2 = new %1.Point(%3);").arg(f, next, first)
              << QStringLiteral("  var %2 = new %1.Circle(point%3, %4, %5);")
                     .arg(f, name, next, QString::number(points.at(1).toInt()), r);
        break;
    // The class lives in a namespace of its own, the flag followed by Lib, so that script must be
    // loaded in the page too.
    case CurveLine:
        name = QStringLiteral("curveline") + number;
        lines << QStringLiteral("  var points%1 = [%2];").arg(next, apiPoints(f, points))
              << QStringLiteral("  var %2 = new %1Lib.CurveLine(points%3, %4);").arg(f, name, next, r);
        break;
    // Here the first entry is a city name. The boundary adds its own polygons, hence the return
    // past the shared addOverlay.
    case Boundary:
        appendBoundary(lines, points.value(0));
        return;
    case MarkerClusterer: {
        QStringList markers;
        for (const QString& point : points)
            markers << QStringLiteral("new %1.Marker(new %1.Point(%2))").arg(f, jsPointArguments(point));
        lines << QStringLiteral("  var markers = [%1];").arg(markers.join(QLatin1Char(',')))
              << QStringLiteral(
                     "  var markerClusterer = new BMapLib.MarkerClusterer(map, {markers:markers});");
        // The clusterer receives the map and puts its markers there itself, so there is no single
        // overlay to add.
        return;
    }
    default:
        return;
    }
    lines << QStringLiteral("  map.addOverlay(%1);").arg(name);
    // Both calls follow addOverlay, the same order that addMarker and addCurveLine keep in the
    // library.
    if (type == Marker)
        lines << QStringLiteral("  %1.setAnimation(BMAP_ANIMATION_BOUNCE);").arg(name);
    else if (type == CurveLine)
        lines << QStringLiteral("  %1.enableEditing();").arg(name);
}

void QMapBaiDu::appendBoundary(QStringList& lines, const QString& cityName) const
{
    const QString r = propertyText();
    // A local map asks no service: the page must already hold a boundarys array whose items have
    // points, and cityName is not used.
    if (mapLocal) {
        lines
            << QStringLiteral("  var count = boundarys.length;")
            << QStringLiteral("  for (var i = 0; i < count; i++) {")
            << QStringLiteral("    var provarea = new %1.Polygon(boundarys[i].points, %2);").arg(apiFlag(), r)
            << QStringLiteral("    map.addOverlay(provarea);") << QStringLiteral("  }");
        return;
    }
    // The answer comes later through the callback, and clearOverlays runs only then, so it also
    // removes overlays the page added in the meantime. The points of all the rings are gathered to
    // fit the view around the whole area. Unlike addBoundary, this does not fill the library's
    // polygons array, so getBoundary does not report these polygons.
    lines << QStringLiteral("  var bdary = new %1.Boundary();").arg(apiFlag())
          << QStringLiteral("  bdary.get(\"%1\", function(rs) {").arg(jsStringText(cityName))
          << QStringLiteral("    map.clearOverlays();")
          << QStringLiteral("    var count = rs.boundaries.length;") << QStringLiteral("    if (count > 0) {")
          << QStringLiteral("      console.log(rs.boundaries);")
          << QStringLiteral("      receiveData('boundary', rs.boundaries);")
          << QStringLiteral("      var pointArray = [];")
          << QStringLiteral("      for (var i = 0; i < count; i++) {")
          << QStringLiteral("        var ply = new %1.Polygon(rs.boundaries[i], %2);").arg(apiFlag(), r)
          << QStringLiteral("        map.addOverlay(ply);")
          << QStringLiteral("        pointArray = pointArray.concat(ply.getPath());")
          << QStringLiteral("      }") << QStringLiteral("      map.setViewport(pointArray);")
          << QStringLiteral("    }") << QStringLiteral("  });");
}

void QMapBaiDu::appendRoute(QStringList& lines) const
{
    if (startAddr.isEmpty() || endAddr.isEmpty())
        return;
    // Only the start is examined: a comma there means both ends are written as coordinates,
    // otherwise both are written as place names. The two must therefore be of the same kind.
    if (startAddr.contains(QLatin1Char(','))) {
        lines << QStringLiteral("  var p1 = new %1.Point(%2);").arg(apiFlag(), jsPointArguments(startAddr))
              << QStringLiteral("  var p2 = new %1.Point(%2);").arg(apiFlag(), jsPointArguments(endAddr));
    } else {
        lines << QStringLiteral("  var p1 = \"%1\";").arg(jsStringText(startAddr))
              << QStringLiteral("  var p2 = \"%1\";").arg(jsStringText(endAddr));
    }
    // routeType is used as an index, so this order must follow the values of its enum.
    static const char* const kRouteClasses[] = {"TransitRoute", "DrivingRoute", "WalkingRoute",
                                                "RidingRoute"};
    // Without a route object of a known kind there is nothing to search with.
    if (routeType >= sizeof kRouteClasses / sizeof kRouteClasses[0])
        return;
    // The policy is written as a plain number, so the enum's values have to be those the API
    // expects.
    const QString options =
        QStringLiteral("{renderOptions:{map:map, panel:\"result\"}, policy:%1}").arg(int(policyType));
    // The callback is set before the search starts so that its answer is not missed. A failed
    // search reports nothing; otherwise only the first plan is used, sending "duration|distance"
    // and then one list of "lng,lat" texts for each route.
    lines << QStringLiteral("  var route = new %1.%2(map, %3);")
                 .arg(apiFlag(), QLatin1String(kRouteClasses[routeType]), options)
          << QStringLiteral("  route.setSearchCompleteCallback(function(results) {")
          << QStringLiteral("    if (route.getStatus() != BMAP_STATUS_SUCCESS) {")
          << QStringLiteral("      return;") << QStringLiteral("    }")
          << QStringLiteral("    var plan = results.getPlan(0);") << QStringLiteral("    var routes = [];")
          << QStringLiteral("    for (var i = 0; i < plan.getNumRoutes(); i++) {")
          << QStringLiteral("      var path = plan.getRoute(i).getPath();")
          << QStringLiteral("      var points = [];")
          << QStringLiteral("      for (var j = 0; j < path.length; j++) {")
          << QStringLiteral("        points.push(path[j].lng + ',' + path[j].lat);")
          << QStringLiteral("      }") << QStringLiteral("      routes.push(points);")
          << QStringLiteral("    }")
          << QStringLiteral(
                 "    receiveData('routeresult', plan.getDuration(true) + '|' + plan.getDistance(true));")
          << QStringLiteral("    receiveData('routepoints', routes);") << QStringLiteral("  });")
          << QStringLiteral("  route.search(p1, p2);");
}
