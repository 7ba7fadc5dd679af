// The browser bridge in a real WebEngine view on the X display, with local pages: scripts run,
// page messages arrive converted, and a vehicle name of any characters shows unchanged on both
// map pages and runs no code. The Baidu page runs on the stand-in of the provider's API in
// local mode, because there is no network here.
#include "MapTestSupport.h"

#include "map/QWebJsData.h"
#include "map/QWebView.h"
#include "map/core/GpsMapScripts.h"
#include "map/core/JsText.h"
#include "map/core/LeafletPage.h"
#include "map/core/QMapBaiDu.h"
#include "map/miniblink.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace maptest {
namespace {

// The calls stand in the order in which the first test expects to read them back. 'end' is sent
// last, so once it has arrived the earlier messages have arrived too. bump() is not called while
// the page loads; the test calls it later, and its counter lives in the page, so the number it
// sends tells how often it has run.
const char* const kMessagePage = R"(<html><head><meta charset="utf-8"></head><body>
<script type="text/javascript">
  function receiveData(type, data) { objName_receiveData(type, data); }
  // Sent while the page loads, before the channel to the player is up.
  receiveData('zoom', 12);
  receiveData('zoom', 12.7);
  receiveData('point', '116.404,39.915');
  receiveData(5, 'a number as type');
  objName_receiveData();
  receiveData('routepoints', [['1,2', '3,4'], ['5,6']]);
  receiveData('boundary', ['1,2;3,4', '5,6;7,8']);
  receiveData('marker', {name:'x'});
  receiveData('flag', true);
  receiveData('list', [1, 2]);
  receiveData('nothing', null);
  var runs = 0;
  function bump() { runs++; receiveData('runs', runs); }
  receiveData('end', 'loaded');
</script></body></html>)";

// Each test gets a fixture of its own, so no message, marker or window.pwned flag is carried from
// one test to the next. The members are destroyed from the last to the first: the log goes before
// the view it was given, and the view before its host window, so their order here matters.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.resize(400, 300);
        host_.show();
        view_ = std::make_unique<QWebView>(&host_);
        // A fatal failure here ends SetUp, and gtest then skips the test body, which would
        // otherwise use a log_ that is still null.
        ASSERT_TRUE(view_->widget()->hasEngine());
        view_->widget()->resize(400, 300);
        view_->widget()->show();
        // Made before any page is shown, so that messages sent while a page loads are recorded as
        // well.
        log_ = std::make_unique<MessageLog>(view_.get());
    }

    QWidget host_;
    std::unique_ptr<QWebView> view_;
    std::unique_ptr<MessageLog> log_;
};

// Gives the data of one message of this type, counting from 0 among the messages of that type
// alone. A message that did not come gives a text, which is a valid QVariant, so a result that is
// not valid means that the message did arrive and carried no value.
QVariant dataOf(const MessageLog& log, const QString& type, int index = 0)
{
    int seen = 0;
    for (const PageMessage& m : log.messages) {
        // seen goes up only when the type matches, because && stops early otherwise. For index 1
        // with two zoom messages, the first compares 0 with 1 and leaves seen at 1; the second
        // compares 1 with 1 and is returned.
        if (m.type == type && seen++ == index)
            return m.data;
    }
    return QVariant(QStringLiteral("<no message>"));
}

TEST_F(BridgeTest, PageMessagesArriveConvertedAndInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(showPage(*view_, QString::fromLatin1(kMessagePage), dir.path()));
    // Messages arrive while the test waits, so the list is read only after the last of them is in.
    ASSERT_TRUE(waitFor([&] { return log_->has("end", "loaded"); }));
    QStringList types;
    for (const PageMessage& m : log_->messages)
        types << m.type;
    EXPECT_EQ(types,
              (QStringList{"zoom", "zoom", "point", "routepoints", "boundary", "marker", "flag", "list",
                           "nothing", "end"}))
        << "a type that is not a string, or no arguments at all, sends nothing";
    EXPECT_EQ(dataOf(*log_, "zoom", 0), QVariant(12));
    // 12.7 loses its fraction and is not rounded to 13.
    EXPECT_EQ(dataOf(*log_, "zoom", 1), QVariant(12));
    // Comparing QVariants can convert between number types, so 12.0 would equal 12 as well; the
    // type needs a check of its own.
    EXPECT_EQ(dataOf(*log_, "zoom", 1).type(), QVariant::Int);
    EXPECT_EQ(dataOf(*log_, "point"), QVariant("116.404,39.915"));
    // The nesting of the page's arrays is lost: the coordinates are paired again two by two from
    // 1,2,3,4,5,6, which gives one list of three points.
    EXPECT_EQ(dataOf(*log_, "routepoints"), QVariant(QVariantList{QStringList{"1,2", "3,4", "5,6"}}));
    // The two texts of the array are joined by a comma into a single list entry.
    EXPECT_EQ(dataOf(*log_, "boundary"), QVariant(QStringList{"1,2;3,4,5,6;7,8"}));
    // An object, an array under a type that has no conversion for arrays, and null each arrive as
    // a message without a value.
    EXPECT_FALSE(dataOf(*log_, "marker").isValid());
    EXPECT_EQ(dataOf(*log_, "flag"), QVariant(true));
    EXPECT_FALSE(dataOf(*log_, "list").isValid());
    EXPECT_FALSE(dataOf(*log_, "nothing").isValid());

    // Scripts run in the page; an empty one is not run and changes nothing.
    view_->runJs(QString());
    view_->runJs(QStringLiteral("bump()"));
    view_->runJs(QStringLiteral("bump()"));
    ASSERT_TRUE(waitFor([&] { return log_->has("runs", "2"); }));
    // Two entries and no more show that each script ran once, and in the order given.
    EXPECT_EQ(log_->texts("runs"), (QStringList{"1", "2"}));

    // The relay re-emits what it is given.
    view_->relay()->receiveData("relayed", 7);
    // No wait is needed: the log has the message by the time receiveData returns.
    EXPECT_EQ(dataOf(*log_, "relayed"), QVariant(7));
}

TEST_F(BridgeTest, LoadWithAnAddressLoadsItAndWithoutOneShowsTheHtml)
{
    QTemporaryDir dir;
    QFile page(dir.filePath("page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><script>objName_receiveData('from', 'file');</script></body></html>");
    // Closing writes out what QFile still buffers, so that the browser finds the whole page.
    page.close();
    bool ok = false;
    QObject::connect(view_.get(), QOverload<bool>::of(&QWebView::loadFinished),
                     [&](bool result) { ok = result; });
    // Both an address and HTML are given, and the address wins: only the file's page sends 'from'.
    view_->load(QUrl::fromLocalFile(page.fileName()).toString(), "<html><body>not this</body></html>");
    ASSERT_TRUE(waitFor([&] { return log_->has("from", "file"); }));
    // The page's script runs during the load, so its message can come before loadFinished, and the
    // result is waited for separately. ok has to be true before the next load, or the wait for
    // false would succeed at once.
    EXPECT_TRUE(waitFor([&] { return ok; }));
    view_->widget()->load(dir.filePath("missing.html"), true);
    EXPECT_TRUE(waitFor([&] { return !ok; })) << "a load that fails reports false";
}

TEST_F(BridgeTest, AScriptStillRunningWhenTheViewGoesAnswersNobody)
{
    QTemporaryDir dir;
    ASSERT_TRUE(showPage(*view_, "<html><body></body></html>", dir.path()));
    bool answered = false;
    // The script keeps the page busy for 300 ms, so that the widget is deleted while the answer is
    // still due.
    view_->widget()->evaluateJs("var t = Date.now(); while (Date.now() - t < 300) {} 1",
                                [&answered](const QVariant&) { answered = true; });
    delete view_->widget();
    EXPECT_EQ(view_->widget(), nullptr);
    view_->runJs("1");  // the view without its widget does nothing
    // The condition is never true, so this only lets 1000 ms go by, well past the script's 300 ms,
    // to give a late answer time to show itself.
    waitFor([] { return false; }, 1000);
    EXPECT_FALSE(answered);
}

// The Baidu page in local mode, on the stand-in of the provider's API.
MapPageContent localPage(const QString& html)
{
    MapPageContent content;
    content.html = html;
    content.folder = stubFolder();
    return content;
}

// Each part tries another way out: the quotes end a string, a backslash before a quote can undo a
// careless escape, the line break ends a JavaScript literal, and the closing tag ends the script.
// If the name is read as HTML, the img sets window.pwned, which the tests look for.
const QString kHostileName =
    QString::fromUtf8("O'Brien \"\\Bus\\\"\n</script><img src=x onerror=\"window.pwned=1\">");

TEST_F(BridgeTest, AnyVehicleNameShowsUnchangedOnTheLeafletMapAndRunsNoCode)
{
    LeafletPageOptions options = defaultLeafletPageOptions();
    options.tileServer = "http://127.0.0.1:9/{z}/{x}/{y}.png";  // nothing listens there
    MapPageContent content;
    content.html = leafletMapPage(options);
    content.files = leafletPageFiles(options.leafletFolder);
    // The car picture is added to the Leaflet files under the name that the icon's address asks
    // for.
    content.files.insert(kCarPictureName, QCoreApplication::applicationDirPath() + "/car.png");
    ASSERT_TRUE(showMapPage(*view_, content));
    // Without this check, a Leaflet that did not load would show only as a timeout further down.
    ASSERT_EQ(evaluate(view_->widget(), "typeof L").toString(), QStringLiteral("object"));
    const QString icon = carIconAddress();
    for (const QString& script : gpsFixScripts(kHostileName, 33.5f, {39.9087, 116.3975}, icon))
        view_->runJs(script);
    ASSERT_TRUE(waitFor([&] { return evaluate(view_->widget(), "markers.length").toInt() == 1; }));
    // textContent is the text after the browser has decoded it, so a name escaped once too often
    // would differ here just as one not escaped enough would.
    EXPECT_EQ(evaluate(view_->widget(), "document.querySelector('.vexa-label').textContent").toString(),
              kHostileName);
    // The fix is given as latitude and longitude but goes to the page as longitude and latitude;
    // reading both back shows that they were not swapped.
    EXPECT_EQ(
        evaluate(view_->widget(), "markers[0].getLatLng().lat + ',' + markers[0].getLatLng().lng").toString(),
        QStringLiteral("39.9087,116.3975"));
    EXPECT_EQ(evaluate(view_->widget(), "markers[0].getIcon().options.iconUrl").toString(), icon);
    // The same name again replaces the car; then deleteMarker('') removes every marker.
    for (const QString& script : gpsFixScripts(kHostileName, 34.0f, {39.91, 116.40}, icon))
        view_->runJs(script);
    // There is one marker before and after, so the count alone proves nothing; the latitude 39.91
    // tells that the second fix has taken the first one's place.
    ASSERT_TRUE(waitFor([&] {
        return evaluate(view_->widget(), "markers.length + ' ' + markers[0].getLatLng().lat").toString() ==
            "1 39.91";
    }));
    view_->runJs(deleteAllMarkersScript());
    EXPECT_TRUE(waitFor([&] { return evaluate(view_->widget(), "markers.length").toInt() == 0; }));
    // The img in the name would run its onerror only after its picture fails to load, so the flag
    // is read last, when the earlier waits have given it time.
    EXPECT_EQ(evaluate(view_->widget(), "typeof window.pwned").toString(), QStringLiteral("undefined"));
}

// The scale of the OpenStreetMap page is written in the units' names of the interface's language
// (Leaflet's own are "m" and "km"), at every zoom.
TEST_F(BridgeTest, LeafletScaleSpeaksTheLanguageOfTheInterface)
{
    LeafletPageOptions options = defaultLeafletPageOptions();
    options.tileServer = "http://127.0.0.1:9/{z}/{x}/{y}.png";  // nothing listens there
    options.metres = QString::fromUtf8("м");
    // The apostrophe would end a JavaScript string in single quotes if the unit were written
    // unescaped.
    options.kilometres = QString::fromUtf8("км'");
    MapPageContent content;
    content.html = leafletMapPage(options);
    content.files = leafletPageFiles(options.leafletFolder);
    ASSERT_TRUE(showMapPage(*view_, content));
    ASSERT_EQ(evaluate(view_->widget(), "typeof L").toString(), QStringLiteral("object"));
    const char* scale = "document.querySelector('.leaflet-control-scale-line').textContent";
    for (int zoom : {16, 8}) {
        SCOPED_TRACE(zoom);
        // Without animation the map goes straight to the zoom, and the scale is not read at a
        // stage in between.
        view_->runJs(QStringLiteral("map.setZoom(%1, {animate:false});").arg(zoom));
        // The space before the unit belongs to the ending, so cutting the ending off leaves the
        // bare number: "30 км'" without its last 4 characters is "30". Zoom 16 is close enough for
        // metres, while zoom 8 needs kilometres.
        const QString unit = zoom == 16 ? QString::fromUtf8(" м") : QString::fromUtf8(" км'");
        ASSERT_TRUE(waitFor([&] { return evaluate(view_->widget(), scale).toString().endsWith(unit); }))
            << evaluate(view_->widget(), scale).toString().toStdString();
        bool number = false;
        evaluate(view_->widget(), scale).toString().chopped(unit.size()).toDouble(&number);
        EXPECT_TRUE(number) << evaluate(view_->widget(), scale).toString().toStdString();
    }
}

TEST_F(BridgeTest, AnyVehicleNameShowsUnchangedOnTheBaiduPageAndRunsNoCode)
{
    QMapBaiDu generator;
    // Saving is on by default and would write the page to the working directory.
    generator.setSaveFile(false);
    generator.setMapLocal(true);
    ASSERT_TRUE(showMapPage(*view_, localPage(generator.newMap())));
    // The page's functions are called only after its script has made the map.
    ASSERT_TRUE(waitFor([&] { return log_->has("stub", "Map map"); }));
    for (const QString& script : gpsFixScripts(kHostileName, 0, {31.2343106, 121.4847815}, "file:///car.png"))
        view_->runJs(script);
    ASSERT_TRUE(waitFor([&] { return log_->texts("stub").filter("setLabel").size() == 1; }));
    // The label is HTML in the provider's map: shown as text, it is the name itself.
    const QVariant shown =
        evaluate(view_->widget(),
                 "var d = document.createElement('div');"
                 "d.innerHTML = map.getOverlays()[0].getLabel().getContent(); d.textContent");
    EXPECT_EQ(shown.toString(), kHostileName);
    // The point is written longitude first and with nine significant digits, so 121.4847815
    // becomes 121.484781.
    EXPECT_TRUE(log_->has("stub", "addOverlay Marker 121.484781,31.2343106 file:///car.png"));
    EXPECT_TRUE(log_->has("stub", "panTo 121.484781,31.2343106"));
    // The marker is found by its label, which holds the name as HTML. The name is therefore
    // escaped for HTML first and for the JavaScript string second; without the first step the text
    // would match no label.
    view_->runJs(QStringLiteral("deleteMarker(\"%1\")").arg(jsStringText(markerLabelText(kHostileName))));
    EXPECT_TRUE(waitFor([&] { return log_->has("stub", "removeOverlay [object Marker]"); }))
        << "the escaped name finds its marker again";
    EXPECT_EQ(evaluate(view_->widget(), "typeof window.pwned").toString(), QStringLiteral("undefined"));
}

// What the Baidu page's function library does with the provider's API (its stand-in records what
// it is asked): points and markers made from the player's "lng,lat|lng,lat" texts, markers with
// the four kinds of icon and their labels and clicks, moving, deleting and panning, the overlays
// and the messages about the view.
TEST_F(BridgeTest, TheBaiduPageLibraryDoesWhatThePlayerAsksOfIt)
{
    QMapBaiDu generator;
    generator.setSaveFile(false);
    generator.setMapLocal(true);
    // addMarker picks the kind of icon by comparing the picture's address with those built from
    // these two servers, so the calls below have to use the same hosts.
    generator.scriptServer = "http://maps.test";
    generator.developerSite = "http://dev.test";
    ASSERT_TRUE(showMapPage(*view_, localPage(generator.newMap())));
    ASSERT_TRUE(waitFor([&] { return log_->has("stub", QString::fromUtf8("centerAndZoom 上海 16")); }));
    miniblink* web = view_->widget();
    // Scripts run only for their effect end in '' so that the answer is an empty text and not
    // whatever the last call returned.
    auto js = [web](const QString& script) { return evaluate(web, script).toString(); };

    EXPECT_EQ(js("getPoints('1.5,2|3,4.25').map(function(p) { return p.lng + ',' + p.lat; }).join('|')"),
              "1.5,2|3,4.25");
    EXPECT_EQ(
        js("getMarkers('1,2|3,4').map(function(m) { return m + ' ' + m.getPosition().lng; }).join('|')"),
        "[object Marker] 1|[object Marker] 3");

    // The four kinds in turn: no picture, picture number 3 of the provider's sheet, the provider's
    // single picture, and the player's own car. The third marker has no name, to show what happens
    // to its label.
    js("addMarker('A', '10KM/h', '', '', 60, '1,2', 2, 0, '', 0);"
       "addMarker('B', '20KM/h', '', '', 60, '3,4', 1, 1, 'http://maps.test/img/markers.png', 3);"
       "addMarker('', '', '', '', 60, '5,6', 0, 0, 'http://dev.test/jsdemo/img/fox.gif', 0);"
       "addMarker('D', '', '', '', 60, '7,8', 0, 0, 'vexa-map://page/car.png', 0); ''");
    // Writes each marker as position, icon and label. A part that is missing becomes an empty
    // list, and the offsets are added only for an icon that has options.
    const QString markers =
        "JSON.stringify(map.getOverlays().map(function(o) {"
        "  var icon = o.icon ? [o.icon.size.width, o.icon.size.height] : [];"
        "  if (o.icon && o.icon.options) icon = icon.concat([o.icon.options.offset.width,"
        "    o.icon.options.offset.height, o.icon.options.imageOffset.height]);"
        "  var label = o.label ? [o.label.content, o.label.offset.width, o.label.offset.height] : [];"
        "  return [o.getPosition().lng + ',' + o.getPosition().lat, icon, label];"
        "}))";
    // Picture 3 is cut from the sheet 3 * 25 = 75 pixels down, hence -75. The label stands 20 to
    // the right without an icon or with the small one, and 50 with the car, which is 50 wide. The
    // marker without a name gets no label.
    EXPECT_EQ(js(markers),
              "[[\"1,2\",[],[\"A\",20,-10]],[\"3,4\",[23,25,10,25,-75],[\"B\",20,-10]],"
              "[\"5,6\",[300,157],[]],[\"7,8\",[50,50],[\"D\",50,-10]]]");
    // Action 2 reports a click, action 1 opens the information window with the name as title.
    js("map.getOverlays()[0].listeners.click(); map.getOverlays()[1].listeners.click(); ''");
    ASSERT_TRUE(waitFor([&] { return !log_->texts("marker").isEmpty(); }));
    // The single entry also shows that the click on B sent no message of this type.
    EXPECT_EQ(log_->texts("marker"), QStringList{QString::fromUtf8("名称: A  地址: 10KM/h")});
    EXPECT_TRUE(
        log_->has("stub",
                  QString::fromUtf8("openInfoWindow <div style=\"color:#CE5521;font-size:15px;\">B</div> "
                                    "<table><tr style=\"vertical-align:top;line-height:25px;"
                                    "font-size:12px;\"><td>速度：</td><td>20KM/h</td></tr></table> 3,4")));

    // An empty name does not stand for every marker here as it does in deleteMarker: D keeps its
    // longitude 7.
    js("moveMarker('A', '9,9'); moveMarker('', '0,0'); centerPoint('11,12'); ''");
    EXPECT_EQ(js("map.getOverlays()[0].getPosition().lng + ' ' + map.getOverlays()[3].getPosition().lng"),
              "9 7");
    EXPECT_TRUE(log_->has("stub", "panTo 11,12"));
    // Both functions answer with a message and not with a return value. The bounds are asked for
    // second, so when they have come the zoom has come too.
    js("getZoom(); getBounds(); ''");
    ASSERT_TRUE(waitFor([&] { return !log_->texts("bounds").isEmpty(); }));
    EXPECT_EQ(log_->texts("zoom"), QStringList{"16"});
    // The last number is the zoom, and the pair before it equals the 11,12 just panned to.
    EXPECT_EQ(log_->texts("bounds"), QStringList{"10,11,12,13,11,12,16"});
    EXPECT_EQ(js("JSON.stringify(getProperty('#123456', 5, 0.5))"),
              "{\"strokeColor\":\"#123456\",\"strokeWeight\":5,\"strokeOpacity\":0.5}");

    js("addPolyline('1,2|3,4', '#123456', 5, 0.5); addRectangle('1,2|3,4', '#123456', 5, 0.5);"
       "addRectangle('1,2', '#123456', 5, 0.5); addCircle('5,6', 500, '#123456', 5, 0.5); ''");
    EXPECT_TRUE(log_->has("stub", "addOverlay Polyline 1,2|3,4"));
    // The four markers come first among the overlays, so slice(4) leaves the shapes alone.
    const QString shapes =
        "map.getOverlays().slice(4).map(function(o) {"
        "  if (o.kind == 'Circle') return 'Circle ' + o.center.lng + ',' + o.center.lat + ' ' + o.radius;"
        "  return o.kind + ' ' + o.points.map(function(p) { return p.lng + ',' + p.lat; }).join(';');"
        "}).join('|')";
    // The rectangle is drawn as a polygon: the opposite corners 1,2 and 3,4 give the other two,
    // 3,2 and 1,4. The call with one corner adds nothing.
    EXPECT_EQ(js(shapes), "Polyline 1,2;3,4|Polygon 1,2;3,2;3,4;1,4|Circle 5,6 500")
        << "a rectangle needs two corners";

    const QString kinds =
        "map.getOverlays().map(function(o) { return o.kind + (o.label ? o.label.content : ''); })"
        ".join(' ')";
    js("deleteOverlay('Polyline'); ''");
    EXPECT_EQ(js(kinds), "MarkerA MarkerB Marker MarkerD Polygon Circle");
    js("deleteMarker('B'); ''");
    EXPECT_EQ(js(kinds), "MarkerA Marker MarkerD Polygon Circle");
    // The empty name removes the marker without a label as well, but leaves the shapes in place.
    js("deleteMarker(''); ''");
    EXPECT_EQ(js(kinds), "Polygon Circle");
    // For deleteOverlay an empty type means overlays of every kind.
    js("deleteOverlay(''); ''");
    EXPECT_EQ(js(kinds), "");
    EXPECT_EQ(js("String(addMarkerClusterer('1,2|3,4|5,6').markers.length)"), "3");
}

// Every option of the Baidu page given a value made to end its string, its attribute or the page's
// script: the page still runs whole on the API's stand-in (its map made, its functions defined)
// and none of the value runs as code.
TEST_F(BridgeTest, HostileOptionValuesRunNoCodeInTheBaiduPage)
{
    // The backslash comes first because an escape of the quote alone would turn it into an escaped
    // backslash followed by a live quote. Each // hides the rest of the line, so that the code
    // before it would still parse.
    const QString hostile = QStringLiteral(
        "\\';window.pwned=1;//\";window.pwned=1;//</script><script>window.pwned=1</script><!--");
    using Overlay = QMapBaiDu::OverlayType;
    const struct {
        const char* option;
        std::function<void(QMapBaiDu&)> setUp;
    } cases[] = {
        {"title", [&](QMapBaiDu& m) { m.setTitle(hostile); }},
        {"centre city", [&](QMapBaiDu& m) { m.setMapCenterCity(hostile); }},
        {"centre point", [&](QMapBaiDu& m) { m.setMapCenterPoint(hostile); }},
        {"namespace", [&](QMapBaiDu& m) { m.setMapFlag(hostile); }},
        {"city script", [&](QMapBaiDu& m) { m.setCityJsName(hostile); }},
        {"stroke colour",
         [&](QMapBaiDu& m) {
             // The colour is written with the properties of a drawn overlay, so the case adds a
             // line with ordinary points.
             m.setStrokeColor(hostile);
             m.setOverlayInfo({Overlay::Polyline}, {{"1,2", "3,4"}});
         }},
        {"fixed markers", [&](QMapBaiDu& m) { m.setMarkerInfo({hostile}, {hostile}, {hostile}); }},
        {"overlay points",
         [&](QMapBaiDu& m) {
             // The rectangle gets two corners because one is not enough to draw it, and the second
             // text of the circle stands where its radius goes.
             m.setOverlayInfo(
                 {Overlay::Marker, Overlay::Rectangle, Overlay::Circle, Overlay::MarkerClusterer},
                 {{hostile}, {hostile, hostile}, {hostile, hostile}, {hostile}});
         }},
        {"route by names", [&](QMapBaiDu& m) { m.setRotueInfo(1, 0, hostile, hostile); }},
        {"route by points", [&](QMapBaiDu& m) { m.setRotueInfo(1, 0, hostile + ",1", hostile + ",2"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // One view serves every case, so the "Map map" of the page before would otherwise end the
        // wait at once.
        log_->messages.clear();
        QMapBaiDu generator;
        generator.setSaveFile(false);
        generator.setMapLocal(true);
        c.setUp(generator);
        ASSERT_TRUE(showMapPage(*view_, localPage(generator.newMap())));
        EXPECT_TRUE(waitFor([&] { return log_->has("stub", "Map map"); })) << "the page's script runs";
        // An undefined flag alone would not be enough, since a script that fails to parse sets
        // nothing either; addMarker being a function shows that the script did run.
        EXPECT_EQ(evaluate(view_->widget(), "typeof addMarker + ' ' + typeof window.pwned").toString(),
                  "function undefined");
    }
}

}  // namespace
}  // namespace maptest
