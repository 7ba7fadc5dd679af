// The function library of the Baidu map page: how the player and the page talk about markers,
// overlays, positions and the view, and the route functions (an overlay of the route is left to
// them when overlays of its kind are deleted by type). The text is written once below, with {F} standing for the
// API namespace and {SPRITE} and {FOX} for the two provider pictures the markers know.
#include "map/core/BaiduPageLibrary.h"

#include "map/core/JsText.h"
#include "map/core/RoutePageLibrary.h"

namespace {

// These functions share the page's map, which must exist before they are called, and answer
// through receiveData(type, data). A point is the text "lng,lat" and a list joins points with "|",
// so "116.3,39.9|116.4,40" gives two. With an empty name deleteMarker removes every marker while
// moveMarker does nothing; a given name is compared with the label's content and the first match
// ends the search. Deletions walk a slice() of the overlays, so a removal cannot shift the items
// still to be visited. In the sprite, iconindex picks a row 25 pixels high: index 2 gives an image
// offset of -50.
const char* const kLibrary = R"JS(  function getPoints(points) {
    var items = points.split('|');
    var result = [];
    for (var i = 0; i < items.length; i++) {
      var lnglat = items[i].split(',');
      result.push(new {F}.Point(lnglat[0], lnglat[1]));
    }
    return result;
  }
  function getMarkers(points) {
    var items = points.split('|');
    var result = [];
    for (var i = 0; i < items.length; i++) {
      var lnglat = items[i].split(',');
      result.push(new {F}.Marker(new {F}.Point(lnglat[0], lnglat[1])));
    }
    return result;
  }
  function getBounds() {
    var bounds = map.getBounds();
    var sw = bounds.getSouthWest();
    var ne = bounds.getNorthEast();
    var center = map.getCenter();
    receiveData('bounds', [sw.lng, sw.lat, ne.lng, ne.lat, center.lng, center.lat, map.getZoom()].join(','));
  }
  function getBoundary() {
    for (var i = 0; i < polygons.length; i++) {
      var path = polygons[i].getPath();
      var text = '';
      for (var j = 0; j < path.length; j++) {
        text += path[j].lng + ',' + path[j].lat + ';';
      }
      receiveData('newboundary', text);
    }
  }
  function getZoom() {
    receiveData('zoom', map.getZoom());
  }
  var geo = new {F}.Geocoder();
  function getPointByAddr(addr) {
    geo.getPoint(addr, function(point) {
      if (point) {
        receiveData('geocoder', point.lng + ',' + point.lat);
      }
    });
  }
  function getAddrByPoint(point) {
    var lnglat = point.split(',');
    geo.getLocation(new {F}.Point(lnglat[0], lnglat[1]), function(result) {
      if (result) {
        receiveData('geocoder', result.address);
      }
    });
  }
  function addClick(marker, name, addr, title, tips, width, action) {
    if (title == '' && name != '') {
      title = '<div style="color:#CE5521;font-size:15px;">' + name + '</div>';
    }
    if (tips == '' && addr != '') {
      tips = '<table><tr style="vertical-align:top;line-height:25px;font-size:12px;"><td>速度：</td><td>' + addr + '</td></tr></table>';
    }
    var infoWindow = new {F}.InfoWindow(tips, {width:width, title:title});
    marker.addEventListener('click', function() {
      if (action == 1) {
        map.openInfoWindow(infoWindow, marker.getPosition());
      } else if (action == 2) {
        receiveData('marker', '名称: ' + name + '  地址: ' + addr);
      }
    });
  }
  function addMarker(name, addr, title, tips, width, point, action, animation, iconfile, iconindex) {
    var lnglat = point.split(',');
    var position = new {F}.Point(lnglat[0], lnglat[1]);
    var label = new {F}.Label(name, {offset:new {F}.Size(20, -10)});
    var marker = null;
    if (iconfile == '') {
      marker = new {F}.Marker(position);
    } else if (iconfile == {FOX}) {
      marker = new {F}.Marker(position, {icon:new {F}.Icon(iconfile, new {F}.Size(300, 157))});
    } else if (iconfile == {SPRITE}) {
      var sprite = new {F}.Icon(iconfile, new {F}.Size(23, 25), {offset:new {F}.Size(10, 25), imageOffset:new {F}.Size(0, 0 - iconindex * 25)});
      marker = new {F}.Marker(position, {icon:sprite});
    } else {
      marker = new {F}.Marker(position, {icon:new {F}.Icon(iconfile, new {F}.Size(50, 50))});
      label.setOffset(new {F}.Size(50, -10));
    }
    map.addOverlay(marker);
    if (name != '') {
      marker.setLabel(label);
    }
    addClick(marker, name, addr, title, tips, width, action);
    if (animation == 1) {
      marker.setAnimation(BMAP_ANIMATION_BOUNCE);
    } else if (animation == 2) {
      marker.setAnimation(BMAP_ANIMATION_DROP);
    }
  }
  function markerLabelIs(overlay, name) {
    var label = overlay.getLabel();
    return label != null && label.getContent() == name;
  }
  function moveMarker(name, point) {
    if (name == '') {
      return;
    }
    var lnglat = point.split(',');
    var overlays = map.getOverlays().slice();
    for (var i = 0; i < overlays.length; i++) {
      if (overlays[i].toString() == '[object Marker]' && markerLabelIs(overlays[i], name)) {
        overlays[i].setPosition(new {F}.Point(lnglat[0], lnglat[1]));
        return;
      }
    }
  }
  function deleteMarker(name) {
    var overlays = map.getOverlays().slice();
    for (var i = 0; i < overlays.length; i++) {
      if (overlays[i].toString() != '[object Marker]') {
        continue;
      }
      if (name == '') {
        map.removeOverlay(overlays[i]);
      } else if (markerLabelIs(overlays[i], name)) {
        map.removeOverlay(overlays[i]);
        return;
      }
    }
  }
  function deleteOverlay(type) {
    var overlays = map.getOverlays().slice();
    for (var i = 0; i < overlays.length; i++) {
      if (overlays[i].vexaRoute && type != '') {
        continue;
      }
      if (type == '' || overlays[i].toString() == '[object ' + type + ']') {
        map.removeOverlay(overlays[i]);
      }
    }
  }
  function centerPoint(point) {
    var lnglat = point.split(',');
    map.panTo(new BMap.Point(lnglat[0], lnglat[1]));
  }
  function getProperty(color, weight, opacity) {
    return {strokeColor:color, strokeWeight:weight, strokeOpacity:opacity};
  }
  function addPolyline(points, color, weight, opacity) {
    map.addOverlay(new {F}.Polyline(getPoints(points), getProperty(color, weight, opacity)));
  }
  function addPolygon(points, color, weight, opacity) {
    map.addOverlay(new {F}.Polygon(getPoints(points), getProperty(color, weight, opacity)));
  }
  function addRectangle(points, color, weight, opacity) {
    var ends = points.split('|');
    if (ends.length != 2) {
      return;
    }
    var pStart = getPoints(ends[0])[0];
    var pEnd = getPoints(ends[1])[0];
    map.addOverlay(new {F}.Polygon([
      new {F}.Point(pStart.lng, pStart.lat),
      new {F}.Point(pEnd.lng, pStart.lat),
      new {F}.Point(pEnd.lng, pEnd.lat),
      new {F}.Point(pStart.lng, pEnd.lat)
    ], getProperty(color, weight, opacity)));
  }
  function addCircle(points, radius, color, weight, opacity) {
    map.addOverlay(new {F}.Circle(getPoints(points)[0], radius, getProperty(color, weight, opacity)));
  }
  function addCurveLine(points, color, weight, opacity) {
    var curve = new {F}Lib.CurveLine(getPoints(points), getProperty(color, weight, opacity));
    map.addOverlay(curve);
    curve.enableEditing();
  }
  var polygons = [];
  function addBoundary(cityname, callfun, edit, color, weight, opacity) {
    map.clearOverlays();
    polygons = [];
    var bdary = new {F}.Boundary();
    bdary.get(cityname, function(rs) {
      var count = rs.boundaries.length;
      if (count == 0) {
        return;
      }
      if (callfun) {
        receiveData('boundary', rs.boundaries);
      }
      var pointArray = [];
      for (var i = 0; i < count; i++) {
        var ply = new {F}.Polygon(rs.boundaries[i], getProperty(color, weight, opacity));
        map.addOverlay(ply);
        if (edit) {
          ply.enableEditing();
        }
        polygons.push(ply);
        pointArray = pointArray.concat(ply.getPath());
      }
      map.setViewport(pointArray);
    });
  }
  function addMarkerClusterer(points) {
    return new BMapLib.MarkerClusterer(map, {markers:getMarkers(points)});
  })JS";

// The manager is built as soon as the page runs this text, so map, BMapLib and the BMAP_ constants
// must be there first. Each finished shape reaches overlaycomplete and is kept in overlays, the
// list clearAll walks; it therefore removes what was drawn with the tool and leaves markers and
// the route alone. Setting length to 0 empties the very array the handler pushes to. Library
// functions that use the name overlays declare their own with var, which keeps them from
// overwriting this list.
const char* const kDrawingTool = R"JS(  var overlays = [];
  var overlaycomplete = function(e) {
    overlays.push(e.overlay);
  };
  var styleOptions = {
    strokeColor:"red",
    fillColor:"red",
    strokeWeight:3,
    strokeOpacity:0.8,
    fillOpacity:0.6,
    strokeStyle:'solid'
  };
  var drawingManager = new BMapLib.DrawingManager(map, {
    isOpen:false,
    enableDrawingTool:true,
    drawingToolOptions:{
      anchor:BMAP_ANCHOR_TOP_RIGHT,
      offset:new {F}.Size(5, 5)
    },
    circleOptions:styleOptions,
    polylineOptions:styleOptions,
    polygonOptions:styleOptions,
    rectangleOptions:styleOptions
  });
  drawingManager.addEventListener('overlaycomplete', overlaycomplete);
  function clearAll() {
    for (var i = 0; i < overlays.length; i++) {
      map.removeOverlay(overlays[i]);
    }
    overlays.length = 0;
  })JS";

// Both texts pass through here, so a placeholder for the namespace works the same in each. Only
// the exact text {F} is replaced: object literals such as {width:width} keep their braces, and
// names written as BMapLib stay as they are whatever the flag.
QStringList linesOf(const char* text, const QString& flag)
{
    // The text holds Chinese words, so it must be read as UTF-8. With the flag "BMapGL", "new
    // {F}.Point" becomes "new BMapGL.Point" and "{F}Lib.CurveLine" becomes "BMapGLLib.CurveLine".
    return QString::fromUtf8(text).replace(QLatin1String("{F}"), flag).split(QLatin1Char('\n'));
}

}  // namespace

// The page's addMarker recognises the two pictures by comparing its iconfile argument with the
// addresses given here. A caller that wants the numbered sprite must therefore pass addMarker
// exactly the same address; any other non-empty text is treated as an ordinary picture of 50 by 50
// with the label moved to its right.
QStringList baiduFunctionLibrary(const QString& flag, const QString& spriteAddress, const QString& foxAddress)
{
    // The namespace goes in before the addresses, so an address that happened to contain {F} would
    // be left as it is.
    QStringList lines = linesOf(kLibrary, flag);
    // The loop needs a reference, because replace() changes the line in place.
    for (QString& line : lines) {
        // The script has no quotes around {SPRITE}, so the replacement has to be a complete string
        // literal. That is why jsString is used here and not jsStringText, which the other
        // generators put between quotes of their own.
        line.replace(QLatin1String("{SPRITE}"), jsString(spriteAddress));
        line.replace(QLatin1String("{FOX}"), jsString(foxAddress));
    }
    // The route functions get the same flag, since both parts work on one map and must use one API
    // namespace. Route overlays carry the vexaRoute mark that deleteOverlay checks: a type such as
    // 'Polyline' passes over them, an empty type removes them too.
    return lines << routePageLibrary(RoutePage::Baidu, flag);
}

// The tool is kept apart from the function library because it acts on the map at once and is added
// only to pages that ask for it.
QStringList baiduDrawingTool(const QString& flag)
{
    return linesOf(kDrawingTool, flag);
}
