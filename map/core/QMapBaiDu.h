// QMapBaiDu: writes the HTML page that shows the Baidu map. The page loads the Baidu Maps
// JavaScript API from the provider's script server (or, in local mode, from script files beside
// the page), creates the map, adds the chosen controls, fixed markers, overlays and route, and
// defines the functions through which the player moves markers and asks the map for data.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QMapBaiDu : public QObject {
    Q_OBJECT

public:
    enum OverlayType {
        Marker = 0,
        Polyline = 1,
        Polygon = 2,
        Rectangle = 3,
        Circle = 4,
        CurveLine = 5,
        Boundary = 6,
        MarkerClusterer = 7,
    };
    Q_ENUM(OverlayType)

    explicit QMapBaiDu(QObject* parent = nullptr);

    // The provider's addresses the page refers to (not options of the page itself): the script
    // server that serves the API and its library scripts, and the developer site.
    QString scriptServer;
    QString developerSite;

public slots:
    void reset();
    // The page text, lines joined with "\r\n"; also saved to fileName when saveFile is set.
    QString newMap();

    void setHeight(int value) { height = value; }
    void setMapLocal(bool value) { mapLocal = value; }
    void setSaveFile(bool value) { saveFile = value; }
    bool getSaveFile() const { return saveFile; }
    void setTitle(const QString& value) { title = value; }
    void setFileName(const QString& value) { fileName = value; }
    void setCityJsName(const QString& value) { cityJsName = value; }
    void setMapFlag(const QString& value) { mapFlag = value; }
    void setMapVersionKey(const QString& value) { mapVersionKey = value; }
    void setMapStyleName(const QString& value) { mapStyleName = value; }
    void setMapCenterPoint(const QString& value) { mapCenterPoint = value; }
    void setMapCenterCity(const QString& value) { mapCenterCity = value; }
    void setMapType(uchar value) { mapType = value; }
    void setMapZoom(uchar value) { mapZoom = value; }
    uchar getMapZoom() const { return mapZoom; }
    void setMapMinZoom(uchar value) { mapMinZoom = value; }
    void setMapMaxZoom(uchar value) { mapMaxZoom = value; }
    void setEnableMapClick(bool value) { enableMapClick = value; }
    void setEnableDragging(bool value) { enableDragging = value; }
    void setEnableScrollWheelZoom(bool value) { enableScrollWheelZoom = value; }
    void setEnableDoubleClickZoom(bool value) { enableDoubleClickZoom = value; }
    void setEnableKeyboard(bool value) { enableKeyboard = value; }
    void setEnableAnimation(bool value) { enableAnimation = value; }
    void setEnableClickPoint(bool value) { enableClickPoint = value; }
    void setShowNavigationControl(bool value) { showNavigationControl = value; }
    void setShowOverviewMapControl(bool value) { showOverviewMapControl = value; }
    void setShowScaleControl(bool value) { showScaleControl = value; }
    void setShowMapTypeControl(bool value) { showMapTypeControl = value; }
    void setShowPanoramaCoverageLayer(bool value) { showPanoramaCoverageLayer = value; }
    void setShowTrafficControl(bool value) { showTrafficControl = value; }
    void setShowOverlayTool(bool value) { showOverlayTool = value; }
    void setStrokeColor(const QString& value) { strokeColor = value; }
    void setStrokeWeight(int value) { strokeWeight = value; }
    void setStrokeOpacity(float value) { strokeOpacity = value; }
    void setMarkerInfo(const QStringList& names, const QStringList& addrs, const QStringList& points);
    void setRotueInfo(uchar type, uchar policy, const QString& start, const QString& end);
    void setOverlayInfo(const QList<OverlayType>& types, const QList<QStringList>& points);

private:
    void appendHead(QStringList& lines) const;
    void appendScripts(QStringList& lines) const;
    void appendMapObject(QStringList& lines) const;
    void appendCentreAndInteraction(QStringList& lines) const;
    void appendControls(QStringList& lines) const;
    void appendFixedMarkers(QStringList& lines) const;
    void appendDrawingTool(QStringList& lines) const;
    void appendOverlays(QStringList& lines) const;
    void appendOverlay(QStringList& lines, int index, OverlayType type, const QStringList& points) const;
    void appendBoundary(QStringList& lines, const QString& cityName) const;
    void appendRoute(QStringList& lines) const;
    void save(const QString& page) const;
    bool routeMode() const { return !startAddr.isEmpty(); }
    QString propertyText() const;
    QString scriptLine(const QString& source) const;
    QString styleSheetLine(const QString& source) const;
    QString markerSpriteAddress() const;
    // mapFlag when it is a JavaScript identifier (it is written as code before every API class),
    // else the default "BMap".
    QString apiFlag() const;
    QString foxPictureAddress() const;

    int height;
    bool mapLocal;
    bool saveFile;
    bool functionLibrary_;
    QString title;
    QString fileName;
    QString cityJsName;
    QString mapFlag;
    QString mapVersionKey;
    QString mapStyleName;
    QString mapCenterPoint;
    QString mapCenterCity;
    uchar mapType;
    uchar mapZoom;
    uchar mapMinZoom;
    uchar mapMaxZoom;
    bool enableMapClick;
    bool enableDragging;
    bool enableScrollWheelZoom;
    bool enableDoubleClickZoom;
    bool enableKeyboard;
    bool enableAnimation;
    bool enableClickPoint;
    bool showNavigationControl;
    bool showOverviewMapControl;
    bool showScaleControl;
    bool showMapTypeControl;
    bool showPanoramaCoverageLayer;
    bool showTrafficControl;
    bool showOverlayTool;
    uchar routeType;
    uchar policyType;
    QString startAddr;
    QString endAddr;
    QStringList markerNames;
    QStringList markerAddrs;
    QStringList markerPoints;
    QString strokeColor;
    int strokeWeight;
    float strokeOpacity;
    QList<OverlayType> overlayTypes;
    QList<QStringList> overlayPoints;
};

// The map version and access key as the API address takes them: "3.0&ak=" and the key,
// percent-encoded.
QString baiduVersionKey(const QString& accessKey);
