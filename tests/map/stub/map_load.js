// A stand-in for the Baidu Maps JavaScript API, loaded by the map page in local mode. The tests
// use it because there is no network to reach the provider's script server. It keeps the map's
// overlays as the API does and reports every call that changes the map or its view as a message
// of type 'stub' through the page's message function, so that a test sees what the page asked of
// the API, in order.
(function() {
  function record(text) {
    window.stubCalls.push(text);
    if (typeof objName_receiveData === 'function') {
      objName_receiveData('stub', text);
    }
  }
  window.stubCalls = [];
  function pointText(p) {
    return p.lng + ',' + p.lat;
  }
  function Point(lng, lat) { this.lng = Number(lng); this.lat = Number(lat); }
  function Size(width, height) { this.width = width; this.height = height; }
  function Icon(url, size, options) { this.url = url; this.size = size; this.options = options; }
  function Label(content, options) { this.content = content; this.offset = options ? options.offset : null; }
  Label.prototype.getContent = function() { return this.content; };
  Label.prototype.setOffset = function(offset) { this.offset = offset; };
  function Overlay(kind) { this.kind = kind; }
  Overlay.prototype.toString = function() { return '[object ' + this.kind + ']'; };
  // Listeners are kept so that a test can click an overlay: overlay.listeners.click().
  Overlay.prototype.addEventListener = function(type, handler) {
    this.listeners = this.listeners || {};
    this.listeners[type] = handler;
  };
  Overlay.prototype.enableEditing = function() {};
  Overlay.prototype.setAnimation = function() {};
  function Marker(point, options) {
    this.kind = 'Marker';
    this.point = point;
    this.icon = options && options.icon ? options.icon : null;
    this.label = null;
  }
  Marker.prototype = Object.create(Overlay.prototype);
  Marker.prototype.getLabel = function() { return this.label; };
  Marker.prototype.setLabel = function(label) { this.label = label; record('setLabel ' + label.content); };
  // (the label is drawn at the next change of the view, as the car is panned to right after)
  Marker.prototype.getPosition = function() { return this.point; };
  Marker.prototype.setPosition = function(point) { this.point = point; record('setPosition ' + pointText(point)); };
  function Path(kind) {
    return function(points) { this.kind = kind; this.points = points; };
  }
  var Polyline = Path('Polyline');
  var Polygon = Path('Polygon');
  Polyline.prototype = Object.create(Overlay.prototype);
  Polygon.prototype = Object.create(Overlay.prototype);
  Polyline.prototype.getPath = Polygon.prototype.getPath = function() { return this.points; };
  function Circle(center, radius) { this.kind = 'Circle'; this.center = center; this.radius = radius; }
  Circle.prototype = Object.create(Overlay.prototype);
  function InfoWindow(content, options) { this.content = content; this.options = options; }
  function Control(options) { this.options = options; }
  Control.prototype.setOffset = function() {};
  Control.prototype.setAnchor = function() {};
  function Geocoder() {}
  Geocoder.prototype.getPoint = function() {};
  Geocoder.prototype.getLocation = function() {};
  // What a person sees of the stand-in: a plain box with the view's centre and the markers,
  // each drawn at the centre (the car is always panned to).
  function draw(map) {
    var box = document.getElementById(map.id);
    if (!box) {
      return;
    }
    var html = '<div style="padding:6px;font:12px sans-serif;color:#555">Baidu API stand-in (tests)<br>' +
               'centre ' + pointText(map.center) + '</div>';
    map.overlays.forEach(function(o) {
      if (o.kind !== 'Marker') {
        return;
      }
      html += '<div style="position:absolute;left:50%;top:50%;transform:translate(-25px,-25px)">' +
              (o.icon ? '<img src="' + o.icon.url + '">' : '&#9679;') +
              (o.label ? '<span style="position:absolute;left:50px;top:-10px;background:#fff;' +
                         'border:1px solid #CE5521;font:12px sans-serif;padding:1px 4px;white-space:nowrap">' +
                         o.label.content + '</span>' : '') + '</div>';
    });
    box.style.position = 'relative';
    box.style.background = '#F3F1EC';
    box.innerHTML = html;
  }
  function Map(id, options) {
    this.id = id;
    this.overlays = [];
    this.zoom = 0;
    this.center = new Point(0, 0);
    record('Map ' + id);
  }
  Map.prototype.centerAndZoom = function(center, zoom) {
    this.zoom = zoom;
    record('centerAndZoom ' + (typeof center === 'string' ? center : pointText(center)) + ' ' + zoom);
  };
  ['enableDragging', 'enableScrollWheelZoom', 'enableDoubleClickZoom', 'enableKeyboard',
   'enableInertialDragging', 'enableContinuousZoom', 'enablePinchToZoom', 'enableAutoResize',
   'addControl', 'addTileLayer', 'addEventListener', 'setViewport'].forEach(function(name) {
    Map.prototype[name] = function() {};
  });
  Map.prototype.addOverlay = function(overlay) {
    this.overlays.push(overlay);
    if (overlay.kind === 'Marker') {
      record('addOverlay Marker ' + pointText(overlay.point) + ' ' + (overlay.icon ? overlay.icon.url : ''));
    } else if (overlay.kind === 'Polyline') {
      record('addOverlay Polyline ' + overlay.points.map(pointText).join('|'));
    } else {
      record('addOverlay ' + overlay.kind);
    }
    draw(this);
  };
  Map.prototype.removeOverlay = function(overlay) {
    var index = this.overlays.indexOf(overlay);
    if (index >= 0) {
      this.overlays.splice(index, 1);
      record('removeOverlay ' + overlay.toString());
    }
    draw(this);
  };
  Map.prototype.clearOverlays = function() { this.overlays = []; record('clearOverlays'); };
  Map.prototype.getOverlays = function() { return this.overlays.slice(); };
  Map.prototype.panTo = function(point) { this.center = point; record('panTo ' + pointText(point)); draw(this); };
  Map.prototype.getZoom = function() { return this.zoom; };
  Map.prototype.getCenter = function() { return this.center; };
  // The view spans a degree either way of its centre.
  Map.prototype.getBounds = function() {
    var c = this.center;
    return {
      getSouthWest: function() { return new Point(c.lng - 1, c.lat - 1); },
      getNorthEast: function() { return new Point(c.lng + 1, c.lat + 1); }
    };
  };
  Map.prototype.openInfoWindow = function(window, point) {
    record('openInfoWindow ' + window.options.title + ' ' + window.content + ' ' + pointText(point));
  };
  window.BMap = {
    Map: Map, Point: Point, Size: Size, Icon: Icon, Label: Label, Marker: Marker,
    Polyline: Polyline, Polygon: Polygon, Circle: Circle, InfoWindow: InfoWindow, Geocoder: Geocoder,
    NavigationControl: Control, OverviewMapControl: Control, ScaleControl: Control,
    MapTypeControl: Control, PanoramaControl: Control
  };
  window.BMAP_NORMAL_MAP = 'normal';
  window.BMAP_SATELLITE_MAP = 'satellite';
  window.BMAP_ANCHOR_TOP_LEFT = 0;
  window.BMAP_ANCHOR_TOP_RIGHT = 1;
  window.BMAP_ANCHOR_BOTTOM_LEFT = 2;
  window.BMAP_ANCHOR_BOTTOM_RIGHT = 3;
  window.BMAP_NAVIGATION_CONTROL_LARGE = 0;
  window.BMAP_ANIMATION_BOUNCE = 2;
  window.BMAP_ANIMATION_DROP = 1;
})();
