// The map's parts that need no window: coordinate systems against worked values, the Baidu page
// against golden pages written by hand and its function library against what it must define,
// hostile option values in both pages, string escaping, the conversion of page messages, and the
// scripts of the GPS display and the track.
#include "map/core/BaiduPageLibrary.h"
#include "map/core/GpsCoordinates.h"
#include "map/core/GpsMapScripts.h"
#include "map/core/JsData.h"
#include "map/core/JsText.h"
#include "map/core/LeafletPage.h"
#include "map/core/MapPageContent.h"
#include "map/core/QMapBaiDu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// ---- coordinates ----

struct CoordinateCase {
    // One place with its expected position in each system. The texts are written longitude first,
    // the other way round from LatLon, and a null googleText leaves that check out.
    const char* place;
    LatLon wgs;
    LatLon gcj;  // expected GCJ-02 (the WGS-84 point itself outside the box)
    LatLon bd;   // expected BD-09
    const char* baiduText;
    const char* googleText;
};

TEST(Coordinates, WorkedValuesComeOut)
{
    const CoordinateCase cases[] = {
        {"Shanghai",
         {31.2304, 121.4737},
         {31.2284577, 121.4782231},
         {31.2343106, 121.4847815},
         "121.484781,31.2343106",
         "121.478223,31.2284577"},
        {"Beijing", {39.9087, 116.3975}, {0, 0}, {39.9164427, 116.4101166}, "116.410117,39.9164427", nullptr},
        {"Paris",
         {48.8584, 2.2945},
         {48.8584, 2.2945},
         {48.8644214, 2.3008944},
         "2.30089445,48.8644214",
         "2.2945,48.8584"},
    };
    for (const CoordinateCase& c : cases) {
        SCOPED_TRACE(c.place);
        // A latitude of 0 marks a row without a GCJ-02 value, as for Beijing, so this step is
        // skipped there.
        if (c.gcj.latitude != 0) {
            const LatLon gcj = wgs84ToGcj02(c.wgs);
            // The expected values are written with seven decimals, so a closer tolerance would
            // test their rounding.
            EXPECT_NEAR(gcj.latitude, c.gcj.latitude, 1e-7);
            EXPECT_NEAR(gcj.longitude, c.gcj.longitude, 1e-7);
        }
        // The number chooses the map: 0 gives BD-09, 1 gives GCJ-02 and 2 leaves WGS-84 alone.
        // BD-09 adds its own shift even outside the box: Paris goes from 48.8584 to 48.8644214
        // although its GCJ-02 value is unchanged.
        const LatLon bd = mapPosition(c.wgs, 0);
        EXPECT_NEAR(bd.latitude, c.bd.latitude, 1e-7);
        EXPECT_NEAR(bd.longitude, c.bd.longitude, 1e-7);
        // The text keeps nine significant digits, not a fixed number of decimals: 121.484781 has
        // six decimals and 2.30089445 has eight.
        EXPECT_EQ(pointText(bd).toStdString(), c.baiduText);
        if (c.googleText) {
            EXPECT_EQ(pointText(mapPosition(c.wgs, 1)).toStdString(), c.googleText);
        }
        // OpenStreetMap takes WGS-84 as it is.
        const LatLon osm = mapPosition(c.wgs, 2);
        // Exact equality is meant here, because no arithmetic may touch the value.
        EXPECT_EQ(osm.latitude, c.wgs.latitude);
        EXPECT_EQ(osm.longitude, c.wgs.longitude);
    }
}

TEST(Coordinates, TheBoxBoundsAreInsideAndJustBeyondIsNotShifted)
{
    const LatLon onBound{30.0, 72.004};
    const LatLon beyond{30.0, 72.0039};
    // Only the presence of a shift matters here, so the check asks for more than a tiny difference
    // and leaves the exact amount to the worked values above.
    EXPECT_GT(std::fabs(wgs84ToGcj02(onBound).longitude - onBound.longitude), 1e-5);
    // A point outside comes back bit for bit, so it is compared without a tolerance.
    EXPECT_EQ(wgs84ToGcj02(beyond).longitude, beyond.longitude);
    EXPECT_EQ(wgs84ToGcj02(beyond).latitude, beyond.latitude);
    const LatLon north{55.8271, 100.0};
    EXPECT_GT(std::fabs(wgs84ToGcj02(north).latitude - north.latitude), 1e-6);
    EXPECT_EQ(wgs84ToGcj02({55.8272, 100.0}).latitude, 55.8272);
}

TEST(Coordinates, SpeedTextIsWrittenLikePercentG)
{
    EXPECT_EQ(speedText(12.5f), QStringLiteral("12.5KM/h"));
    EXPECT_EQ(speedText(0.0f), QStringLiteral("0KM/h"));
    // 123.4f is not exactly 123.4 as a binary number; six significant digits hide the difference.
    EXPECT_EQ(speedText(123.4f), QStringLiteral("123.4KM/h"));
    // The seventh digit is rounded away, and from a million on the text changes to an exponent.
    EXPECT_EQ(speedText(1234567.0f), QStringLiteral("1.23457e+06KM/h"));
}

// ---- the Baidu page ----

QString readGolden(const QString& name)
{
    QFile file(QStringLiteral(VEXA_MAP_GOLDEN_DIR "/") + name);
    // A page that cannot be read gives an empty text, which the caller turns into a failure before
    // it compares anything.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    // Drops the line end that closes the golden file, because a generated page ends without one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// The golden page, lines ended by "\r\n" as the generator joins them. Its function library is the
// one the generator writes for the flag and the provider's addresses: what the library holds and
// does is checked on its own (TheFunctionLibrary... below, and in a real view in MapBridgeTest).
QString expectedPage(const QString& goldenName, const QString& flag, const QString& server,
                     const QString& site)
{
    // The library is joined by a bare "\n" so that it has the same line ends as the golden text it
    // goes into; joined by "\r\n" it would get a second "\r" below.
    const QString library = baiduFunctionLibrary(flag, server + QStringLiteral("/img/markers.png"),
                                                 site + QStringLiteral("/jsdemo/img/fox.gif"))
                                .join(QLatin1Char('\n'));
    QString page = readGolden(goldenName);
    page.replace(QLatin1String("@LIBRARY@"), library);
    // Done after the library is in place, so that its lines are converted together with those of
    // the page.
    return page.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// flag, server and site are not read from the generator: the expected library is built from them,
// so they have to agree with what setUp sets.
struct PageCase {
    const char* golden;
    const char* flag;
    const char* server;
    const char* site;
    std::function<void(QMapBaiDu&)> setUp;
};

// These two are the generator's own defaults, so a case that uses them leaves scriptServer and
// developerSite alone.
const char* const kServer = "https://api.map.baidu.com";
const char* const kSite = "https://lbsyun.baidu.com";

using Overlay = QMapBaiDu::OverlayType;

TEST(BaiduPage, OptionSetsGiveTheirGoldenPages)
{
    const PageCase cases[] = {
        {"default.html", "BMap", kServer, kSite, [](QMapBaiDu&) {}},
        {"mainwindow.html", "BMap", kServer, kSite,
         [](QMapBaiDu& m) {
             m.setEnableClickPoint(true);
             m.setShowTrafficControl(false);
             m.setShowMapTypeControl(true);
             m.setShowNavigationControl(true);
             m.setShowOverlayTool(false);
             m.setMapZoom(16);
             m.setStrokeWeight(10);
             m.setMapLocal(false);
             m.setMapType(0);
         }},
        {"route.html", "BMap", kServer, kSite,
         [](QMapBaiDu& m) {
             m.setMapCenterPoint("116.404,39.915");
             m.setMapZoom(14);
             // The ends are given as "lng,lat" texts, which makes this a route between points and
             // not between names.
             m.setRotueInfo(1, 2, "116.404,39.915", "116.42,39.93");
         }},
        {"bmapgl.html", "BMapGL", "http://maps.test", "http://dev.test",
         [](QMapBaiDu& m) {
             // Both addresses have to match the server and site of this row, or the expected
             // library would hold other picture addresses.
             m.scriptServer = "http://maps.test";
             m.developerSite = "http://dev.test";
             m.setTitle("Fleet");
             m.setMapFlag("BMapGL");
             // The version and the access key travel in one text, joined by the & of the address.
             m.setMapVersionKey("1.0&ak=KEY1");
             m.setMapCenterPoint("121.5,31.2");
             m.setMapZoom(12);
             m.setMapMinZoom(3);
             m.setMapMaxZoom(18);
             m.setEnableMapClick(true);
             m.setEnableDragging(false);
             m.setEnableScrollWheelZoom(false);
             m.setEnableDoubleClickZoom(false);
             m.setEnableKeyboard(true);
             m.setShowOverviewMapControl(true);
             m.setShowScaleControl(true);
             m.setShowPanoramaCoverageLayer(true);
             m.setShowTrafficControl(true);
         }},
        {"local.html", "BMap", kServer, kSite,
         [](QMapBaiDu& m) {
             m.setMapLocal(true);
             m.setCityJsName(QString::fromUtf8("北京市"));
             m.setMapCenterCity(QString::fromUtf8("北京"));
             m.setMapZoom(12);
             m.setShowOverlayTool(true);
             m.setShowTrafficControl(true);
             m.setStrokeColor("#00FF00");
             m.setStrokeWeight(5);
             // 0.25 is exact in binary, so no rounding digits can appear in the page.
             m.setStrokeOpacity(0.25f);
             // The lists differ in length on purpose: two names and two addresses, but only one
             // point.
             m.setMarkerInfo({"A", "B"}, {"x", "y"}, {"121.47,31.23"});
             // A boundary is asked for by the name of a place, so its list holds a name and no
             // points.
             m.setOverlayInfo({Overlay::Boundary}, {{QString::fromUtf8("北京市")}});
         }},
        {"overlays.html", "BMap", kServer, kSite,
         [](QMapBaiDu& m) {
             m.setMarkerInfo({"A", "B"}, {"Gate 1", "Gate 2"}, {"121.47,31.23", "121.48,31.24"});
             // Each type takes the list at the same position, so the two have to stay in step.
             // There are two rectangles, one with a single corner and one with both, and the
             // second text of the circle is its radius.
             m.setOverlayInfo({Overlay::Marker, Overlay::Polyline, Overlay::Polygon, Overlay::Rectangle,
                               Overlay::Rectangle, Overlay::Circle, Overlay::CurveLine, Overlay::Boundary,
                               Overlay::MarkerClusterer},
                              {{"121.47,31.23"},
                               {"121.47,31.23", "121.48,31.24"},
                               {"121.47,31.23", "121.48,31.24", "121.49,31.23"},
                               {"121.4,31.2"},
                               {"121.4,31.2", "121.5,31.3"},
                               {"121.47,31.23", "500"},
                               {"121.47,31.23", "121.5,31.25"},
                               {QString::fromUtf8("上海市")},
                               {"121.47,31.23", "121.48,31.24"}});
         }},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.golden);
        // A new generator for each row keeps the options of one row out of the next.
        QMapBaiDu generator;
        generator.setSaveFile(false);
        c.setUp(generator);
        const QString expected = expectedPage(c.golden, c.flag, c.server, c.site);
        // Stops at a golden file that is missing, where the comparison would only print the whole
        // page as a difference.
        ASSERT_FALSE(expected.isEmpty());
        const QString page = generator.newMap();
        EXPECT_EQ(page.toStdString(), expected.toStdString());
    }
}

// What the page's function library must hold: every page function of the player's interface with
// its parameters, in the order the page defines them, the geocoder before the functions that use
// it and the boundary list before addBoundary; every API class written with the namespace given
// (the curve line with its library's), except the point that centerPoint pans to; and the
// provider's two marker pictures as string literals.
TEST(BaiduPage, TheFunctionLibraryDefinesThePageFunctionsWithTheNamespaceGiven)
{
    // Each entry is a whole line of the library, and {F} stands for the namespace. A change in
    // spacing or in a parameter name therefore fails as well.
    const char* const inOrder[] = {
        "  function getPoints(points) {",
        "  function getMarkers(points) {",
        "  function getBounds() {",
        "  function getBoundary() {",
        "  function getZoom() {",
        "  var geo = new {F}.Geocoder();",
        "  function getPointByAddr(addr) {",
        "  function getAddrByPoint(point) {",
        "  function addClick(marker, name, addr, title, tips, width, action) {",
        "  function addMarker(name, addr, title, tips, width, point, action, animation, iconfile, iconindex) "
        "{",
        "  function moveMarker(name, point) {",
        "  function deleteMarker(name) {",
        "  function deleteOverlay(type) {",
        "  function centerPoint(point) {",
        "  function getProperty(color, weight, opacity) {",
        "  function addPolyline(points, color, weight, opacity) {",
        "  function addPolygon(points, color, weight, opacity) {",
        "  function addRectangle(points, color, weight, opacity) {",
        "  function addCircle(points, radius, color, weight, opacity) {",
        "  function addCurveLine(points, color, weight, opacity) {",
        "  var polygons = [];",
        "  function addBoundary(cityname, callfun, edit, color, weight, opacity) {",
        "  function addMarkerClusterer(points) {",
    };
    const QString sprite = QStringLiteral("http://s.test/it's/img/markers.png");
    // An address that holds a closing script tag, and above it one with an apostrophe, show that
    // both pictures are written as escaped literals.
    const QString fox = QStringLiteral("http://d.test/</script>/jsdemo/img/fox.gif");
    for (const QString& flag : {QStringLiteral("BMap"), QStringLiteral("BMapGL")}) {
        SCOPED_TRACE(flag.toStdString());
        const QStringList library = baiduFunctionLibrary(flag, sprite, fox);
        // indexOf gives -1 for a line that is missing, and -1 is not greater than this start
        // value, so even a missing first line fails.
        int last = -1;
        for (const char* line : inOrder) {
            const int at = library.indexOf(QString::fromLatin1(line).replace("{F}", flag));
            EXPECT_GT(at, last) << line;
            // Keeps the furthest position, so that one missing line does not spoil the checks
            // after it: with last at 40 and at being -1, last stays 40.
            last = std::max(last, at);
        }
        // The list has to stand on the line directly before the function, which is stricter than
        // the order checked above.
        EXPECT_EQ(library.indexOf("  var polygons = [];") + 1,
                  library.indexOf(QRegularExpression("  function addBoundary.*")));
        // Every "new X." names the namespace, its library (curve line), the provider's library
        // (marker clusterer), or BMap for the one point of centerPoint.
        const QString text = library.join('\n');
        QMap<QString, int> namespaces;
        QRegularExpressionMatchIterator found = QRegularExpression("new ([A-Za-z]+)\\.").globalMatch(text);
        while (found.hasNext())
            ++namespaces[found.next().captured(1)];
        // take() removes the entry it counts and gives 0 when there is none, so whatever is left
        // in the map afterwards is a namespace nobody expected.
        const int own = namespaces.take(flag);
        EXPECT_GE(own, 20);
        if (flag == "BMap") {
            // With this flag the library of the curve line has the same name as that of the
            // clusterer, so both fall under one count.
            EXPECT_EQ(namespaces.take("BMapLib"), 2) << "the curve line and the marker clusterer";
        } else {
            EXPECT_EQ(namespaces.take(flag + "Lib"), 1) << "the curve line";
            EXPECT_EQ(namespaces.take("BMapLib"), 1) << "the marker clusterer";
            EXPECT_EQ(namespaces.take("BMap"), 1) << "centerPoint's point";
        }
        // The message is built only when the check fails, so firstKey() is not called on an empty
        // map.
        EXPECT_TRUE(namespaces.isEmpty()) << namespaces.firstKey().toStdString();
        EXPECT_TRUE(text.contains("    map.panTo(new BMap.Point(lnglat[0], lnglat[1]));"));
        EXPECT_TRUE(text.contains("iconfile == " + jsString(sprite)));
        EXPECT_TRUE(text.contains("iconfile == " + jsString(fox)));
        EXPECT_FALSE(text.contains("</script>")) << "nothing may end the page's script";
    }
}

// Every option of the page written from text that a setting, a command option or a recording may
// give: each goes into the page escaped for where it stands (HTML text, an address in an
// attribute, a JavaScript string, the arguments of a point), so that none ends its string, its
// attribute or the script, and a namespace that is no JavaScript name gives way to BMap.
TEST(BaiduPage, HostileValuesOfEveryOptionAreEscapedWhereTheyGo)
{
    // The value holds two closing script tags and one opening tag, so writing it raw would also
    // upset the count of tags below. The last character is a line separator, which older
    // JavaScript does not accept inside a string.
    const QString hostile = QStringLiteral("a'b\"c\\</script><script>window.pwned=1</script><!--\u2028");
    const QString js = jsStringText(hostile);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(hostile));
    // Each row sets one option and gives the piece of page in which the value must appear. The
    // helpers for the surrounding form are called here too, so the table checks which escape is
    // used where, and the escapes themselves have their own test.
    const struct {
        const char* option;
        std::function<void(QMapBaiDu&)> setUp;
        QString expected;  // a part of the page that holds the value as it must be written
    } cases[] = {
        {"title", [&](QMapBaiDu& m) { m.setTitle(hostile); },
         "<title>" + hostile.toHtmlEscaped() + "</title>"},
        {"centre city", [&](QMapBaiDu& m) { m.setMapCenterCity(hostile); },
         "  map.centerAndZoom(\"" + js + "\", 16);"},
        {"subway city",
         [&](QMapBaiDu& m) {
             // The subway page writes the city into a variable of its own, in single quotes, where
             // the normal map writes it in double quotes.
             m.setMapType(3);
             m.setMapCenterCity(hostile);
         },
         "  var subwayCityName = '" + js + "';"},
        {"centre point", [&](QMapBaiDu& m) { m.setMapCenterPoint(hostile); },
         "  var point = new BMap.Point(" + jsString(hostile) + ");"},
        {"namespace", [&](QMapBaiDu& m) { m.setMapFlag(hostile); },
         "  var map = new BMap.Map('map', {minZoom:4"},
        {"city script (local mode)",
         [&](QMapBaiDu& m) {
             // The name becomes part of a file address, so it is percent-encoded and not escaped
             // as a JavaScript string. Characters outside ASCII stay as they are.
             m.setMapLocal(true);
             m.setCityJsName(hostile);
         },
         "<script type=\"text/javascript\" "
         "src=\"citypointjs/a%27b%22c%5C%3C%2Fscript%3E%3Cscript%3Ewindow.pwned"
         "%3D1%3C%2Fscript%3E%3C%21--\u2028.js\"></script>"},
        {"city script of another language",
         [&](QMapBaiDu& m) {
             m.setMapLocal(true);
             // A slash in the name is encoded as %2F, so "/../" adds no step to the path and the
             // whole value stays one file name.
             m.setCityJsName(QString::fromUtf8("上海/../x y"));
         },
         QString::fromUtf8("src=\"citypointjs/上海%2F..%2Fx%20y.js\"")},
        {"access key", [&](QMapBaiDu& m) { m.setMapVersionKey(baiduVersionKey(hostile)); },
         "/api?v=3.0&amp;ak=" + encoded + "\"></script>"},
        {"script server", [&](QMapBaiDu& m) { m.scriptServer = hostile; },
         "src=\"" + (hostile + "/library/CurveLine/1.5/src/CurveLine.min.js").toHtmlEscaped() + "\""},
        {"developer site", [&](QMapBaiDu& m) { m.developerSite = hostile; },
         "iconfile == " + jsString(hostile + "/jsdemo/img/fox.gif")},
        {"stroke colour",
         [&](QMapBaiDu& m) {
             // The colour appears only where a line is drawn, so the case needs an overlay too.
             m.setStrokeColor(hostile);
             m.setOverlayInfo({Overlay::Polyline}, {{"1,2", "3,4"}});
         },
         "{strokeColor:\"" + js + "\", strokeWeight:3"},
        {"fixed markers", [&](QMapBaiDu& m) { m.setMarkerInfo({hostile}, {hostile}, {hostile}); },
         "    {name:\"" + js + "\", addr:\"" + js + "\", point:\"" + js + "\"}"},
        {"overlay points", [&](QMapBaiDu& m) { m.setOverlayInfo({Overlay::Marker}, {{hostile}}); },
         "  var marker0 = new BMap.Marker(new BMap.Point(" + jsString(hostile) + "));"},
        {"boundary city", [&](QMapBaiDu& m) { m.setOverlayInfo({Overlay::Boundary}, {{hostile}}); },
         "  bdary.get(\"" + js + "\", function(rs) {"},
        {"route by names", [&](QMapBaiDu& m) { m.setRotueInfo(1, 0, hostile, hostile); },
         "  var p1 = \"" + js + "\";"},
        {"route by points", [&](QMapBaiDu& m) { m.setRotueInfo(1, 0, hostile + ",1", "2,3"); },
         "  var p1 = new BMap.Point(" + jsString(hostile + ",1") + ");"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        QMapBaiDu generator;
        generator.setSaveFile(false);
        c.setUp(generator);
        const QString page = generator.newMap();
        EXPECT_TRUE(page.contains(c.expected)) << c.expected.toStdString();
        EXPECT_FALSE(page.contains("<script>window.pwned")) << "the value ended its script";
        // The first check finds the escaped form in one place; this one makes sure that the raw
        // value stands nowhere else in the page.
        EXPECT_FALSE(page.contains(hostile));
        // Opening tags are counted without their ">" because some of them carry attributes.
        EXPECT_EQ(page.count("</script>"), page.count("<script"))
            << "every script ends where the page ends it";
    }
}

TEST(BaiduPage, LinesEndWithCrLfExceptTheLastAndResetRestoresTheDefaults)
{
    QMapBaiDu generator;
    generator.setSaveFile(false);
    const QString defaults = generator.newMap();
    EXPECT_TRUE(defaults.endsWith(QLatin1String("</script>\r\n</html>")));
    // Finds a "\n" with another character than "\r" before it.
    EXPECT_FALSE(defaults.contains(QRegularExpression("[^\r]\n")));
    generator.setMapFlag("bmapgl");  // not the exact flag: the normal script
    EXPECT_TRUE(generator.newMap().contains("src=\"https://api.map.baidu.com/api?v=3.0&amp;ak="));
    generator.setRotueInfo(9, 0, "A", "B");  // ends by name, no route object of that kind
    // Split into lines so that contains() compares a whole line and not a part of one.
    const QStringList routeLines = generator.newMap().split("\r\n");
    EXPECT_TRUE(routeLines.contains("  var p1 = \"A\";"));
    EXPECT_FALSE(routeLines.join("\n").contains("route.search"));
    generator.reset();
    // reset() turns saving on again with the other defaults, so it has to be turned off once more
    // before the page is made.
    generator.setSaveFile(false);
    EXPECT_EQ(generator.newMap(), defaults);
}

TEST(BaiduPage, MapTypesAboveNormalPickTheirScriptsAndObjects)
{
    struct Case {
        uchar type;
        const char* script;  // expected API path, or null for none
        const char* mapLine;
    } const cases[] = {
        {1, "/api?type=webgl&amp;v=3.0", "  map.setMapType(BMAP_EARTH_MAP);"},
        {2, "/api?type=webgl&amp;v=3.0", "  map.setTilt(73);"},
        {3, "/api?type=subway&amp;v=3.0", "  var map = new BMapSub.Subway('map', subwaycity.citycode);"},
        {4, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        QMapBaiDu generator;
        generator.setSaveFile(false);
        generator.setMapType(c.type);
        const QString page = generator.newMap();
        // A null script means that no API address may appear at all; otherwise the path itself is
        // checked next.
        EXPECT_EQ(page.contains("/api?"), c.script != nullptr);
        if (c.script) {
            EXPECT_TRUE(page.contains(QLatin1String(c.script)));
        }
        if (c.mapLine)
            EXPECT_TRUE(page.split("\r\n").contains(QLatin1String(c.mapLine)));
        else
            EXPECT_FALSE(page.contains("var map ="));
        // Local mode has no map object for these types.
        generator.setMapLocal(true);
        EXPECT_FALSE(generator.newMap().contains("var map ="));
    }
}

TEST(BaiduPage, SavesOnlyWhenAskedToAFileOnlyItsOwnerReads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The working directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QString previous = QDir::currentPath();
    // The default file name has no folder, so the page lands in the temporary directory.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QMapBaiDu generator;
    const QString page = generator.newMap();  // default: "map_baidu.html" in the working directory
    QFile saved(dir.filePath("map_baidu.html"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), page);
    // The mask keeps only the read bits of the group and of others, and both have to be clear.
    EXPECT_EQ(saved.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    saved.close();
    // The file is removed so that the empty listing further down can prove that nothing new was
    // written.
    ASSERT_TRUE(QFile::remove(dir.filePath("map_baidu.html")));
    generator.setSaveFile(false);
    generator.newMap();
    // The second way to write nothing: saving is on, but the file name is empty.
    generator.setSaveFile(true);
    generator.setFileName(QString());
    generator.newMap();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    generator.setFileName(dir.filePath("no/such/folder/page.html"));
    EXPECT_EQ(generator.newMap(), page) << "a page that cannot be saved is still returned";
    QDir::setCurrent(previous);
}

// ---- the Leaflet page ----

TEST(LeafletPage, LoadsLeafletFromTheInstalledFilesAndOffersThePageFunctions)
{
    LeafletPageOptions options = defaultLeafletPageOptions();
    options.tileServer = "http://tiles.test/{z}/{x}/{y}.png?key='x'";
    const QString page = leafletMapPage(options);
    // Served beside the page from the installed folder.
    EXPECT_TRUE(page.contains("src=\"leaflet/leaflet.js\""));
    EXPECT_TRUE(page.contains("href=\"leaflet/leaflet.css\""));
    // Maps each path used in the page to a file on disk, so the page can name Leaflet by a
    // relative address.
    const QHash<QString, QString> files = leafletPageFiles(options.leafletFolder);
    EXPECT_EQ(files.value("leaflet/leaflet.js"), "/usr/share/javascript/leaflet/leaflet.js");
    EXPECT_EQ(files.value("leaflet/images/marker-icon.png"),
              "/usr/share/javascript/leaflet/images/marker-icon.png");
    // Needs Leaflet installed on the machine that runs the tests: a file missing from the folder
    // fails here and is named.
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        EXPECT_TRUE(QFileInfo(file.value()).isFile()) << file.value().toStdString();
    EXPECT_TRUE(page.contains("L.tileLayer('http://tiles.test/{z}/{x}/{y}.png?key=\\'x\\''"));
    EXPECT_FALSE(page.contains("https://")) << "nothing but the tiles comes from the network";
    for (const char* function : {"addMarker(name, addr", "deleteMarker(name)", "moveMarker(name, point)",
                                 "centerPoint(point)", "addPolyline(points, color", "deleteOverlay(type)"})
        EXPECT_TRUE(page.contains(QLatin1String("function ") + QLatin1String(function))) << function;
    EXPECT_TRUE(page.endsWith("</script>\r\n</html>"));
    EXPECT_EQ(defaultLeafletPageOptions().tileServer,
              QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
}

TEST(LeafletPage, HostileTitleTileServerAndCentreAreEscaped)
{
    const QString hostile = QStringLiteral("a'b\"c\\</script><script>window.pwned=1</script>");
    LeafletPageOptions options = defaultLeafletPageOptions();
    options.title = hostile;
    options.tileServer = hostile;
    options.centerPoint = hostile;
    const QString page = leafletMapPage(options);
    EXPECT_TRUE(page.contains("<title>" + hostile.toHtmlEscaped() + "</title>"));
    EXPECT_TRUE(page.contains("  L.tileLayer(" + jsString(hostile) + ", {maxZoom:19"));
    // The centre is passed as one string to the page's toLatLng, so a text that is no point still
    // stays inside its quotes.
    EXPECT_TRUE(page.contains("  map.setView(toLatLng(" + jsString(hostile) + "), 16);"));
    EXPECT_FALSE(page.contains("<script>window.pwned"));
}

// ---- escaping ----

TEST(JsText, NoTextCanEndTheStringOrTheScript)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"BJ-A12345", "BJ-A12345"},
        {"O'Hara \"Bus\"", "O\\'Hara \\\"Bus\\\""},
        {"a\\b", "a\\\\b"},
        {"line\r\nend", "line\\r\\nend"},
        {QString::fromUtf8("x\u2028y\u2029z"), "x\\u2028y\\u2029z"},
        {"</script><script>alert(1)</script>", "\\u003c/script>\\u003cscript>alert(1)\\u003c/script>"},
        {QString(QChar(0)) + "\x1b", "\\u0000\\u001b"},
        {QString::fromUtf8("京A·12345"), QString::fromUtf8("京A·12345")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsStringText(c.in), c.out) << c.in.toStdString();
    // jsString adds the single quotes, while jsStringText gives only what stands between them.
    EXPECT_EQ(jsString("it's"), QStringLiteral("'it\\'s'"));
    // Point arguments: two numbers are written as they are, anything else as one string.
    EXPECT_EQ(jsPointArguments("121.5,31.2"), QStringLiteral("121.5,31.2"));
    EXPECT_EQ(jsPointArguments("-0.5 , +3"), QStringLiteral("-0.5 , +3"));
    // An empty text gives no argument at all, not an empty string in quotes.
    EXPECT_EQ(jsPointArguments(""), QString());
    EXPECT_EQ(jsPointArguments("1,2);alert(1"), QStringLiteral("'1,2);alert(1'"));
    // Only the digits 0 to 9 make a number here, so Arabic digits are quoted.
    EXPECT_EQ(jsPointArguments(QString::fromUtf8("١,٢")), QString::fromUtf8("'١,٢'"));
    // An exponent does not count as a plain number either, and the whole text is quoted.
    EXPECT_EQ(jsPointArguments("1e5,2"), QStringLiteral("'1e5,2'"));
    for (const char* name : {"BMap", "BMapGL", "_x$1"})
        EXPECT_TRUE(isJsIdentifier(name)) << name;
    for (const char* name : {"", "1BMap", "BMap.Map", "BMap;alert(1)", "B Map"})
        EXPECT_FALSE(isJsIdentifier(name)) << name;
    // This is the HTML form of a name, for a label that the page inserts as markup; a script needs
    // jsStringText around it as well.
    EXPECT_EQ(markerLabelText("<b>&\"x\""), QStringLiteral("&lt;b&gt;&amp;&quot;x&quot;"));
}

// ---- page messages ----

TEST(JsData, MessagesAreConvertedByTheKindOfTheirData)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Numbers follow JavaScript's conversion to 32 bits: 4294967301 is 2^32 + 5 and gives 5,
    // 2147483648 wraps to the lowest int, and NaN gives 0. The lowest int is written as a
    // subtraction because its digits alone do not fit an int. For routepoints, a last coordinate
    // without a partner is dropped, and an empty array gives one empty list.
    const struct {
        const char* type;
        JsValue data;
        QVariant expected;
    } cases[] = {
        {"zoom", {JsValue::Number, 12.0}, 12},
        {"zoom", {JsValue::Number, 12.7}, 12},
        {"zoom", {JsValue::Number, -12.7}, -12},
        {"zoom", {JsValue::Number, 4294967301.0}, 5},
        {"zoom", {JsValue::Number, 2147483648.0}, -2147483647 - 1},
        {"zoom", {JsValue::Number, nan}, 0},
        {"flag", {JsValue::Boolean, true}, true},
        {"point", {JsValue::String, "116.4,39.9"}, "116.4,39.9"},
        {"boundary", {JsValue::Array, "1,2;3,4"}, QStringList{"1,2;3,4"}},
        {"routepoints", {JsValue::Array, "1,2,3,4,5,6"}, QVariantList{QStringList{"1,2", "3,4", "5,6"}}},
        {"routepoints", {JsValue::Array, "1,2,3"}, QVariantList{QStringList{"1,2"}}},
        {"routepoints", {JsValue::Array, ""}, QVariantList{QStringList{}}},
        {"other", {JsValue::Array, "1,2"}, QVariant()},
        {"marker", {JsValue::Other, QVariant()}, QVariant()},
    };
    for (const auto& c : cases) {
        const QVariant value = convertJsData(c.type, c.data);
        EXPECT_EQ(value, c.expected) << c.type << " " << c.data.value.toString().toStdString();
        // Equality alone can hold across types, for instance between a number and its text, so the
        // type is compared too.
        EXPECT_EQ(value.type(), c.expected.type()) << c.type;
    }
    EXPECT_EQ(jsKindNamed("array"), JsValue::Array);
    EXPECT_EQ(jsKindNamed("object"), JsValue::Other);
}

// ---- GPS scripts and track ----

TEST(GpsScripts, TheThreeScriptsOfAFix)
{
    const QStringList scripts =
        gpsFixScripts("BJ-A12345", 12.5f, mapPosition({31.2304, 121.4737}, 0), "file:///opt/vexa/car.png");
    ASSERT_EQ(scripts.size(), 3);
    // The delete comes first so that the marker added next replaces the old one and does not stand
    // beside it.
    EXPECT_EQ(scripts[0], QStringLiteral("deleteMarker(\"BJ-A12345\")"));
    // After the point come action 1, which opens the information window on a click, animation 0,
    // the picture and its index 11. The speed is passed in the place of the address.
    EXPECT_EQ(scripts[1],
              QStringLiteral("addMarker('BJ-A12345', '12.5KM/h', '', '', 60, '121.484781,31.2343106', 1, 0, "
                             "'file:///opt/vexa/car.png', 11)"));
    EXPECT_EQ(scripts[2], QStringLiteral("centerPoint('121.484781,31.2343106')"));
    EXPECT_EQ(deleteAllMarkersScript(), QStringLiteral("deleteMarker('')"));
    EXPECT_EQ(carIconAddress(), QStringLiteral("vexa-map://page/car.png")) << "served beside the page";
    const QStringList quoted = gpsFixScripts("a'b\"c</script>", 0, {}, "file:///x/car.png");
    // HTML escaping goes first and turns the double quote into an entity, so only the apostrophe
    // is left for the JavaScript escape.
    EXPECT_EQ(quoted[0], QStringLiteral("deleteMarker(\"a\\'b&quot;c&lt;/script&gt;\")"));
}

TEST(GpsScripts, TheTrackIsOneLineOfTheDistinctPointsThinnedWhenLong)
{
    GpsTrack track;
    EXPECT_TRUE(track.add({31.0, 121.0}));
    // A vehicle that stands still repeats its position; the repeat is refused and the result is
    // false.
    EXPECT_FALSE(track.add({31.0, 121.0}));
    EXPECT_EQ(track.scripts(), QStringList{GpsTrack::clearScript()}) << "one point draws no line";
    EXPECT_TRUE(track.add({31.5, 121.5}));
    // The clear script goes first, so that each drawing replaces the line before it. Points are
    // written longitude first.
    EXPECT_EQ(
        track.scripts(),
        (QStringList{"deleteOverlay('Polyline')", "addPolyline('121,31|121.5,31.5', '#1E6FD9', 4, 0.8)"}));
    // Three times the limit, so that the track has to be thinned more than once on the way.
    for (int i = 0; i < 3 * GpsTrack::kMaxPoints; ++i)
        track.add({30.0 + i * 1e-3, 120.0});
    EXPECT_LE(track.size(), GpsTrack::kMaxPoints);
    // Thinning may not cut deeper than half the limit, or the line would lose its shape.
    EXPECT_GE(track.size(), GpsTrack::kMaxPoints / 2);
    // The position is computed with the same expression as in the loop, so that both round to the
    // same text.
    EXPECT_TRUE(
        track.scripts().last().contains(pointText({30.0 + (3 * GpsTrack::kMaxPoints - 1) * 1e-3, 120.0})))
        << "the newest point is always kept";
    EXPECT_TRUE(track.scripts().last().startsWith("addPolyline('121,31|")) << "and the first";
    track.clear();
    EXPECT_EQ(track.size(), 0);
}

TEST(GpsScripts, ABrokenTrackDrawsNoLineAcrossTheBreak)
{
    GpsTrack track;
    track.add({31.0, 121.0});
    track.add({31.1, 121.1});
    // A seek back: the next point starts a line of its own, and a line of one point is not drawn.
    track.breakLine();
    // Without the break this point would be refused as a repeat of the last one.
    EXPECT_TRUE(track.add({31.1, 121.1})) << "the same place after a break starts the new line";
    EXPECT_EQ(
        track.scripts(),
        (QStringList{"deleteOverlay('Polyline')", "addPolyline('121,31|121.1,31.1', '#1E6FD9', 4, 0.8)"}));
    // With a second point the line after the break can be drawn.
    track.add({31.05, 121.05});
    track.breakLine();
    // A second break in a row changes nothing: no empty line appears among the scripts.
    track.breakLine();
    track.add({30.0, 120.0});
    track.add({30.1, 120.1});
    EXPECT_EQ(track.scripts(),
              (QStringList{"deleteOverlay('Polyline')", "addPolyline('121,31|121.1,31.1', '#1E6FD9', 4, 0.8)",
                           "addPolyline('121.1,31.1|121.05,31.05', '#1E6FD9', 4, 0.8)",
                           "addPolyline('120,30|120.1,30.1', '#1E6FD9', 4, 0.8)"}));
    // Three lines of two points each; 121.1,31.1 counts twice because it ends one line and starts
    // the next.
    EXPECT_EQ(track.size(), 6);
}

}  // namespace
