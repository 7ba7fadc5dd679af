// The main window's map pane: the browser view with the generated map page, the notice that says
// when the map cannot be shown or is replaced, the GPS readout above the map, the car and its
// track while a recording plays, and the route of the recording, whose clicks ask for a seek.
#pragma once

#include "map/core/GpsMapScripts.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

class GpsReadout;
class QLabel;
class QMapBaiDu;
class QShowEvent;
class QTimer;
class QVBoxLayout;
class QVideoPanel;
class QWebView;
class RouteOnMap;

class MapPane : public QWidget {
    Q_OBJECT

public:
    // The pane shows the GPS of what panel plays.
    MapPane(QVideoPanel* panel, QWidget* parent);
    ~MapPane() override;

    QWebView* view() const { return webView_; }
    QLabel* notice() const { return notice_; }
    QMapBaiDu* page() const { return mapBaiDu_; }
    GpsReadout* readout() const { return readout_; }
    RouteOnMap* route() const { return route_; }
    // The map type of the settings (0 = BaiDu, 2 = OpenStreetMap, else Google), and that of the
    // page shown: OpenStreetMap (2) in its place once the provider's map could not be reached.
    int mapType() const { return mapType_; }
    int mapTypeShown() const;
    QString markerName() const { return markerName_; }

    // Takes the map type from the settings and hides the pane when ShowMap is off.
    void applyStartupSettings();
    // The map type and the pane chosen in Options apply at once.
    void applySettings();
    // The window is shown: true the first time, when the page is to be loaded.
    bool takeFirstShow();
    // Loads the page of the map type shown, unless the pane is hidden or has no web engine.
    void loadMaps();
    // Shows the panel's latest fix: the car, its track and (until the route is read) the readout.
    void showLatestFix();

    // A recording starts: the car has no name until its channels open, the track starts afresh.
    void startRecording();
    void setMarkerName(const QString& name) { markerName_ = name; }
    // The route of the recording playing is read in the background and drawn when it is there.
    void showRouteOfPlaying();
    // The readout and the route at the playback's moment (after a seek too).
    void showMoment(int64_t timestamp);
    // The playback jumped: the track does not join the fixes before and after.
    void breakTrack();
    // Playback stopped: the car, the track and the route go.
    void clear();

signals:
    // A click on the route asks to play from the second of its nearest fix.
    void eventSeekRequested(int second);

private:
    void setupNotice();
    void setupView();
    void setupRoute();
    void runMapScript(const QString& js);
    void loadMapPage();
    void checkMapApi();
    void onMapApiMissing();
    void redrawGps();
    void showMapNotice(const char* key, const char* defaultText, bool aboveMap = false);

    QVideoPanel* panel_;             // the panel whose GPS is shown; outlives the pane's use
    QVBoxLayout* layout_ = nullptr;  // readout, notice and map, top to bottom
    QMapBaiDu* mapBaiDu_ = nullptr;  // owned (child)
    QWebView* webView_ = nullptr;    // owned; its widget is a child of the pane
    QLabel* notice_ = nullptr;       // child
    GpsReadout* readout_ = nullptr;  // child
    RouteOnMap* route_ = nullptr;    // owned (child)
    QTimer* mapApiTimer_ = nullptr;  // how long the page may take to reach its map provider
    int mapType_ = 0;                // from the settings: 0 = BaiDu, 2 = OpenStreetMap, else Google
    bool windowShown_ = false;       // the window's first show has asked for the page
    bool mapApiReady_ = false;       // the page has its map library
    bool fellBack_ = false;          // the provider was not reached: OpenStreetMap is shown
    int pageLoads_ = 0;              // pages loaded so far; tells a stale library check
    QStringList shownFixScripts_;    // the scripts of the fix shown last
    GpsTrack track_;                 // the track of the recording playing (GpsOrbit)
    int64_t lastFixTimestamp_ = -1;  // the recording's moment of the fix shown last
    QString markerName_;             // the car's name on the map: the recording's vehicle
};
