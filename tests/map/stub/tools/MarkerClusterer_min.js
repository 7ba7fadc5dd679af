// Test stand-in for the provider library script of the same name (no network in the tests).
window.BMapLib = window.BMapLib || {};
window.BMapLib.MarkerClusterer = function(map, options) { this.map = map; this.markers = options.markers; };
