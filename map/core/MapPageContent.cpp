// The addresses of the served map page and the table of Leaflet's files.
#include "map/core/MapPageContent.h"

const char* const kMapScheme = "vexa-map";
const char* const kMapHost = "page";
const char* const kMapPageName = "map.html";
const char* const kCarPictureName = "car.png";

namespace {

// Leaflet's script and style sheet, and the pictures its style sheet names (layers control,
// default marker and its shadow).
const char* const kLeafletFiles[] = {
    "leaflet.js",
    "leaflet.css",
    "images/layers.png",
    "images/layers-2x.png",
    "images/marker-icon.png",
    "images/marker-icon-2x.png",
    "images/marker-shadow.png",
};

}  // namespace

QUrl mapPageUrl()
{
    return QUrl(mapFileAddress(QLatin1String(kMapPageName)));
}

QString mapFileAddress(const QString& name)
{
    return QStringLiteral("%1://%2/").arg(QLatin1String(kMapScheme), QLatin1String(kMapHost)) + name;
}

QHash<QString, QString> leafletPageFiles(const QString& leafletFolder)
{
    QHash<QString, QString> files;
    for (const char* name : kLeafletFiles)
        files.insert(QStringLiteral("leaflet/") + QLatin1String(name),
                     leafletFolder + QLatin1Char('/') + QLatin1String(name));
    return files;
}
