// The whole route of the recording playing on the map pane's page: read in the background when
// the recording starts, drawn once the page can show it (again after every page load), moved on
// with the car, and the place where a click on it seeks playback.
#pragma once

#include "map/core/GpsRoute.h"

#include <QObject>
#include <QVariant>

#include <atomic>
#include <functional>
#include <thread>

class RouteOnMap : public QObject {
    Q_OBJECT

public:
    using ScriptRunner = std::function<void(const QString&)>;
    // run runs a script in the map page.
    explicit RouteOnMap(ScriptRunner run, QObject* parent = nullptr);
    // Stops the reading and waits for it.
    ~RouteOnMap() override;

    // A recording started: the route shown goes, the route of its first file is read (a load of
    // the file already read or being read changes nothing).
    void load(const QString& firstFile);
    // Playback stopped: the route goes from the page and is forgotten.
    void clear();
    // The page (of the map type) can show the route: it is drawn when it has been read. fitView
    // fits the map to it.
    void show(int mapType, bool fitView);
    // The car is at the fix in force at this stored moment: the route behind it is drawn
    // strongly.
    void follow(int64_t timestamp);

    bool isReady() const { return ready_; }
    const GpsRoute& route() const { return route_; }
    // The fix the car is at, -1 when none.
    int carFix() const { return carFix_; }

public slots:
    // A message of the page: "routefix" with a fix's index asks to play from that fix.
    void onPageMessage(const QString& type, const QVariant& data);

signals:
    // The route of the recording playing has been read.
    void eventRouteReady();
    // Playback is to go to this second of the recording.
    void eventSeekRequested(int second);

private:
    void stopReading();
    void takeRoute(int generation, GpsRoute route);
    void draw();

    ScriptRunner run_;
    std::thread reader_;                    // reads the route; joined by stopReading
    std::atomic<bool> stopReading_{false};  // the reader's stop flag, set and cleared here
    int generation_ = 0;                    // GUI thread: which load a finished reading belongs to
    QString file_;                          // the file whose route is read or shown
    GpsRoute route_;
    bool ready_ = false;
    int mapType_ = -1;  // the page to draw on, -1 none yet
    bool fitView_ = false;
    bool drawn_ = false;
    int carFix_ = -1;
};
