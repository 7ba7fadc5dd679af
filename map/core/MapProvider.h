// What the map pages take from the map providers: the defaults of the settings (base/), and the
// fixed parts of the addresses the pages load from.
#pragma once

#include "base/MapProviderDefaults.h"

namespace mapprovider {

// The API version in front of the key in the API address.
constexpr const char* kApiVersion = "3.0";
// Where Debian's libjs-leaflet installs Leaflet.
constexpr const char* kLeafletFolder = "/usr/share/javascript/leaflet";

}  // namespace mapprovider
