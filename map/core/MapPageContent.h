// What the map view serves: the page and the files it loads, under an address scheme of the
// player's own ("vexa-map://page/..."). The view loads the page from that address and answers
// for nothing but the page and the files named here, so the page reads no other local file; see
// map/MapPageServer.
#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

// The scheme and the host of the addresses the view serves.
extern const char* const kMapScheme;  // "vexa-map"
extern const char* const kMapHost;    // "page"
// The page's own name below that host.
extern const char* const kMapPageName;  // "map.html"
// The car picture's name.
extern const char* const kCarPictureName;  // "car.png"

struct MapPageContent {
    QString html;
    // The files the page loads, by the name it asks for them under (relative to the page, such
    // as "leaflet/leaflet.js"), and where each is on disk.
    QHash<QString, QString> files;
    // A folder whose files the page may also load by their relative names (the provider's scripts
    // for use without network); empty for none.
    QString folder;
};

// The address of the page: vexa-map://page/map.html.
QUrl mapPageUrl();
// The address of a file the view serves, such as the car picture: vexa-map://page/NAME.
QString mapFileAddress(const QString& name);

// The files of the Leaflet page, from the folder holding leaflet.js, leaflet.css and the images
// its styles name, under the names the page asks for them.
QHash<QString, QString> leafletPageFiles(const QString& leafletFolder);
