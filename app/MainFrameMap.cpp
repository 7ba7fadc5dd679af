// The main window's map pane: the browser view with the generated map page (Baidu, or Leaflet for
// the OpenStreetMap map type), the line that tells the user when the map cannot be shown, and the
// GPS display that moves the car (and draws the track) while a recording plays.
#include "app/QMainFrame.h"

#include "app/core/AppSettings.h"
#include "app/core/QUiLanguage.h"
#include "map/QWebView.h"
#include "map/core/GpsCoordinates.h"
#include "map/core/LeafletPage.h"
#include "map/core/MapPageFile.h"
#include "map/core/QMapBaiDu.h"
#include "map/miniblink.h"
#include "playback/QVideoPanel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char* const kMapForm = "FORM_MAP";
constexpr int kLoadMapsDelayMs = 100;
// A page that has not found its map library this long after it started loading tells the user;
// it may still arrive later, and the notice then goes.
constexpr int kMapApiPatienceMs = 15000;
constexpr int kOpenStreetMap = 2;

QString applicationDir()
{
    return QCoreApplication::applicationDirPath();
}

// The user's cache folder, where the generated page is kept for looking at; empty when it cannot
// be made.
QString mapPageFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    return folder;
}

// The address relative script names of the page are read from: the folder with the provider's
// scripts when the settings name one (local mode), else the application's "config" folder.
QString mapBaseAddress()
{
    const QString local = appSettings().MapLocalFolder;
    const QString folder = local.isEmpty() ? applicationDir() + QStringLiteral("/config") : local;
    return QUrl::fromLocalFile(QDir(folder).absolutePath() + QLatin1Char('/')).toString();
}

} // namespace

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
            showMapNotice("MAP_OFFLINE", "The map provider cannot be reached: the map is not shown.");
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
}

void QMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (mapsLoaded)
        return;
    mapsLoaded = true;
    QTimer::singleShot(kLoadMapsDelayMs, this, &QMainFrame::onTimer_LoadMaps);
}

void QMainFrame::showMapNotice(const char* key, const char* defaultText)
{
    lblMapNotice->setText(QUiLanguage::instance()->text(key, QString::fromUtf8(defaultText), kMapForm));
    lblMapNotice->show();
    // The page has nothing to show: the notice takes the pane.
    webView->setVisible(false);
}

void QMainFrame::onTimer_LoadMaps()
{
    miniblink* web = webView->widget();
    // A hidden pane loads nothing: no web process runs beside playback.
    if (!web || !web->hasEngine() || !appSettings().ShowMap)
        return;
    const QString cache = mapPageFolder();
    QString page;
    if (mapType == kOpenStreetMap) {
        LeafletPageOptions options = defaultLeafletPageOptions();
        options.tileServer = appSettings().MapTileServer;
        page = leafletMapPage(options);
        if (!cache.isEmpty())
            saveMapPage(cache + QStringLiteral("/map_osm.html"), page);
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
        page = mapBaiDu->newMap();
    }
    mapApiReady = false;
    mapApiTimer->start(kMapApiPatienceMs);
    web->setHtml(page, mapBaseAddress());
}

// The page's scripts come from the provider (or, for Leaflet, from the installed files): when
// its library is missing after loading, the map cannot draw, and the pane says so.
void QMainFrame::checkMapApi()
{
    const QString library = mapType == kOpenStreetMap ? QStringLiteral("L") : QStringLiteral("BMap");
    webView->widget()->evaluateJs(QStringLiteral("typeof window.%1 !== 'undefined'").arg(library),
                                  [this](const QVariant& present) {
                                      mapApiReady = present.toBool();
                                      if (mapApiReady) {
                                          mapApiTimer->stop();
                                          lblMapNotice->hide();
                                          webView->setVisible(true);
                                          return;
                                      }
                                      qWarning("Map provider not reached: the map page has no map library");
                                      mapApiTimer->stop();
                                      showMapNotice("MAP_OFFLINE",
                                                    "The map provider cannot be reached: the map is not shown.");
                                  });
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
    const LatLon position = mapPosition({fix.latitude, fix.longitude}, mapType);
    const QStringList scripts = gpsFixScripts(markerName_, fix.speed, position, carIconAddress(applicationDir()));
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
}
