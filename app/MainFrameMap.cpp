// The main window's map pane: the browser view with the generated map page (Baidu, or Leaflet for
// the OpenStreetMap map type, and in place of Baidu's when its provider cannot be reached), served
// with the few files it loads (Leaflet, the car picture, the provider's scripts in local mode), the
// notice that tells the user when the map cannot be shown or is replaced, and the GPS display that
// moves the car (and draws the track) while a recording plays.
#include "app/QMainFrame.h"

#include "app/GpsReadout.h"
#include "app/RouteOnMap.h"

#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "base/RuntimeFiles.h"
#include "catalogue/QDiskVideo.h"
#include "map/QWebView.h"
#include "map/core/GpsCoordinates.h"
#include "map/core/LeafletPage.h"
#include "map/core/MapPageContent.h"
#include "map/core/MapPageFile.h"
#include "map/core/QMapBaiDu.h"
#include "map/miniblink.h"
#include "playback/QVideoPanel.h"

#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

const char* const kMapForm = "FORM_MAP";
constexpr int kLoadMapsDelayMs = 100;
// A page that has not found its map library this long after it started loading is taken as
// unreachable (a network that swallows requests never fails them).
constexpr int kMapApiPatienceMs = 15000;
constexpr int kOpenStreetMap = 2;
const char* const kFallBackText = "The map provider cannot be reached: showing OpenStreetMap.";
// Fixes further apart than this in the recording's time were not driven one after the other (the
// playback jumped): the track does not join them.
constexpr int64_t kTrackJumpMs = 5000;

// The user's cache folder, where the generated page is kept for looking at; empty when it cannot
// be made.
QString mapPageFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    return folder;
}

// The files every page may load: the car picture of the GPS display.
MapPageContent pageWithCar(const QString& html)
{
    MapPageContent content;
    content.html = html;
    content.files.insert(QLatin1String(kCarPictureName),
                         runtimeFolder() + QLatin1Char('/') + kCarPictureName);
    return content;
}

}  // namespace

void QMainFrame::setupMap()
{
    mapBaiDu = new QMapBaiDu(this);
    lblMapNotice = new QLabel(ui.widMaps);
    lblMapNotice->setObjectName(QStringLiteral("lblMapNotice"));
    lblMapNotice->setWordWrap(true);
    lblMapNotice->setAlignment(Qt::AlignCenter);
    lblMapNotice->setMargin(8);
    lblMapNotice->hide();
    ui.layoutMaps->addWidget(lblMapNotice);
    webView = new QWebView(this);
    webView->setLayout(ui.layoutMaps);
    mapApiTimer = new QTimer(this);
    mapApiTimer->setSingleShot(true);
    connect(mapApiTimer, &QTimer::timeout, this, [this] {
        if (!mapApiReady)
            onMapApiMissing();
    });
    connect(ui.widVideoPanel, &QVideoPanel::eventUpdateGpsData, this, &QMainFrame::onEvent_UpdateGpsData);
    connect(webView, QOverload<bool>::of(&QWebView::loadFinished), this, [this](bool ok) {
        if (ok)
            checkMapApi();
    });
    connect(webView->widget(), &miniblink::engineFailed, this,
            [this] { showMapNotice("MAP_FAILED", "The map stopped working."); });
    if (!webView->widget()->hasEngine())
        showMapNotice("MAP_NOENGINE", "The map is unavailable: its web engine is not installed.");
    setupRoute();
}

// The readout stands above the map; the route answers the page's clicks on it by seeking.
void QMainFrame::setupRoute()
{
    gpsReadout_ = new GpsReadout(ui.widMaps);
    ui.layoutMaps->insertWidget(0, gpsReadout_);
    routeOnMap_ = new RouteOnMap([this](const QString& js) { runMapScript(js); }, this);
    connect(routeOnMap_, &RouteOnMap::eventRouteReady, this, [this] {
        if (ui.widVideoPanel->isRecordingOpen())
            showRouteMoment(ui.widVideoPanel->playbackMoment().timestamp);
    });
    connect(webView, &QWebView::receiveDataFromJs, routeOnMap_, &RouteOnMap::onPageMessage);
    connect(routeOnMap_, &RouteOnMap::eventSeekRequested, this,
            [this](int second) { seekPlayingTo(second); });
}

// The readout and the route at the playback's moment (after a seek, paused or not, too): the
// fix in force then.
void QMainFrame::showRouteMoment(int64_t timestamp)
{
    if (!routeOnMap_->isReady())
        return;
    routeOnMap_->follow(timestamp);
    const GpsRoute& route = routeOnMap_->route();
    const int fix = route.fixInForce(timestamp);
    if (fix < 0)
        gpsReadout_->showNoFix();
    else
        gpsReadout_->showFix(route.fixes()[size_t(fix)].fix, route.fixes()[size_t(fix)].usable);
    // Paused, no fix is read: after a seek the car goes to the fix of the picture shown, where the
    // route is drawn strongly up to.
    const int carFix = routeOnMap_->carFix();
    if (ui.widVideoPanel->playState.load() == QVideoPanel::Paused && carFix >= 0)
        showCarAt(route.fixes()[size_t(carFix)].fix, route.fixes()[size_t(carFix)].timestampMs);
}

// A recording started: its route is read in the background and drawn when it is there.
void QMainFrame::showRouteOfPlaying()
{
    QDiskVideo* video = ui.widVideoPanel->playingRecording();
    if (video)
        routeOnMap_->load(video->firstFile());
}

void QMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (mapsLoaded)
        return;
    mapsLoaded = true;
    QTimer::singleShot(kLoadMapsDelayMs, this, &QMainFrame::onTimer_LoadMaps);
}

// The notice takes the pane when the page has nothing to show; as a line above the map when the
// map shown is not the one chosen.
void QMainFrame::showMapNotice(const char* key, const char* defaultText, bool aboveMap)
{
    lblMapNotice->setText(QUiLanguage::instance()->text(key, QString::fromUtf8(defaultText), kMapForm));
    // Above the map the notice is as high as its wrapped lines need at the pane's width (the
    // height the layout asks a word-wrapped label for) and the map takes the rest; in place of
    // the map the notice takes the pane.
    ui.layoutMaps->setStretchFactor(lblMapNotice, aboveMap ? 0 : 1);
    if (webView->widget())
        ui.layoutMaps->setStretchFactor(webView->widget(), aboveMap ? 1 : 0);
    lblMapNotice->show();
    webView->setVisible(aboveMap);
}

int QMainFrame::mapTypeShown() const
{
    return mapFellBack ? kOpenStreetMap : mapType;
}

void QMainFrame::onTimer_LoadMaps()
{
    miniblink* web = webView->widget();
    // A hidden pane loads nothing: no web process runs beside playback.
    if (!web || !web->hasEngine() || !appSettings().ShowMap)
        return;
    loadMapPage();
}

// The map type and the map pane chosen in Options apply at once: the pane shows or hides, and a
// new map type loads its page (the car of the recording playing comes back with its next fix).
void QMainFrame::applyMapSettings()
{
    const bool shown = appSettings().ShowMap;
    ui.widMaps->setVisible(shown);
    const bool typeChanged = appSettings().MapName != mapType;
    mapType = appSettings().MapName;
    if (typeChanged) {
        mapFellBack = false;
        gpsTrack.clear();
        shownFixScripts.clear();
    }
    if (shown && mapsLoaded && (typeChanged || mapPageLoads == 0))
        onTimer_LoadMaps();
}

void QMainFrame::loadMapPage()
{
    miniblink* web = webView->widget();
    if (!web)
        return;
    const QString cache = mapPageFolder();
    MapPageContent content;
    if (mapTypeShown() == kOpenStreetMap) {
        LeafletPageOptions options = defaultLeafletPageOptions();
        options.tileServer = appSettings().MapTileServer;
        options.metres = QUiLanguage::instance()->text("SCALE_METRES", QStringLiteral("m"), kMapForm);
        options.kilometres =
            QUiLanguage::instance()->text("SCALE_KILOMETRES", QStringLiteral("km"), kMapForm);
        content = pageWithCar(leafletMapPage(options));
        content.files.insert(leafletPageFiles(options.leafletFolder));
        if (!cache.isEmpty())
            saveMapPage(cache + QStringLiteral("/map_osm.html"), content.html);
    } else {
        const AppSettings& settings = appSettings();
        mapBaiDu->scriptServer = settings.MapScriptServer;
        mapBaiDu->developerSite = settings.MapDeveloperSite;
        mapBaiDu->setMapVersionKey(baiduVersionKey(settings.MapAccessKey));
        mapBaiDu->setEnableClickPoint(true);
        mapBaiDu->setShowTrafficControl(false);
        mapBaiDu->setShowMapTypeControl(true);
        mapBaiDu->setShowNavigationControl(true);
        mapBaiDu->setShowOverlayTool(false);
        mapBaiDu->setMapZoom(16);
        mapBaiDu->setStrokeWeight(10);
        mapBaiDu->setMapLocal(!settings.MapLocalFolder.isEmpty());
        mapBaiDu->setMapType(0);
        mapBaiDu->setSaveFile(!cache.isEmpty());
        mapBaiDu->setFileName(cache + QStringLiteral("/map_baidu.html"));
        content = pageWithCar(mapBaiDu->newMap());
        content.folder = settings.MapLocalFolder;
    }
    mapApiReady = false;
    routeOnMap_->show(-1, false);  // nothing is drawn on a page still loading
    ++mapPageLoads;
    mapApiTimer->start(kMapApiPatienceMs);
    web->showPage(content);
}

// The page's scripts come from the provider (or, for Leaflet, from the installed files): whether
// its library is there once the page has loaded decides what the pane shows.
void QMainFrame::checkMapApi()
{
    const QString library = mapTypeShown() == kOpenStreetMap ? QStringLiteral("L") : QStringLiteral("BMap");
    const int load = mapPageLoads;
    webView->widget()->evaluateJs(QStringLiteral("typeof window.%1 !== 'undefined'").arg(library),
                                  [this, load](const QVariant& present) {
                                      // The answer of a page replaced since says nothing.
                                      if (load != mapPageLoads || mapApiReady)
                                          return;
                                      mapApiTimer->stop();
                                      if (!present.toBool()) {
                                          onMapApiMissing();
                                          return;
                                      }
                                      mapApiReady = true;
                                      redrawGps();
                                      if (mapFellBack) {
                                          showMapNotice("MAP_FALLBACK", kFallBackText, true);
                                          return;
                                      }
                                      lblMapNotice->hide();
                                      webView->setVisible(true);
                                  });
}

// Scripts run while a page was still loading were lost: the page that has just found its map
// library gets the car of the fix shown last and the track again.
void QMainFrame::redrawGps()
{
    routeOnMap_->show(mapTypeShown(), !appSettings().MapFollowCar);
    for (const QString& script : qAsConst(shownFixScripts))
        runMapScript(script);
    if (gpsTrack.size() > 0) {
        for (const QString& script : gpsTrack.scripts())
            runMapScript(script);
    }
}

// The page has no map library. The provider's map gives way to the OpenStreetMap page, whose
// Leaflet is installed with the player, for the rest of the session (the MapName setting stays
// as the user chose it); without Leaflet either, the notice takes the pane.
void QMainFrame::onMapApiMissing()
{
    mapApiTimer->stop();
    if (mapTypeShown() == kOpenStreetMap) {
        qWarning("Map not shown: the map page has no map library");
        showMapNotice("MAP_OFFLINE", "The map provider cannot be reached: the map is not shown.");
        return;
    }
    qWarning("Map provider not reached: showing OpenStreetMap instead");
    mapFellBack = true;
    // What was drawn was in the provider's coordinates: the car playing is placed again in the
    // new page's, and drawn there once it has loaded; the track starts afresh.
    const bool carShown = !shownFixScripts.isEmpty();
    gpsTrack.clear();
    shownFixScripts.clear();
    showMapNotice("MAP_FALLBACK", kFallBackText, true);
    loadMapPage();
    if (carShown)
        onEvent_UpdateGpsData();
}

void QMainFrame::runMapScript(const QString& js)
{
    if (miniblink* web = webView->widget())
        web->runJs(js);
}

// Every GPS frame the panel reads queues one call; each shows the fix latest when it runs.
// Each channel's reader of a recording hands on the recording's GPS frames, so the same fix
// arrives once per channel: it is drawn once.
void QMainFrame::onEvent_UpdateGpsData()
{
    const GpsLatestFix fix = ui.widVideoPanel->latestFix();
    // Once the route is read, the readout follows the playback's moment (showRouteMoment).
    if (!routeOnMap_->isReady())
        gpsReadout_->showFix(fix);
    if (!fix.usable)
        return;
    routeOnMap_->follow(fix.timestamp);
    GpsFix at = fix.plain;
    at.latitude = fix.latitude;
    at.longitude = fix.longitude;
    at.speedKmh = fix.speed;
    showCarAt(at, fix.timestamp);
}

// The car at a fix with a position, turned to its course, with the track behind it.
void QMainFrame::showCarAt(const GpsFix& fix, int64_t timestamp)
{
    if (timestamp >= 0 && lastFixTimestamp_ >= 0 && std::llabs(timestamp - lastFixTimestamp_) > kTrackJumpMs)
        gpsTrack.breakLine();
    lastFixTimestamp_ = timestamp;
    // In the coordinates of the page shown, which may be the replacement of the one chosen.
    const LatLon position = mapPosition({fix.latitude, fix.longitude}, mapTypeShown());
    QStringList scripts = gpsFixScripts(markerName_, float(fix.speedKmh), position, carIconAddress());
    scripts << turnMarkerScript(markerName_, fix.course);
    // Unless the car is to stay in the centre, the view that shows the route moves only when
    // the car leaves it.
    if (!appSettings().MapFollowCar)
        scripts.replace(2, keepInViewScript(position));
    if (scripts == shownFixScripts)
        return;
    shownFixScripts = scripts;
    for (const QString& script : scripts)
        runMapScript(script);
    if (appSettings().GpsOrbit && gpsTrack.add(position)) {
        for (const QString& script : gpsTrack.scripts())
            runMapScript(script);
    }
}

// Playback stopped: the car and the track go.
void QMainFrame::clearMap()
{
    runMapScript(deleteAllMarkersScript());
    if (gpsTrack.size() > 0)
        runMapScript(GpsTrack::clearScript());
    gpsTrack.clear();
    shownFixScripts.clear();
    lastFixTimestamp_ = -1;
    routeOnMap_->clear();
    gpsReadout_->showNoFix();
}
