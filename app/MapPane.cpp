// The map pane: the browser view with the generated map page (Baidu, or Leaflet for the
// OpenStreetMap map type, and in place of Baidu's when its provider cannot be reached), served with
// the few files it loads (Leaflet, the car picture, the provider's scripts in local mode), the
// notice that tells the user when the map cannot be shown or is replaced, and the GPS display that
// moves the car (and draws the track) while a recording plays.
#include "app/MapPane.h"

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
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

const char* const kMapForm = "FORM_MAP";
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
MapPane::MapPane(QVideoPanel* panel, QWidget* parent) : QWidget(parent), panel_(panel)
{
    layout_ = new QVBoxLayout(this);
    layout_->setObjectName(QStringLiteral("layoutMaps"));
    layout_->setSpacing(0);
    layout_->setContentsMargins(0, 0, 0, 0);
    mapBaiDu_ = new QMapBaiDu(this);
    setupNotice();
    setupView();
    setupRoute();
}

MapPane::~MapPane()
{
    delete webView_;
}

void MapPane::setupNotice()
{
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("lblMapNotice"));
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setMargin(8);
    notice_->hide();
    layout_->addWidget(notice_);
}

void MapPane::setupView()
{
    webView_ = new QWebView(this);
    webView_->setLayout(layout_);
    mapApiTimer_ = new QTimer(this);
    mapApiTimer_->setSingleShot(true);
    connect(mapApiTimer_, &QTimer::timeout, this, [this] {
        if (!mapApiReady_)
            onMapApiMissing();
    });
    connect(webView_, QOverload<bool>::of(&QWebView::loadFinished), this, [this](bool ok) {
        if (ok)
            checkMapApi();
    });
    connect(webView_->widget(), &miniblink::engineFailed, this,
            [this] { showMapNotice("MAP_FAILED", "The map stopped working."); });
    if (!webView_->widget()->hasEngine())
        showMapNotice("MAP_NOENGINE", "The map is unavailable: its web engine is not installed.");
}

// The readout stands above the map; the route answers the page's clicks on it by asking for a
// seek.
void MapPane::setupRoute()
{
    readout_ = new GpsReadout(this);
    layout_->insertWidget(0, readout_);
    route_ = new RouteOnMap([this](const QString& js) { runMapScript(js); }, this);
    connect(route_, &RouteOnMap::eventRouteReady, this, [this] {
        if (panel_->isRecordingOpen())
            showMoment(panel_->playbackMoment().timestamp);
    });
    connect(webView_, &QWebView::receiveDataFromJs, route_, &RouteOnMap::onPageMessage);
    connect(route_, &RouteOnMap::eventSeekRequested, this, &MapPane::eventSeekRequested);
}

// The readout and the route at the playback's moment (after a seek, paused or not, too): the
// fix in force then.
void MapPane::showMoment(int64_t timestamp)
{
    if (!route_->isReady())
        return;
    route_->follow(timestamp);
    const GpsRoute& route = route_->route();
    const int fix = route.fixInForce(timestamp);
    if (fix < 0)
        readout_->showNoFix();
    else
        readout_->showFix(route.fixes()[size_t(fix)].fix, route.fixes()[size_t(fix)].usable);
}

// A recording started: its route is read in the background and drawn when it is there.
void MapPane::showRouteOfPlaying()
{
    QDiskVideo* video = panel_->playingRecording();
    if (video)
        route_->load(video->firstFile());
}

void MapPane::startRecording()
{
    markerName_.clear();
    track_.clear();
}

void MapPane::breakTrack()
{
    track_.breakLine();
}

bool MapPane::takeFirstShow()
{
    if (windowShown_)
        return false;
    windowShown_ = true;
    return true;
}

// The notice takes the pane when the page has nothing to show; as a line above the map when the
// map shown is not the one chosen.
void MapPane::showMapNotice(const char* key, const char* defaultText, bool aboveMap)
{
    notice_->setText(QUiLanguage::instance()->text(key, QString::fromUtf8(defaultText), kMapForm));
    // Above the map the notice is as high as its wrapped lines need at the pane's width (the
    // height the layout asks a word-wrapped label for) and the map takes the rest; in place of
    // the map the notice takes the pane.
    layout_->setStretchFactor(notice_, aboveMap ? 0 : 1);
    if (webView_->widget())
        layout_->setStretchFactor(webView_->widget(), aboveMap ? 1 : 0);
    notice_->show();
    webView_->setVisible(aboveMap);
}

int MapPane::mapTypeShown() const
{
    return fellBack_ ? kOpenStreetMap : mapType_;
}

void MapPane::applyStartupSettings()
{
    mapType_ = appSettings().MapName;
    if (!appSettings().ShowMap)
        hide();
}

void MapPane::loadMaps()
{
    miniblink* web = webView_->widget();
    // A hidden pane loads nothing: no web process runs beside playback.
    if (!web || !web->hasEngine() || !appSettings().ShowMap)
        return;
    loadMapPage();
}

// The map type and the map pane chosen in Options apply at once: the pane shows or hides, and a
// new map type loads its page (the car of the recording playing comes back with its next fix).
void MapPane::applySettings()
{
    const bool shown = appSettings().ShowMap;
    setVisible(shown);
    const bool typeChanged = appSettings().MapName != mapType_;
    mapType_ = appSettings().MapName;
    if (typeChanged) {
        fellBack_ = false;
        track_.clear();
        shownFixScripts_.clear();
    }
    if (shown && windowShown_ && (typeChanged || pageLoads_ == 0))
        loadMaps();
}

void MapPane::loadMapPage()
{
    miniblink* web = webView_->widget();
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
        mapBaiDu_->scriptServer = settings.MapScriptServer;
        mapBaiDu_->developerSite = settings.MapDeveloperSite;
        mapBaiDu_->setMapVersionKey(baiduVersionKey(settings.MapAccessKey));
        mapBaiDu_->setEnableClickPoint(true);
        mapBaiDu_->setShowTrafficControl(false);
        mapBaiDu_->setShowMapTypeControl(true);
        mapBaiDu_->setShowNavigationControl(true);
        mapBaiDu_->setShowOverlayTool(false);
        mapBaiDu_->setMapZoom(16);
        mapBaiDu_->setStrokeWeight(10);
        mapBaiDu_->setMapLocal(!settings.MapLocalFolder.isEmpty());
        mapBaiDu_->setMapType(0);
        mapBaiDu_->setSaveFile(!cache.isEmpty());
        mapBaiDu_->setFileName(cache + QStringLiteral("/map_baidu.html"));
        content = pageWithCar(mapBaiDu_->newMap());
        content.folder = settings.MapLocalFolder;
    }
    mapApiReady_ = false;
    route_->show(-1, false);  // nothing is drawn on a page still loading
    ++pageLoads_;
    mapApiTimer_->start(kMapApiPatienceMs);
    web->showPage(content);
}

// The page's scripts come from the provider (or, for Leaflet, from the installed files): whether
// its library is there once the page has loaded decides what the pane shows.
void MapPane::checkMapApi()
{
    const QString library = mapTypeShown() == kOpenStreetMap ? QStringLiteral("L") : QStringLiteral("BMap");
    const int load = pageLoads_;
    webView_->widget()->evaluateJs(QStringLiteral("typeof window.%1 !== 'undefined'").arg(library),
                                   [this, load](const QVariant& present) {
                                       // The answer of a page replaced since says nothing.
                                       if (load != pageLoads_ || mapApiReady_)
                                           return;
                                       mapApiTimer_->stop();
                                       if (!present.toBool()) {
                                           onMapApiMissing();
                                           return;
                                       }
                                       mapApiReady_ = true;
                                       redrawGps();
                                       if (fellBack_) {
                                           showMapNotice("MAP_FALLBACK", kFallBackText, true);
                                           return;
                                       }
                                       notice_->hide();
                                       webView_->setVisible(true);
                                   });
}

// Scripts run while a page was still loading were lost: the page that has just found its map
// library gets the car of the fix shown last and the track again.
void MapPane::redrawGps()
{
    route_->show(mapTypeShown(), !appSettings().MapFollowCar);
    for (const QString& script : qAsConst(shownFixScripts_))
        runMapScript(script);
    if (track_.size() > 0) {
        for (const QString& script : track_.scripts())
            runMapScript(script);
    }
}

// The page has no map library. The provider's map gives way to the OpenStreetMap page, whose
// Leaflet is installed with the player, for the rest of the session (the MapName setting stays
// as the user chose it); without Leaflet either, the notice takes the pane.
void MapPane::onMapApiMissing()
{
    mapApiTimer_->stop();
    if (mapTypeShown() == kOpenStreetMap) {
        qWarning("Map not shown: the map page has no map library");
        showMapNotice("MAP_OFFLINE", "The map provider cannot be reached: the map is not shown.");
        return;
    }
    qWarning("Map provider not reached: showing OpenStreetMap instead");
    fellBack_ = true;
    // What was drawn was in the provider's coordinates: the car playing is placed again in the
    // new page's, and drawn there once it has loaded; the track starts afresh.
    const bool carShown = !shownFixScripts_.isEmpty();
    track_.clear();
    shownFixScripts_.clear();
    showMapNotice("MAP_FALLBACK", kFallBackText, true);
    loadMapPage();
    if (carShown)
        showLatestFix();
}

void MapPane::runMapScript(const QString& js)
{
    if (miniblink* web = webView_->widget())
        web->runJs(js);
}

// Every GPS frame the panel reads queues one call; each shows the fix latest when it runs.
// Each channel's reader of a recording hands on the recording's GPS frames, so the same fix
// arrives once per channel: it is drawn once.
void MapPane::showLatestFix()
{
    const GpsLatestFix fix = panel_->latestFix();
    // Once the route is read, the readout follows the playback's moment (showMoment).
    if (!route_->isReady())
        readout_->showFix(fix);
    if (!fix.usable)
        return;
    route_->follow(fix.timestamp);
    if (fix.timestamp >= 0 && lastFixTimestamp_ >= 0 &&
        std::llabs(fix.timestamp - lastFixTimestamp_) > kTrackJumpMs)
        track_.breakLine();
    lastFixTimestamp_ = fix.timestamp;
    // In the coordinates of the page shown, which may be the replacement of the one chosen.
    const LatLon position = mapPosition({fix.latitude, fix.longitude}, mapTypeShown());
    QStringList scripts = gpsFixScripts(markerName_, fix.speed, position, carIconAddress());
    scripts << turnMarkerScript(markerName_, fix.plain.course);
    // Unless the car is to stay in the centre, the view that shows the route moves only when
    // the car leaves it.
    if (!appSettings().MapFollowCar)
        scripts.replace(2, keepInViewScript(position));
    if (scripts == shownFixScripts_)
        return;
    shownFixScripts_ = scripts;
    for (const QString& script : scripts)
        runMapScript(script);
    if (appSettings().GpsOrbit && track_.add(position)) {
        for (const QString& script : track_.scripts())
            runMapScript(script);
    }
}

// Playback stopped: the car and the track go.
void MapPane::clear()
{
    runMapScript(deleteAllMarkersScript());
    if (track_.size() > 0)
        runMapScript(GpsTrack::clearScript());
    track_.clear();
    shownFixScripts_.clear();
    lastFixTimestamp_ = -1;
    route_->clear();
    readout_->showNoFix();
}
