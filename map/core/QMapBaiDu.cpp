// QMapBaiDu: the options with their defaults, and the assembly of the page's head, its scripts,
// the map object, its centre, interaction and controls. The function library, the fixed markers,
// the overlays and the route are written by BaiduPageLibrary.cpp and BaiduPageOverlays.cpp.
#include "map/core/QMapBaiDu.h"

#include "map/core/BaiduPageLibrary.h"
#include "map/core/JsText.h"
#include "map/core/MapPageFile.h"
#include "map/core/MapProvider.h"

#include <QUrl>

namespace {

// The append methods add their lines without an end; newMap puts this between them when it joins
// the page.
const char* const kLineEnd = "\r\n";

// Gives the words JavaScript knows as literals, for options written straight into the page's code.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A name as one step of a relative address: every ASCII character that is not a letter, digit or
// one of "-._~" percent-encoded ('/', '?', '#', '%', quotes, spaces ...); other characters (the
// Chinese city names) stay as they are, as the browser encodes them itself.
QString pathSegmentText(const QString& name)
{
    // toPercentEncoding works on the UTF-8 bytes of the name. Excluding every byte from 0x80 up
    // keeps multi-byte characters whole, so that fromUtf8 can read them back. The name "上海 a/b"
    // becomes "上海%20a%2Fb".
    QByteArray nonAscii;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        nonAscii += char(byte);
    return QString::fromUtf8(QUrl::toPercentEncoding(name, nonAscii));
}

}  // namespace

// The key is one value of the address's query: percent-encoded, it cannot add to the query or end
// the address.
QString baiduVersionKey(const QString& accessKey)
{
    // The "&ak=" must stay unencoded: appendScripts writes this text after "v=", and the "&" there
    // starts the second query value. The key "a&b" gives "3.0&ak=a%26b". The encoded key is plain
    // ASCII, so reading it as Latin-1 loses nothing.
    return QLatin1String(mapprovider::kApiVersion) + QStringLiteral("&ak=") +
        QString::fromLatin1(QUrl::toPercentEncoding(accessKey));
}

// The two addresses are set here and not in reset, so a later reset keeps an address the caller
// has changed. The call to reset also gives the number and bool members their first values, as the
// class declares them without initialisers.
QMapBaiDu::QMapBaiDu(QObject* parent) : QObject(parent)
{
    scriptServer = QString::fromLatin1(mapprovider::kScriptServer);
    developerSite = QString::fromLatin1(mapprovider::kDeveloperSite);
    reset();
}

// Brings every private option back to its default. A new option of a plain type has to be added
// here too, or it is read uninitialised by the first newMap.
void QMapBaiDu::reset()
{
    height = 410;
    mapLocal = false;
    saveFile = true;
    functionLibrary_ = true;
    title = QString::fromUtf8("百度地图");
    fileName = QStringLiteral("map_baidu.html");
    cityJsName = QString::fromUtf8("上海市徐汇区");
    mapFlag = QStringLiteral("BMap");
    // Holds version and key together, already encoded. setMapVersionKey stores its text as given
    // and appendScripts does not encode it again, so a replacement needs the same form, as
    // baiduVersionKey makes it.
    mapVersionKey = baiduVersionKey(QString::fromLatin1(mapprovider::kAccessKey));
    mapStyleName = QStringLiteral("light");
    // While this is empty, the page is centred by the name in mapCenterCity instead.
    mapCenterPoint.clear();
    mapCenterCity = QString::fromUtf8("上海");
    mapType = 0;
    mapZoom = 16;
    mapMinZoom = 4;
    mapMaxZoom = 19;
    enableMapClick = false;
    enableDragging = true;
    enableScrollWheelZoom = true;
    enableDoubleClickZoom = true;
    enableKeyboard = false;
    enableAnimation = false;
    enableClickPoint = false;
    showNavigationControl = false;
    showOverviewMapControl = false;
    showScaleControl = false;
    showMapTypeControl = false;
    showPanoramaCoverageLayer = false;
    showTrafficControl = false;
    showOverlayTool = false;
    routeType = 0;
    policyType = 0;
    startAddr.clear();
    endAddr.clear();
    markerNames.clear();
    markerAddrs.clear();
    markerPoints.clear();
    strokeColor = QStringLiteral("#FF0000");
    strokeWeight = 3;
    strokeOpacity = 0.5f;
    overlayTypes.clear();
    overlayPoints.clear();
}

// Replaces the earlier markers as a whole. Like the other setters it only stores; a page already
// generated stays as it is until newMap runs again.
void QMapBaiDu::setMarkerInfo(const QStringList& names, const QStringList& addrs, const QStringList& points)
{
    markerNames = names;
    markerAddrs = addrs;
    markerPoints = points;
}

// A non-empty start is what turns on route mode (see routeMode): the map then gets a fixed height
// and the page a result element. An empty start turns it off again, whatever the other values are.
void QMapBaiDu::setRotueInfo(uchar type, uchar policy, const QString& start, const QString& end)
{
    routeType = type;
    policyType = policy;
    startAddr = start;
    endAddr = end;
}

void QMapBaiDu::setOverlayInfo(const QList<OverlayType>& types, const QList<QStringList>& points)
{
    overlayTypes = types;
    overlayPoints = points;
}

// Collects the page line by line and joins it at the end. The order of the calls is the order of
// the script in the page, so a step may use JavaScript variables only from steps before it.
QString QMapBaiDu::newMap()
{
    QStringList lines;
    appendHead(lines);
    appendScripts(lines);
    lines << QStringLiteral("</head>") << QStringLiteral("<body>")
          << QStringLiteral("  <div id='map'></div>");
    // Matches the "#result" styles that appendHead writes under the same condition.
    if (routeMode())
        lines << QStringLiteral("  <div id='result'></div>");
    // The script comes after the body, so the 'map' element already exists when the map
    // constructor looks it up by its id.
    lines << QStringLiteral("</body>") << QStringLiteral("<script type=\"text/javascript\">")
          << QStringLiteral("  function receiveData(type, data) {")
          << QStringLiteral("    objName_receiveData(type, data);") << QStringLiteral("  }");
    // Declares the page's "map" variable, which the centring, the controls and the click listener
    // below all use; it has to stay ahead of them.
    appendMapObject(lines);
    appendCentreAndInteraction(lines);
    appendControls(lines);
    // Sends the clicked position as one "longitude,latitude" text: lng 121.47 and lat 31.23 arrive
    // as "121.47,31.23".
    if (enableClickPoint) {
        lines << QStringLiteral("  map.addEventListener('click', function(e) {")
              << QStringLiteral("    receiveData('point', e.point.lng + ',' + e.point.lat);")
              << QStringLiteral("  });");
    }
    if (functionLibrary_)
        lines << baiduFunctionLibrary(apiFlag(), markerSpriteAddress(), foxPictureAddress());
    appendFixedMarkers(lines);
    appendDrawingTool(lines);
    appendOverlays(lines);
    appendRoute(lines);
    lines << QStringLiteral("</script>") << QStringLiteral("</html>");
    const QString page = lines.join(QLatin1String(kLineEnd));
    // An empty file name turns saving off even when saveFile is set. The page is returned either
    // way.
    if (saveFile && !fileName.isEmpty())
        save(page);
    return page;
}

void QMapBaiDu::appendHead(QStringList& lines) const
{
    // The title is element content, so it is escaped: "A<B" is written as "A&lt;B" and cannot open
    // a tag.
    lines << QStringLiteral("<html>") << QStringLiteral("<head>")
          << QStringLiteral("<title>%1</title>").arg(title.toHtmlEscaped())
          << QStringLiteral("<meta charset=\"utf-8\">")
          << QStringLiteral("<meta name=\"viewport\" content=\"initial-scale=1, maximum-scale=1, "
                            "user-scalable=no, width=device-width\">")
          << QStringLiteral("<style type=\"text/css\">")
          << QString::fromUtf8(
                 "  html,body{font-family:微软雅黑;height:100%;width:100%;margin:0px;padding:0px;}")
          << QStringLiteral("  .anchorBL{opacity:0;}");
    // In route mode the map takes a fixed number of pixels (410 by default), which leaves the
    // result element its place below. Otherwise it fills the window; that 100% works because html
    // and body are given a height of 100% above.
    if (routeMode()) {
        lines << QStringLiteral("  #map{height:%1px;width:100%;}").arg(height)
              << QStringLiteral("  #result,#result table{width:100%;font-size:12px;}");
    } else {
        lines << QStringLiteral("  #map{height:100%;width:100%;}");
    }
    lines << QStringLiteral("  ::-webkit-scrollbar{width:0.8em;}")
          << QStringLiteral("  ::-webkit-scrollbar-track{background:rgb(241,241,241);}")
          << QStringLiteral("  ::-webkit-scrollbar-thumb{background:rgb(188,188,188);}")
          << QStringLiteral("</style>");
}

// Escaping for the attribute happens here, so callers pass the plain address with its bare "&" and
// must not escape it beforehand.
QString QMapBaiDu::scriptLine(const QString& source) const
{
    return QStringLiteral("<script type=\"text/javascript\" src=\"%1\"></script>")
        .arg(htmlAttributeText(source));
}

QString QMapBaiDu::styleSheetLine(const QString& source) const
{
    return QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"/>")
        .arg(htmlAttributeText(source));
}

QString QMapBaiDu::apiFlag() const
{
    return isJsIdentifier(mapFlag) ? mapFlag : QStringLiteral("BMap");
}

void QMapBaiDu::appendScripts(QStringList& lines) const
{
    // Local mode uses addresses relative to the page and returns before any script server address
    // is written. The city name is encoded as a single path step, so a "/" in it does not lead
    // into another folder.
    if (mapLocal) {
        lines << scriptLine(QStringLiteral("map_load.js"))
              << scriptLine(QStringLiteral("tools/CurveLine.min.js"))
              << scriptLine(QStringLiteral("tools/TextIconOverlay_min.js"))
              << scriptLine(QStringLiteral("tools/MarkerClusterer_min.js"))
              << scriptLine(QStringLiteral("citypointjs/%1.js").arg(pathSegmentText(cityJsName)));
        if (showOverlayTool) {
            lines << scriptLine(QStringLiteral("tools/DrawingManager_min.js"))
                  << styleSheetLine(QStringLiteral("tools/DrawingManager_min.css"));
        }
        return;
    }
    const QString server = scriptServer;
    // The script has to match the class names appendMapObject writes. Type 0 uses apiFlag, so the
    // flag "BMapGL" needs the webgl script and other flags the plain one; types 1 and 2 are
    // written with BMapGL whatever the flag. In these lines arg fills the literal before the
    // server is put in front, so a "%" in the server address is not taken for a place marker.
    if (mapType == 0 && apiFlag() == QLatin1String("BMapGL"))
        lines << scriptLine(server + QStringLiteral("/api?type=webgl&v=%1").arg(mapVersionKey));
    else if (mapType == 0)
        lines << scriptLine(server + QStringLiteral("/api?v=%1").arg(mapVersionKey));
    else if (mapType == 1 || mapType == 2)
        lines << scriptLine(server + QStringLiteral("/api?type=webgl&v=%1").arg(mapVersionKey));
    else if (mapType == 3)
        lines << scriptLine(server + QStringLiteral("/api?type=subway&v=%1").arg(mapVersionKey));
    // Script elements like these run in page order, so the API above is loaded before the library
    // scripts.
    lines << scriptLine(server + QStringLiteral("/library/CurveLine/1.5/src/CurveLine.min.js"))
          << scriptLine(server + QStringLiteral("/library/TextIconOverlay/1.2/src/TextIconOverlay_min.js"))
          << scriptLine(server + QStringLiteral("/library/MarkerClusterer/1.2/src/MarkerClusterer_min.js"))
          << scriptLine(server + QStringLiteral("/library/TrackAnimation/src/TrackAnimation_min.js"));
    // Provides BMapLib.TrafficControl, which appendControls creates under the same option. The
    // local branch loads no such script, which is why appendControls also tests mapLocal.
    if (showTrafficControl) {
        lines << scriptLine(server + QStringLiteral("/library/TrafficControl/1.4/src/TrafficControl_min.js"))
              << styleSheetLine(server +
                                QStringLiteral("/library/TrafficControl/1.4/src/TrafficControl_min.css"));
    }
    if (showOverlayTool) {
        lines << scriptLine(server + QStringLiteral("/library/DrawingManager/1.4/src/DrawingManager_min.js"))
              << styleSheetLine(server +
                                QStringLiteral("/library/DrawingManager/1.4/src/DrawingManager_min.css"));
    }
}

void QMapBaiDu::appendMapObject(QStringList& lines) const
{
    // With the defaults the first line reads "var map = new BMap.Map('map', {minZoom:4,
    // maxZoom:19, enableMapClick:false, mapType:BMAP_NORMAL_MAP});". This branch serves both
    // online and local mode.
    if (mapType == 0) {
        lines
            << QStringLiteral(
                   "  var map = new %1.Map('map', {minZoom:%2, maxZoom:%3, enableMapClick:%4, mapType:%5});")
                   .arg(apiFlag(), QString::number(mapMinZoom), QString::number(mapMaxZoom),
                        boolText(enableMapClick), QStringLiteral("BMAP_NORMAL_MAP"))
            << QStringLiteral("  var point = new %1.Point(%2);")
                   .arg(apiFlag(), jsPointArguments(mapCenterPoint));
        return;
    }
    if (mapLocal)
        return;
    // Both types share the BMapGL map object. Type 1 is switched to the earth view here, while
    // type 2 gets its heading and tilt in appendCentreAndInteraction, after centring.
    if (mapType == 1 || mapType == 2) {
        lines << QStringLiteral("  var map = new BMapGL.Map('map');")
              << QStringLiteral("  var point = new BMapGL.Point(%1);").arg(jsPointArguments(mapCenterPoint));
        if (mapType == 1)
            lines << QStringLiteral("  map.setMapType(BMAP_EARTH_MAP);");
    } else if (mapType == 3) {
        // The subway map is opened by city code, so the page searches the API's list for
        // mapCenterCity. The name has to equal the list's entry exactly.
        lines << QStringLiteral("  var subwayCityName = '%1';").arg(jsStringText(mapCenterCity))
              << QStringLiteral("  var list = BMapSub.SubwayCitiesList;")
              << QStringLiteral("  var subwaycity = null;")
              << QStringLiteral("  for (var i = 0; i < list.length; i++) {")
              << QStringLiteral("    if (list[i].name === subwayCityName) {")
              << QStringLiteral("      subwaycity = list[i];") << QStringLiteral("      break;")
              << QStringLiteral("    }") << QStringLiteral("  }")
              << QStringLiteral("  var map = new BMapSub.Subway('map', subwaycity.citycode);")
              << QStringLiteral("  var zoomControl = new BMapSub.ZoomControl({")
              << QStringLiteral("  anchor: BMAPSUB_ANCHOR_BOTTOM_RIGHT,")
              << QStringLiteral("  offset: new BMapSub.Size(10,100)") << QStringLiteral("  });")
              << QStringLiteral("  map.addControl(zoomControl);") << QStringLiteral("  map.setZoom(0.5);");
    }
}

void QMapBaiDu::appendCentreAndInteraction(QStringList& lines) const
{
    // A given point wins over the city. With the defaults the point is empty and the line becomes
    // map.centerAndZoom("上海", 16), where the API finds the city by name. Centring comes first
    // because it initialises a Baidu map; the calls below act on that map.
    if (!mapCenterPoint.isEmpty())
        lines << QStringLiteral("  map.centerAndZoom(point, %1);").arg(int(mapZoom));
    else
        lines << QStringLiteral("  map.centerAndZoom(\"%1\", %2);")
                     .arg(jsStringText(mapCenterCity), QString::number(mapZoom));
    if (mapType == 2 && !mapLocal)
        lines << QStringLiteral("  map.setHeading(64.5);") << QStringLiteral("  map.setTilt(73);");
    if (enableDragging)
        lines << QStringLiteral("  map.enableDragging();");
    if (enableScrollWheelZoom)
        lines << QStringLiteral("  map.enableScrollWheelZoom();");
    if (enableDoubleClickZoom)
        lines << QStringLiteral("  map.enableDoubleClickZoom();");
    if (enableKeyboard)
        lines << QStringLiteral("  map.enableKeyboard();");
    // Written for every page, independent of the options.
    lines << QStringLiteral("  map.enableInertialDragging();")
          << QStringLiteral("  map.enableContinuousZoom();") << QStringLiteral("  map.enablePinchToZoom();")
          << QStringLiteral("  map.enableAutoResize();");
}

void QMapBaiDu::appendControls(QStringList& lines) const
{
    // The class names in these controls take the apiFlag prefix; the BMAP_ constants are global
    // names of the API and take none.
    if (showNavigationControl)
        lines << QStringLiteral("  map.addControl(new %1.NavigationControl({anchor:BMAP_ANCHOR_TOP_LEFT, "
                                "type:BMAP_NAVIGATION_CONTROL_LARGE}));")
                     .arg(apiFlag());
    if (showOverviewMapControl)
        lines << QStringLiteral("  map.addControl(new "
                                "%1.OverviewMapControl({anchor:BMAP_ANCHOR_BOTTOM_RIGHT, isOpen:1}));")
                     .arg(apiFlag());
    if (showScaleControl)
        lines << QStringLiteral("  map.addControl(new %1.ScaleControl({anchor:BMAP_ANCHOR_BOTTOM_LEFT}));")
                     .arg(apiFlag());
    if (showMapTypeControl)
        lines << QStringLiteral("  map.addControl(new "
                                "%1.MapTypeControl({mapTypes:[BMAP_NORMAL_MAP,BMAP_SATELLITE_MAP]}));")
                     .arg(apiFlag());
    if (showPanoramaCoverageLayer) {
        lines << QStringLiteral("  map.addTileLayer(new %1.PanoramaCoverageLayer());").arg(apiFlag())
              << QStringLiteral("  var ctrlPan = new %1.PanoramaControl();").arg(apiFlag())
              << QStringLiteral("  ctrlPan.setOffset(new %1.Size(20, 50));").arg(apiFlag())
              << QStringLiteral("  map.addControl(ctrlPan);");
    }
    // This control comes from the BMapLib library script, not from the API itself, so it has no
    // apiFlag prefix and is written only where appendScripts loads that script.
    if (showTrafficControl && !mapLocal) {
        lines << QStringLiteral("  var ctrlTra = new BMapLib.TrafficControl({showPanel:false});")
              << QStringLiteral("  ctrlTra.setAnchor(BMAP_ANCHOR_BOTTOM_RIGHT);")
              << QStringLiteral("  map.addControl(ctrlTra);");
    }
}

// Stroke options as a JavaScript object; the defaults give {strokeColor:"#FF0000", strokeWeight:3,
// strokeOpacity:0.5}. The three texts go into one arg call, which fills them in a single pass, so
// a "%2" inside the colour is not replaced. The "%g" format drops trailing zeros.
QString QMapBaiDu::propertyText() const
{
    return QStringLiteral("{strokeColor:\"%1\", strokeWeight:%2, strokeOpacity:%3}")
        .arg(jsStringText(strokeColor), QString::number(strokeWeight),
             QString::asprintf("%g", double(strokeOpacity)));
}

// Built at each call, so a scriptServer changed after construction takes effect with the next
// newMap.
QString QMapBaiDu::markerSpriteAddress() const
{
    return scriptServer + QStringLiteral("/img/markers.png");
}

// Uses developerSite, not scriptServer; changing one address leaves the other's pictures alone.
QString QMapBaiDu::foxPictureAddress() const
{
    return developerSite + QStringLiteral("/jsdemo/img/fox.gif");
}

// A page that cannot be saved is still shown: the file is only a copy for looking at.
void QMapBaiDu::save(const QString& page) const
{
    saveMapPage(fileName, page);
}
