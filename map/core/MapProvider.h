// The defaults of the map providers' addresses and of the provider access key. The settings file
// can replace each of them (see AppSettings); these are the values used when it does not.
#pragma once

namespace mapprovider {

// The Baidu Maps script server: serves the API ("/api?v=...") and its library scripts.
constexpr const char* kScriptServer = "https://api.map.baidu.com";
// The Baidu Maps developer site: serves the animated sample marker picture.
constexpr const char* kDeveloperSite = "https://lbsyun.baidu.com";
// The access key placed in the API address. It is the installation's key; an installation with a
// key of its own sets it in the settings file.
constexpr const char* kAccessKey = "Qm7TnaRe2LbWcx9PzUd4KsHy";
// The API version in front of the key in the API address.
constexpr const char* kApiVersion = "3.0";
// The OpenStreetMap standard tile server, in Leaflet's address template form.
constexpr const char* kTileServer = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
// Where Debian's libjs-leaflet installs Leaflet.
constexpr const char* kLeafletFolder = "/usr/share/javascript/leaflet";

}  // namespace mapprovider
