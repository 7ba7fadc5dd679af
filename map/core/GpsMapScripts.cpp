// Scripts of the GPS display and the track.
#include "map/core/GpsMapScripts.h"

#include "map/core/JsText.h"
#include "map/core/MapPageContent.h"

#include <cmath>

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
    // Deleting and adding use the same escaped name, because deleteMarker finds the old car by its
    // label. The speed travels as the address, action 1 opens an information window on a click,
    // and 11 matters only if the icon is the numbered sprite.
    return {QStringLiteral("deleteMarker(\"%1\")").arg(name),
            QStringLiteral("addMarker('%1', '%2', '', '', 60, '%3', 1, 0, '%4', 11)")
                .arg(name, speedText(speedKmh), point, jsStringText(iconAddress)),
            QStringLiteral("centerPoint('%1')").arg(point)};
}

QString turnMarkerScript(const QString& markerName, double degrees)
{
    // The inner fmod can stay negative, so a full turn is added and reduced again: -90 gives 270
    // and 725 gives 5. A heading that is not finite becomes 0.
    const double turned = std::isfinite(degrees) ? std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0) : 0.0;
    return QStringLiteral("turnMarker('%1', %2)")
        .arg(jsStringText(markerLabelText(markerName)), QString::number(turned, 'f', 1));
}

QString keepInViewScript(LatLon position)
{
    return QStringLiteral("keepInView('%1')").arg(pointText(position));
}

QString deleteAllMarkersScript()
{
    return QStringLiteral("deleteMarker('')");
}

bool GpsTrack::add(LatLon position)
{
    const QString point = pointText(position);
    // After a break an equal point is still added, as the start of the new line. The inner
    // constLast() needs a point in every line, which holds because a line is created just before
    // its first point and thin() keeps index 0.
    if (!breakPending_ && !lines_.isEmpty() && lines_.constLast().constLast() == point)
        return false;
    // Thinning comes before the append to make room: a single line of 2000 points drops to 1000
    // and then takes the new one.
    if (size() >= kMaxPoints)
        thin();
    if (breakPending_ || lines_.isEmpty())
        lines_.append(QStringList());
    breakPending_ = false;
    lines_.last() << point;
    return true;
}

void GpsTrack::thin()
{
    for (QStringList& line : lines_) {
        QStringList thinned;
        // Points 0, 2, 4 and so on stay, so each line keeps its start, while its last point may
        // go.
        for (int i = 0; i < line.size(); i += 2)
            thinned << line.at(i);
        line = thinned;
    }
}

void GpsTrack::clear()
{
    lines_.clear();
    breakPending_ = false;
}

int GpsTrack::size() const
{
    int points = 0;
    for (const QStringList& line : lines_)
        points += line.size();
    return points;
}

QStringList GpsTrack::scripts() const
{
    // Removal comes first, or the new lines would be drawn over the old ones.
    QStringList scripts{clearScript()};
    for (const QStringList& line : lines_) {
        if (line.size() >= 2)
            scripts << QStringLiteral("addPolyline('%1', '%2', %3, %4)")
                           .arg(line.join(QLatin1Char('|')), QLatin1String(kTrackColour),
                                QString::number(kTrackWeight), QLatin1String(kTrackOpacity));
    }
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
