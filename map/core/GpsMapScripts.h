// The scripts that show a GPS fix on the map page: the car marker labelled with the vehicle's
// name, carrying the speed, and the map panned to it; and the track travelled so far.
#pragma once

#include "map/core/GpsCoordinates.h"

#include <QString>
#include <QStringList>

// The three scripts for one fix, in the order they are run: delete the car of this name, add
// it at the position, pan the map there. position is already in the map's system; iconAddress is
// the address of the car picture.
QStringList gpsFixScripts(const QString& markerName, float speedKmh, LatLon position,
                          const QString& iconAddress);

// The script that turns the car of this name to a heading in degrees clockwise from north.
QString turnMarkerScript(const QString& markerName, double degrees);
// The script that pans the map to the position only when it has left the view.
QString keepInViewScript(LatLon position);

// The script that removes every marker (on stop).
QString deleteAllMarkersScript();

// The track of the current recording as one line on the map, redrawn from its points.
class GpsTrack {
public:
    // At most this many points are kept: past it every second point is dropped, so that a long
    // recording keeps its shape at a bounded script size.
    static constexpr int kMaxPoints = 2000;

    // Adds a point given in the map's system; a point equal to the last one adds nothing.
    // Returns whether the track changed.
    bool add(LatLon position);
    // The next point starts a new line: no line joins points that were not driven one after the
    // other (a seek, a jump in the recording's time, another recording).
    void breakLine() { breakPending_ = true; }
    void clear();
    // Points in all the lines.
    int size() const;

    // The scripts that replace the drawn track by this one: remove the earlier lines, draw each
    // line (only those of two points or more).
    QStringList scripts() const;
    // The script that removes the drawn track.
    static QString clearScript();

private:
    void thin();

    QList<QStringList> lines_;
    bool breakPending_ = false;
};

// The address of the car picture as the map view serves it beside the page (the view takes it
// from the player's run-time files).
QString carIconAddress();
