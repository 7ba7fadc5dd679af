// The route functions: one part shared by both pages, and for each page the few functions that
// draw with its map library ({F} stands for the Baidu API namespace).
#include "map/core/RoutePageLibrary.h"

namespace {

// Holds the JavaScript as text and hands it out as script lines. The shared part turns fixes into
// coloured runs and draws them through routeLine, routeRemoveLine, routeHideTip, routeZoomLevel
// and routeFitView, which each page part defines. showRoute clears the old route before it stores
// the new data; a zoom end thins and redraws everything, routeProgress only the part behind.
// Thinning keeps a line's ends, band changes and fixes at least 3 pixels from the last kept.
// Neighbouring runs share a fix, so bands 0,0,1,1 give runs 0-2 and 2-3 without a gap. Line ranges
// must ascend, because routeDrawBehind stops at the first one past the position.
const char* const kShared = R"JS(  var routeData = null;
  var routeAhead = [];
  var routeBehind = [];
  var routeKept = [];
  var routeShownTo = -1;
  var routeLegendBox = null;
  function routePixel(p, zoom) {
    var scale = 256 * Math.pow(2, zoom);
    var lat = Math.max(-85, Math.min(85, p[1])) * Math.PI / 180;
    return [(p[0] + 180) / 360 * scale, (1 - Math.log(Math.tan(lat) + 1 / Math.cos(lat)) / Math.PI) / 2 * scale];
  }
  function routeThin() {
    routeKept = [];
    var zoom = routeZoomLevel();
    for (var l = 0; l < routeData.lines.length; l++) {
      var first = routeData.lines[l][0];
      var last = routeData.lines[l][1];
      var kept = [first];
      var at = routePixel(routeData.pts[first], zoom);
      for (var i = first + 1; i <= last; i++) {
        var p = routeData.pts[i];
        var px = routePixel(p, zoom);
        var bandChanges = p[4] != routeData.pts[kept[kept.length - 1]][4];
        if (i == last || bandChanges || Math.abs(px[0] - at[0]) + Math.abs(px[1] - at[1]) >= 3) {
          kept.push(i);
          at = px;
        }
      }
      routeKept.push(kept);
    }
  }
  function routeRuns(indexes, opacity, weight, into) {
    var start = 0;
    for (var i = 1; i <= indexes.length; i++) {
      var ends = i == indexes.length || routeData.pts[indexes[i]][4] != routeData.pts[indexes[start]][4];
      if (!ends) {
        continue;
      }
      var run = [];
      for (var j = start; j <= Math.min(i, indexes.length - 1); j++) {
        run.push(routeData.pts[indexes[j]]);
      }
      if (run.length >= 2) {
        into.push(routeLine(run, routeData.legend.bands[routeData.pts[indexes[start]][4]][1], opacity, weight));
      }
      start = i;
    }
  }
  function routeDrop(lines) {
    for (var i = 0; i < lines.length; i++) {
      routeRemoveLine(lines[i]);
    }
    lines.length = 0;
  }
  function routeDrawBehind() {
    routeDrop(routeBehind);
    if (routeShownTo < 0) {
      return;
    }
    for (var l = 0; l < routeKept.length; l++) {
      var kept = routeKept[l];
      if (kept[0] > routeShownTo) {
        break;
      }
      var upTo = [];
      for (var i = 0; i < kept.length && kept[i] <= routeShownTo; i++) {
        upTo.push(kept[i]);
      }
      if (upTo[upTo.length - 1] != routeShownTo && routeShownTo <= kept[kept.length - 1]) {
        upTo.push(routeShownTo);
      }
      routeRuns(upTo, 0.95, 6, routeBehind);
    }
  }
  function routeRedraw() {
    if (routeData == null) {
      return;
    }
    routeDrop(routeAhead);
    routeThin();
    for (var l = 0; l < routeKept.length; l++) {
      routeRuns(routeKept[l], 0.4, 5, routeAhead);
    }
    routeDrawBehind();
  }
  function routeProgress(index) {
    if (routeData == null || index == routeShownTo) {
      return;
    }
    routeShownTo = index;
    routeDrawBehind();
  }
  function routeNearest(lng, lat) {
    var best = -1;
    var bestDistance = 0;
    var across = Math.cos(lat * Math.PI / 180);
    for (var i = 0; i < routeData.pts.length; i++) {
      var p = routeData.pts[i];
      if (p == null) {
        continue;
      }
      var dx = (p[0] - lng) * across;
      var dy = p[1] - lat;
      var d = dx * dx + dy * dy;
      if (best < 0 || d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
    return best;
  }
  function routeTwo(n) {
    return (n < 10 ? '0' : '') + n;
  }
  function routeTip(index) {
    var p = routeData.pts[index];
    var speed = (p[2] * routeData.legend.factor).toFixed(1).replace('.', routeData.legend.decimal) + ' ' + routeData.legend.unit;
    if (p[3] < 0) {
      return speed;
    }
    return routeTwo(Math.floor(p[3] / 3600)) + ':' + routeTwo(Math.floor(p[3] / 60) % 60) + ':' + routeTwo(p[3] % 60) + ' UTC  ' + speed;
  }
  function routeClicked(lng, lat) {
    var index = routeNearest(lng, lat);
    if (index >= 0) {
      receiveData('routefix', index);
    }
  }
  function routeLegend() {
    var legend = routeData.legend;
    var box = document.createElement('div');
    box.id = 'vexaRouteLegend';
    box.style.cssText = 'position:fixed;left:6px;bottom:18px;z-index:1000;background:rgba(255,255,255,0.85);' +
      'border:1px solid #999;padding:3px 6px;font:11px sans-serif;color:#222;';
    var title = document.createElement('div');
    title.textContent = legend.title + ' (' + legend.unit + ')';
    box.appendChild(title);
    for (var i = 0; i < legend.bands.length; i++) {
      var row = document.createElement('div');
      var swatch = document.createElement('span');
      swatch.style.cssText = 'display:inline-block;width:14px;height:4px;margin-right:4px;vertical-align:middle;background:' + legend.bands[i][1];
      row.appendChild(swatch);
      var label = document.createElement('span');
      var from = Math.round(legend.bands[i][0] * legend.factor);
      label.textContent = i + 1 < legend.bands.length ? from + '\u2013' + Math.round(legend.bands[i + 1][0] * legend.factor) : '\u2265 ' + from;
      row.appendChild(label);
      box.appendChild(row);
    }
    document.body.appendChild(box);
    routeLegendBox = box;
  }
  function showRoute(data) {
    clearRoute();
    routeData = data;
    routeLegend();
    routeRedraw();
    if (data.fit) {
      routeFit();
    }
  }
  function routeFit() {
    var west = 180, south = 90, east = -180, north = -90;
    for (var i = 0; i < routeData.pts.length; i++) {
      var p = routeData.pts[i];
      if (p == null) {
        continue;
      }
      west = Math.min(west, p[0]);
      east = Math.max(east, p[0]);
      south = Math.min(south, p[1]);
      north = Math.max(north, p[1]);
    }
    if (west <= east) {
      routeFitView(west, south, east, north);
    }
  }
  function clearRoute() {
    if (routeData != null) {
      routeDrop(routeAhead);
      routeDrop(routeBehind);
    }
    routeHideTip();
    if (routeLegendBox != null) {
      routeLegendBox.parentNode.removeChild(routeLegendBox);
      routeLegendBox = null;
    }
    routeData = null;
    routeKept = [];
    routeShownTo = -1;
  })JS";

// Leaflet takes latitude first, so routeLine and routeFitView swap the longitude-first order of
// the fixes. routeHideTip is empty because a tooltip is bound to its line and goes with it, but
// clearRoute calls it on both pages. turnMarker wraps the marker's _setPos because Leaflet
// rewrites the icon's transform when it places the marker, which would drop the rotation. The
// vexaTurns flag keeps this to one wrapper; a second would append a second rotate and double the
// angle. The wrapper reads vexaAngle when it runs, so later calls only store the new angle, and
// update() applies it at once.
const char* const kLeaflet = R"JS(  function routeLine(run, colour, opacity, weight) {
    var latlngs = [];
    for (var i = 0; i < run.length; i++) {
      latlngs.push(L.latLng(run[i][1], run[i][0]));
    }
    var line = L.polyline(latlngs, {color:colour, opacity:opacity, weight:weight}).addTo(map);
    line.vexaType = 'Route';
    line.bindTooltip('', {sticky:true});
    line.on('mousemove', function(e) {
      line.setTooltipContent(routeTip(routeNearest(e.latlng.lng, e.latlng.lat)));
    });
    line.on('click', function(e) {
      routeClicked(e.latlng.lng, e.latlng.lat);
    });
    return line;
  }
  function routeRemoveLine(line) {
    map.removeLayer(line);
  }
  function routeHideTip() {
  }
  function routeZoomLevel() {
    return map.getZoom();
  }
  function routeFitView(west, south, east, north) {
    map.fitBounds([[south, west], [north, east]], {padding:[24, 24], maxZoom:17});
  }
  map.on('zoomend', routeRedraw);
  function findMarker(name) {
    for (var i = 0; i < markers.length; i++) {
      if (markers[i].vexaName == name) {
        return markers[i];
      }
    }
    return null;
  }
  function turnMarker(name, degrees) {
    var marker = findMarker(name);
    if (marker == null) {
      return;
    }
    marker.vexaAngle = degrees;
    if (!marker.vexaTurns) {
      marker.vexaTurns = true;
      var place = marker._setPos;
      marker._setPos = function(pos) {
        place.call(this, pos);
        if (this._icon) {
          this._icon.style.transformOrigin = 'center';
          this._icon.style.transform += ' rotate(' + this.vexaAngle + 'deg)';
        }
      };
    }
    marker.update();
  }
  function keepInView(point) {
    var at = toLatLng(point);
    if (!map.getBounds().contains(at)) {
      map.panTo(at);
    }
  })JS";

// Points here are longitude first, like the fixes. One label in routeTipLabel serves all route
// lines: routeShowTip removes the old one before it adds the next, so labels do not pile up, and
// it stands at the nearest fix, not at the pointer. getOverlays() returns the route lines too, so
// turnMarker checks for a marker before it tests the label, then turns the first match that has
// setRotation. keepInView splits a "longitude,latitude" text: with a view from 116.0 to 116.5,
// "116.6,39.9" pans, while a point exactly on the edge counts as inside.
const char* const kBaidu = R"JS(  var routeTipLabel = null;
  function routeLine(run, colour, opacity, weight) {
    var path = [];
    for (var i = 0; i < run.length; i++) {
      path.push(new {F}.Point(run[i][0], run[i][1]));
    }
    var line = new {F}.Polyline(path, {strokeColor:colour, strokeWeight:weight, strokeOpacity:opacity});
    line.vexaRoute = true;
    map.addOverlay(line);
    line.addEventListener('click', function(e) {
      if (e && e.point) {
        routeClicked(e.point.lng, e.point.lat);
      }
    });
    line.addEventListener('mouseover', function(e) {
      if (e && e.point) {
        routeShowTip(routeNearest(e.point.lng, e.point.lat));
      }
    });
    line.addEventListener('mouseout', routeHideTip);
    return line;
  }
  function routeRemoveLine(line) {
    map.removeOverlay(line);
  }
  function routeShowTip(index) {
    routeHideTip();
    var p = routeData.pts[index];
    routeTipLabel = new {F}.Label(routeTip(index), {position:new {F}.Point(p[0], p[1]), offset:new {F}.Size(8, -24)});
    map.addOverlay(routeTipLabel);
  }
  function routeHideTip() {
    if (routeTipLabel != null) {
      map.removeOverlay(routeTipLabel);
      routeTipLabel = null;
    }
  }
  function routeZoomLevel() {
    return map.getZoom();
  }
  function routeFitView(west, south, east, north) {
    map.setViewport([new {F}.Point(west, south), new {F}.Point(east, north)]);
  }
  map.addEventListener('zoomend', routeRedraw);
  function turnMarker(name, degrees) {
    var overlays = map.getOverlays();
    for (var i = 0; i < overlays.length; i++) {
      if (overlays[i].toString() == '[object Marker]' && markerLabelIs(overlays[i], name) && overlays[i].setRotation) {
        overlays[i].setRotation(degrees);
        return;
      }
    }
  }
  function keepInView(point) {
    var lnglat = point.split(',');
    var bounds = map.getBounds();
    var sw = bounds.getSouthWest();
    var ne = bounds.getNorthEast();
    var lng = Number(lnglat[0]);
    var lat = Number(lnglat[1]);
    if (lng < sw.lng || lng > ne.lng || lat < sw.lat || lat > ne.lat) {
      map.panTo(new {F}.Point(lnglat[0], lnglat[1]));
    }
  })JS";

}  // namespace

// Any page value other than Leaflet gets the Baidu part. The lines are no complete script: the
// page around them must define map and receiveData, and also markers and toLatLng for Leaflet or
// markerLabelIs for Baidu. map has to exist before these lines run, since both page parts attach
// their zoomend handler at the top level and not inside a function. A function added to the shared
// part that needs the map library has to be given a counterpart in both page parts.
QStringList routePageLibrary(RoutePage page, const QString& flag)
{
    QString text = QString::fromUtf8(kShared) + QLatin1Char('\n') +
        QString::fromUtf8(page == RoutePage::Leaflet ? kLeaflet : kBaidu);
    // The replacement has to come before the split, while the text is still one string. With the
    // flag BMap, "new {F}.Point(" becomes "new BMap.Point(". The shared and Leaflet parts contain
    // no {F}, so the flag changes nothing for Leaflet. The lines come back without their line
    // breaks but with their indentation.
    return text.replace(QLatin1String("{F}"), flag).split(QLatin1Char('\n'));
}
