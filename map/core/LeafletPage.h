// The page of the OpenStreetMap map type: a Leaflet map, with Leaflet loaded from its installed
// files (served beside the page as "leaflet/...", see leafletPageFiles), tiles from a tile server, and the same page functions as the Baidu page (addMarker,
// moveMarker, deleteMarker, deleteOverlay, centerPoint, addPolyline, getZoom, getBounds), so that
// the GPS display drives both maps alike. Positions are WGS-84 "longitude,latitude" texts.
#pragma once

#include <QString>

struct LeafletPageOptions {
    QString title = QStringLiteral("OpenStreetMap");
    QString leafletFolder;  // the folder holding leaflet.js and leaflet.css, served with the page
    QString tileServer;     // Leaflet tile address template ({z}, {x}, {y}, optional {s})
    QString centerPoint;    // "longitude,latitude"
    int zoom = 16;
    int minZoom = 4;
    int maxZoom = 19;
    bool reportClicks = true;  // clicks on the map are sent as type "point"
    // The units the scale is written in, in the language of the interface.
    QString metres = QStringLiteral("m");
    QString kilometres = QStringLiteral("km");
};

// The defaults of the player: Debian's Leaflet, the OpenStreetMap tile server, centred on
// Shanghai (where the Baidu page centres too) until the first fix pans the map.
LeafletPageOptions defaultLeafletPageOptions();
// Makes the defaults name another Leaflet folder (empty: Debian's again), so that tests can
// show a machine without Leaflet.
void setLeafletFolderForTesting(const QString& folder);

// The page text, lines joined with "\r\n", no line end after the last.
QString leafletMapPage(const LeafletPageOptions& options);
