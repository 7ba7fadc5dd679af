// The defaults of the map providers' settings: the addresses of the providers and the provider
// access key. The settings file can replace each of them (see AppSettings); these are the values
// used when it does not, or when what it holds cannot be used.
#pragma once

namespace mapprovider {

// The Baidu Maps script server: serves the API ("/api?v=...") and its library scripts.
constexpr const char* kScriptServer = "https://api.map.baidu.com";
// The Baidu Maps developer site: serves the animated sample marker picture.
constexpr const char* kDeveloperSite = "https://lbsyun.baidu.com";
// The access key placed in the API address. It is the installation's key; an installation with a
// key of its own sets it in the settings file.
constexpr const char* kAccessKey = "Qm7TnaRe2LbWcx9PzUd4KsHy";
// The OpenStreetMap standard tile server, in Leaflet's address template form.
constexpr const char* kTileServer = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";

}  // namespace mapprovider
