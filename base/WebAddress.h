// Checking the addresses that settings and command options put into the map page. An address
// there decides where the page loads its scripts and pictures from, so only a plain web address
// is taken: http or https, with a host, and nothing that a strict reading of an address refuses
// (spaces, quotes, angle brackets, control characters ...).
#pragma once

#include <QString>

// Whether text is an http or https address with a host. When it is not, why says so in English.
bool isWebAddress(const QString& text, QString* why = nullptr);

// The same for an address template of Leaflet's tile layers, whose {z}, {x}, {y}, {s} and {r}
// stand for the zoom, the tile's numbers, a subdomain letter and a resolution suffix.
bool isTileAddressTemplate(const QString& text, QString* why = nullptr);
