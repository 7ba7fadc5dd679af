// The Leaflet page: head with Leaflet's files (served beside the page, see MapPageContent), a plain
// background that shows where no tile could be loaded (offline), the tile layer, a scale, and the
// page functions.
#include "map/core/LeafletPage.h"

#include "map/core/JsText.h"
#include "map/core/MapProvider.h"
#include "map/core/RoutePageLibrary.h"

#include <QStringList>

namespace {

// Builds the text of a Leaflet map page from a set of options. defaultLeafletPageOptions fills in
// the library folder, tile server and centre, and leafletMapPage joins the markup, the map setup,
// the fixed functions of kFunctions and the route library into one string. Positions travel as
// "longitude,latitude" text in both directions, and toLatLng in the page swaps them for Leaflet.
// In the page, receiveData is the single way back to the player.
const char* const kShanghai = "121.4737,31.2304";

// Markers and other overlays are kept in two arrays, tagged with vexaName and vexaType, which the
// delete functions search. Those loops run backwards because splice shifts the later entries down.
// An empty name makes deleteMarker remove all markers, while moveMarker ignores it. When two
// markers share a name, moveMarker takes the earliest added and deleteMarker the latest. Leaflet
// reads the tooltip and popup texts as HTML, so a name has to arrive already escaped. Several
// points come as one text separated by '|'.
const char* const kFunctions = R"JS(  var markers = [];
  var overlays = [];
  function toLatLng(point) {
    var lnglat = String(point).split(',');
    return L.latLng(parseFloat(lnglat[1]), parseFloat(lnglat[0]));
  }
  function getPoints(points) {
    var items = points.split('|');
    var result = [];
    for (var i = 0; i < items.length; i++) {
      result.push(toLatLng(items[i]));
    }
    return result;
  }
  function getBounds() {
    var bounds = map.getBounds();
    var center = map.getCenter();
    receiveData('bounds', [bounds.getWest(), bounds.getSouth(), bounds.getEast(), bounds.getNorth(), center.lng, center.lat, map.getZoom()].join(','));
  }
  function getZoom() {
    receiveData('zoom', map.getZoom());
  }
  function addMarker(name, addr, title, tips, width, point, action, animation, iconfile, iconindex) {
    var options = {};
    var labelOffset = [12, -10];
    if (iconfile != '') {
      options.icon = L.icon({iconUrl:iconfile, iconSize:[50, 50], iconAnchor:[25, 25], popupAnchor:[0, -25]});
      labelOffset = [25, -10];
    }
    var marker = L.marker(toLatLng(point), options).addTo(map);
    marker.vexaName = name;
    if (name != '') {
      marker.bindTooltip(name, {permanent:true, direction:'auto', offset:labelOffset, className:'vexa-label'});
    }
    if (title == '' && name != '') {
      title = '<div style="color:#CE5521;font-size:15px;">' + name + '</div>';
    }
    if (tips == '' && addr != '') {
      tips = '<table><tr style="vertical-align:top;line-height:25px;font-size:12px;"><td>速度：</td><td>' + addr + '</td></tr></table>';
    }
    if (action == 1) {
      marker.bindPopup(title + tips, {minWidth:width});
    } else if (action == 2) {
      marker.on('click', function() {
        receiveData('marker', '名称: ' + name + '  地址: ' + addr);
      });
    }
    markers.push(marker);
  }
  function moveMarker(name, point) {
    if (name == '') {
      return;
    }
    for (var i = 0; i < markers.length; i++) {
      if (markers[i].vexaName == name) {
        markers[i].setLatLng(toLatLng(point));
        return;
      }
    }
  }
  function deleteMarker(name) {
    for (var i = markers.length - 1; i >= 0; i--) {
      if (name == '' || markers[i].vexaName == name) {
        map.removeLayer(markers[i]);
        markers.splice(i, 1);
        if (name != '') {
          return;
        }
      }
    }
  }
  function deleteOverlay(type) {
    if (type == '' || type == 'Marker') {
      deleteMarker('');
    }
    for (var i = overlays.length - 1; i >= 0; i--) {
      if (type == '' || overlays[i].vexaType == type) {
        map.removeLayer(overlays[i]);
        overlays.splice(i, 1);
      }
    }
  }
  function centerPoint(point) {
    map.panTo(toLatLng(point));
  }
  function getProperty(color, weight, opacity) {
    return {color:color, weight:weight, opacity:opacity};
  }
  function addPolyline(points, color, weight, opacity) {
    var line = L.polyline(getPoints(points), getProperty(color, weight, opacity)).addTo(map);
    line.vexaType = 'Polyline';
    overlays.push(line);
  })JS";

// Set by tests only; read on the GUI thread.
QString& leafletFolderForTesting()
{
    // Returned by reference, so the setter and defaultLeafletPageOptions work on the same string;
    // it is created on first use.
    static QString folder;
    return folder;
}

}  // namespace

void setLeafletFolderForTesting(const QString& folder)
{
    // Affects options made afterwards, not those already handed out. An empty folder brings back
    // the built-in one.
    leafletFolderForTesting() = folder;
}

LeafletPageOptions defaultLeafletPageOptions()
{
    LeafletPageOptions options;
    options.leafletFolder = leafletFolderForTesting().isEmpty()
        ? QString::fromLatin1(mapprovider::kLeafletFolder)
        : leafletFolderForTesting();
    options.tileServer = QString::fromLatin1(mapprovider::kTileServer);
    options.centerPoint = QString::fromLatin1(kShanghai);
    return options;
}

QString leafletMapPage(const LeafletPageOptions& o)
{
    QStringList lines;
    // The script stands after the map's div, since L.map looks the element up at once. Each arg
    // call belongs to the literal just before it. Where two texts go in, they are passed in one
    // call, so a "%2" inside the first is not taken for a placeholder. Option texts put into the
    // script are quoted by jsString, while the title gets HTML escapes. The scale's _updateMetric
    // is replaced before the control is added, so the first label already uses the given unit
    // names; 2000 metres, for example, is shown as 2 and the kilometre text. The underscored
    // members are Leaflet internals, to be checked when Leaflet is updated.
    lines
        << QStringLiteral("<html>") << QStringLiteral("<head>")
        << QStringLiteral("<title>%1</title>").arg(o.title.toHtmlEscaped())
        << QStringLiteral("<meta charset=\"utf-8\">")
        << QStringLiteral("<meta name=\"viewport\" content=\"initial-scale=1, maximum-scale=1, "
                          "user-scalable=no, width=device-width\">")
        << QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"leaflet/leaflet.css\"/>")
        << QStringLiteral("<script type=\"text/javascript\" src=\"leaflet/leaflet.js\"></script>")
        << QStringLiteral("<style type=\"text/css\">")
        << QStringLiteral("  html,body{height:100%;width:100%;margin:0px;padding:0px;}")
        << QStringLiteral("  #map{height:100%;width:100%;background:#E9E5DC;}")
        << QStringLiteral(
               "  .vexa-label{background:#FFFFFF;border:1px solid #CE5521;color:#333333;font-size:12px;"
               "padding:1px 4px;}")
        << QStringLiteral("</style>") << QStringLiteral("</head>") << QStringLiteral("<body>")
        << QStringLiteral("  <div id='map'></div>") << QStringLiteral("</body>")
        << QStringLiteral("<script type=\"text/javascript\">")
        << QStringLiteral("  function receiveData(type, data) {")
        << QStringLiteral("    objName_receiveData(type, data);") << QStringLiteral("  }")
        << QStringLiteral("  var map = L.map('map', {minZoom:%1, maxZoom:%2});")
               .arg(QString::number(o.minZoom), QString::number(o.maxZoom))
        << QStringLiteral(
               "  L.tileLayer(%1, {maxZoom:%2, attribution:'&copy; OpenStreetMap contributors'}).addTo(map);")
               .arg(jsString(o.tileServer), QString::number(o.maxZoom))
        << QStringLiteral("  map.attributionControl.setPrefix(false);")
        << QStringLiteral("  var scale = L.control.scale({imperial:false, position:'topright'});")
        // Leaflet writes its metric scale in "m" and "km": the page's own unit names instead.
        << QStringLiteral("  scale._updateMetric = function(maxMeters) {")
        << QStringLiteral("    var meters = this._getRoundNum(maxMeters);")
        << QStringLiteral("    var label = meters < 1000 ? meters + ' ' + %1 : (meters / 1000) + ' ' + %2;")
               .arg(jsString(o.metres), jsString(o.kilometres))
        << QStringLiteral("    this._updateScale(this._mScale, label, meters / maxMeters);")
        << QStringLiteral("  };") << QStringLiteral("  scale.addTo(map);")
        << QStringLiteral("  map.setView(toLatLng(%1), %2);")
               .arg(jsString(o.centerPoint), QString::number(o.zoom));
    if (o.reportClicks) {
        // The clicked position is sent longitude first, the order in which toLatLng reads points.
        lines << QStringLiteral("  map.on('click', function(e) {")
              << QStringLiteral("    receiveData('point', e.latlng.lng + ',' + e.latlng.lat);")
              << QStringLiteral("  });");
    }
    // The setView line above already calls toLatLng, which works because function declarations are
    // hoisted within a script; the markers and overlays arrays, being variables, are filled in
    // only when execution gets here. The literal is decoded as UTF-8 for its Chinese labels, and
    // split so that its lines get the same CRLF ends as the rest.
    lines << QString::fromUtf8(kFunctions).split(QLatin1Char('\n'))
          << routePageLibrary(RoutePage::Leaflet, QString()) << QStringLiteral("</script>")
          << QStringLiteral("</html>");
    return lines.join(QStringLiteral("\r\n"));
}
