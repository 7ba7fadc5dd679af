// Scripts of the GPS display and the track.
#include "map/core/GpsMapScripts.h"

#include "map/core/JsText.h"
#include "map/core/MapPageContent.h"

namespace {

const char* const kTrackColour = "#1E6FD9";
constexpr int kTrackWeight = 4;
const char* const kTrackOpacity = "0.8";

}  // namespace

QStringList gpsFixScripts(const QString& markerName, float speedKmh, LatLon position,
                          const QString& iconAddress)
{
    // The label is HTML in the page: the name is written with HTML's escapes, then as string text.
    const QString name = jsStringText(markerLabelText(markerName));
    const QString point = pointText(position);
    return {QStringLiteral("deleteMarker(\"%1\")").arg(name),
            QStringLiteral("addMarker('%1', '%2', '', '', 60, '%3', 1, 0, '%4', 11)")
                .arg(name, speedText(speedKmh), point, jsStringText(iconAddress)),
            QStringLiteral("centerPoint('%1')").arg(point)};
}

QString deleteAllMarkersScript()
{
    return QStringLiteral("deleteMarker('')");
}

bool GpsTrack::add(LatLon position)
{
    const QString point = pointText(position);
    if (!points_.isEmpty() && points_.constLast() == point)
        return false;
    if (points_.size() >= kMaxPoints) {
        QStringList thinned;
        for (int i = 0; i < points_.size(); i += 2)
            thinned << points_.at(i);
        points_ = thinned;
    }
    points_ << point;
    return true;
}

QStringList GpsTrack::scripts() const
{
    QStringList scripts{clearScript()};
    if (points_.size() >= 2)
        scripts << QStringLiteral("addPolyline('%1', '%2', %3, %4)")
                       .arg(points_.join(QLatin1Char('|')), QLatin1String(kTrackColour),
                            QString::number(kTrackWeight), QLatin1String(kTrackOpacity));
    return scripts;
}

QString GpsTrack::clearScript()
{
    return QStringLiteral("deleteOverlay('Polyline')");
}

QString carIconAddress()
{
    return mapFileAddress(QLatin1String(kCarPictureName));
}
