// The map pane of the main window while sample recordings play. The Baidu map runs on the
// stand-in of the provider's API in local mode (the only stand-in of these tests: there is no
// network to reach the provider); the OpenStreetMap map runs on the real Leaflet of the system,
// without tiles, also in place of the Baidu map when its provider is unreachable (a local address
// where nothing listens).
#include "MapTestSupport.h"

#include "app/GpsReadout.h"
#include "app/QMainFrame.h"
#include "app/RouteOnMap.h"
#include "base/AppSettings.h"
#include "catalogue/ui/QSliderEx.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "map/QWebView.h"
#include "map/core/GpsMapScripts.h"
#include "map/core/LeafletPage.h"
#include "map/miniblink.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "reader/QFileReader.h"
#include "support/ShownFrames.h"
#include "tools/samplegen/TestPattern.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

namespace maptest {
namespace {

const char* const kNowhere = "http://127.0.0.1:9";  // the discard port: nothing answers

class MapWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppSettings& s = appSettings();
        s.Audio = false;
        s.ShowMap = true;
        s.GpsOrbit = false;
        // These tests follow the car: the map pans to every fix (the route tests show the route).
        s.MapFollowCar = true;
        s.MapName = 0;
        s.MapScriptServer = kNowhere;
        s.MapDeveloperSite = kNowhere;
        s.MapTileServer = QString(kNowhere) + "/{z}/{x}/{y}.png";
        s.MapLocalFolder.clear();
    }

    void TearDown() override
    {
        frame_.reset();
        appSettings().MapLocalFolder.clear();
    }

    // A shown main window with its map page loading, and a card holding one recording.
    void startWindow(int channels, int seconds, recwriter::Version version = recwriter::Version::V502)
    {
        ASSERT_TRUE(card_.isValid());
        ASSERT_TRUE(writeSampleRecording(card_.path(), channels, seconds, 176, 144, version));
        const QStringList files = QDir(card_.path()).entryList({"*.264"}, QDir::Files, QDir::Name);
        ASSERT_FALSE(files.isEmpty());
        fixes_ = recordedFixes(QDir(card_.path()).filePath(files.first()));
        ASSERT_GE(fixes_.size(), size_t(seconds - 1));
        frame_ = std::make_unique<QMainFrame>();
        log_ = std::make_unique<MessageLog>(frame_->mapPane()->view());
        frame_->applyStartupSettings();
        frame_->stopAll();
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    }

    void play()
    {
        SearchCondition condition;
        condition.path = card_.path();
        condition.allTime = true;
        frame_->importFolder(condition, QMainFrame::ImportOrigin::CommandLine);  // not remembered
        ASSERT_EQ(frame_->currentFileList()->rowCount(), 1);
        frame_->onClick_PlayFile();
        ASSERT_EQ(frame_->form().widVideoPanel->playState.load(), int(QVideoPanel::Playing));
    }

    miniblink* web() const { return frame_->mapPane()->view()->widget(); }

    // A spy on the Leaflet page's addMarker reports where Leaflet put each car, as type "car".
    void spyOnLeafletCars()
    {
        web()->runJs("var vexaAddMarker = addMarker;"
                     "addMarker = function() {"
                     "  vexaAddMarker.apply(null, arguments);"
                     "  var at = markers[markers.length - 1].getLatLng();"
                     "  receiveData('car', at.lng + ',' + at.lat);"
                     "};");
        ASSERT_EQ(evaluate(web(), "addMarker === vexaAddMarker").toBool(), false);
    }

    // The car spied on (spyOnLeafletCars) was added at the WGS-84 point of each fix in order,
    // and is the only marker; added gets the points.
    void expectLeafletCarAtEachFix(QStringList* added);

    int elapsedSeconds() const
    {
        QVideoWidget* first = frame_->form().widVideoPanel->videoWidget(0);
        return first && first->reader() ? first->reader()->elapsedSeconds() : -1;
    }

    // The second stamped into the picture the selected channel shows, or -1.
    int shownSecond() const { return testrec::selectedChannelSecond(*frame_->form().widVideoPanel); }

    // Plays the card's recording, pauses it and waits until the page shows its whole route.
    void playUntilTheRouteIsShown()
    {
        ASSERT_NO_FATAL_FAILURE(play());
        frame_->onClick_PauseFile();
        ASSERT_EQ(frame_->form().widVideoPanel->playState.load(), int(QVideoPanel::Paused));
        ASSERT_TRUE(waitFor([&] {
            return evaluate(web(), "routeData != null && routeAhead.length > 0 ? routeData.pts.length : 0")
                       .toInt() == int(fixes_.size());
        })) << "the route is not on the page";
    }

    QTemporaryDir card_;
    std::vector<GpsFix> fixes_;
    std::unique_ptr<QMainFrame> frame_;
    std::unique_ptr<MessageLog> log_;
};

// The points of the car markers the page added, consecutive repeats dropped.
QStringList addedPoints(const QStringList& entries, const QString& prefix)
{
    QStringList points;
    for (const QString& entry : entries) {
        if (!entry.startsWith(prefix))
            continue;
        const QString point = entry.mid(prefix.size()).section(' ', 0, 0);
        if (points.isEmpty() || points.constLast() != point)
            points << point;
    }
    return points;
}

// Whether the cars were added at every expected point in order, the fix of the recording's first
// second included.
bool showsEachFixInOrder(const QStringList& added, const QStringList& expected)
{
    return added == expected;
}

bool reachedLastFix(const QStringList& added, const QStringList& expected)
{
    return !added.isEmpty() && added.constLast() == expected.constLast() && added.size() >= expected.size();
}

void MapWindowTest::expectLeafletCarAtEachFix(QStringList* added)
{
    const QStringList expected = expectedPoints(fixes_, 2);
    ASSERT_TRUE(
        waitFor([&] { return reachedLastFix(addedPoints(log_->texts("car"), QString()), expected); }));
    *added = addedPoints(log_->texts("car"), QString());
    EXPECT_TRUE(showsEachFixInOrder(*added, expected))
        << added->join(' ').toStdString() << " / " << expected.join(' ').toStdString();
    EXPECT_EQ(evaluate(web(), "markers.length").toInt(), 1);
}

// On a recording of the decoded GPS record (one file of every channel).
TEST_F(MapWindowTest, BaiduMapAddsTheCarAtTheBd09PointOfEachFixInOrderAndStopDeletesIt)
{
    appSettings().MapLocalFolder = stubFolder();
    startWindow(4, 6);
    ASSERT_TRUE(waitFor([&] { return log_->has("stub", QString::fromUtf8("centerAndZoom 上海 16")); }));
    EXPECT_TRUE(frame_->mapPane()->notice()->isHidden());
    play();
    const QStringList expected = expectedPoints(fixes_, 0);
    const QString add = "addOverlay Marker ";
    // The map pans to the car right after adding it: the last pan ends the last fix's scripts.
    ASSERT_TRUE(waitFor([&] {
        return reachedLastFix(addedPoints(log_->texts("stub"), add), expected) &&
            log_->has("stub", "panTo " + expected.last());
    })) << addedPoints(log_->texts("stub"), add).join(' ').toStdString();
    EXPECT_TRUE(showsEachFixInOrder(addedPoints(log_->texts("stub"), add), expected))
        << addedPoints(log_->texts("stub"), add).join(' ').toStdString() << " / "
        << expected.join(' ').toStdString();
    const QString icon = carIconAddress();
    EXPECT_TRUE(log_->has("stub", add + expected.last() + " " + icon));
    EXPECT_TRUE(log_->has("stub", "setLabel BJ-A12345"));
    frame_->onClick_StopFile();
    const QString markersLeft =
        "map.getOverlays().filter(function(o) { return o.toString() == '[object Marker]'; }).length";
    EXPECT_TRUE(waitFor([&] { return evaluate(web(), markersLeft).toInt() == 0; }));
    EXPECT_TRUE(log_->has("stub", "removeOverlay [object Marker]"));
}

// On a recording of the packed GPS record (one file per channel): every format's fixes move the car.
TEST_F(MapWindowTest, LeafletMapAddsTheCarAtTheWgs84PointOfEachFixDrawsTheTrackAndStopClearsBoth)
{
    appSettings().MapName = 2;
    appSettings().GpsOrbit = true;
    startWindow(4, 6, recwriter::Version::V730);
    ASSERT_TRUE(waitFor([&] { return evaluate(web(), "typeof addMarker").toString() == "function"; }));
    EXPECT_TRUE(frame_->mapPane()->notice()->isHidden()) << "Leaflet is installed: the page needs no network";
    ASSERT_NO_FATAL_FAILURE(spyOnLeafletCars());
    play();
    QStringList added;
    ASSERT_NO_FATAL_FAILURE(expectLeafletCarAtEachFix(&added));
    EXPECT_EQ(evaluate(web(), "overlays.length + ' ' + overlays[0].getLatLngs().length").toString(),
              QString("1 %1").arg(added.size()))
        << "one line through every point so far";
    frame_->onClick_StopFile();
    EXPECT_TRUE(waitFor([&] { return evaluate(web(), "markers.length + overlays.length").toInt() == 0; }));
}

// The Baidu map chosen, its provider unreachable: the pane falls back to the Leaflet map for the
// session, with the notice as a line above it; the car follows in WGS-84, and 8 channels keep
// real time.
TEST_F(MapWindowTest, UnreachableProviderFallsBackToTheLeafletMapWhereTheCarMovesAndEightChannelsKeepRealTime)
{
    startWindow(8, 14);
    ASSERT_TRUE(waitFor([&] {
        return frame_->mapPane()->mapTypeShown() == 2 &&
            evaluate(web(), "typeof L + ' ' + typeof addMarker").toString() == "object function";
    }));
    EXPECT_EQ(frame_->mapPane()->mapType(), 0);
    EXPECT_EQ(appSettings().MapName, 0) << "the user's choice stays";
    EXPECT_EQ(evaluate(web(), "document.title").toString(), "OpenStreetMap");
    QLabel* notice = frame_->mapPane()->notice();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "The map provider cannot be reached: showing OpenStreetMap.");
    ASSERT_TRUE(web()->isVisible()) << "the map is shown below the notice";
    EXPECT_LE(notice->geometry().bottom(), web()->geometry().top());
    EXPECT_LT(notice->height() * 4, web()->height()) << "a line, not the pane";
    ASSERT_NO_FATAL_FAILURE(spyOnLeafletCars());

    play();
    // The playing second is read at the moment it changes, so both ends of the measure are exact
    // to the polling: eight seconds of the recording against the wall clock.
    QElapsedTimer wall;
    wall.start();
    auto nextSecond = [&](int after) {
        waitFor([&] { return elapsedSeconds() > after; }, 20000);
        return std::make_pair(elapsedSeconds(), wall.elapsed());
    };
    const auto start = nextSecond(elapsedSeconds());
    const auto end = nextSecond(start.first + 7);
    const int played = end.first - start.first;
    const double seconds = (end.second - start.second) / 1000.0;
    ASSERT_GE(played, 8);
    // Real time, with a second of slack either way for a busy machine.
    EXPECT_LE(seconds, played + 1.0) << played << " s played in " << seconds << " s";
    EXPECT_GE(seconds, played - 1.0) << played << " s played in " << seconds << " s";
    std::printf("8-channel playback on the fallback map: %d s played in %.3f s\n", played, seconds);

    QStringList added;
    ASSERT_NO_FATAL_FAILURE(expectLeafletCarAtEachFix(&added));
    frame_->onClick_StopFile();
    EXPECT_TRUE(waitFor([&] { return evaluate(web(), "markers.length").toInt() == 0; }));
    EXPECT_EQ(frame_->mapPane()->mapTypeShown(), 2) << "for the rest of the session";
    EXPECT_TRUE(notice->isVisible());
}

// Without Leaflet either, nothing can draw the map: the notice takes the whole pane.
TEST_F(MapWindowTest, UnreachableProviderWithoutLeafletLeavesTheNoticeInPlaceOfTheMap)
{
    QTemporaryDir noLeaflet;
    setLeafletFolderForTesting(noLeaflet.path());
    startWindow(1, 3);
    const bool shown = waitFor([&] { return frame_->mapPane()->mapTypeShown() == 2 && !web()->isVisible(); });
    setLeafletFolderForTesting(QString());
    ASSERT_TRUE(shown);
    QLabel* notice = frame_->mapPane()->notice();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "The map provider cannot be reached: the map is not shown.");
    // The pane is laid out again on the next pass of the event loop.
    EXPECT_TRUE(waitFor([&] { return notice->height() * 2 > frame_->form().widMaps->height(); }))
        << "the notice takes the pane: " << notice->height() << " of " << frame_->form().widMaps->height();
}

// The whole route on the OpenStreetMap page: read in the background while the recording plays,
// on the page with its legend, the view fitted to it; a real click of the mouse at a fix's place
// on the route plays the recording from that fix's second, read from the picture's stamp, and the
// mouse over the route gives that fix's time and speed, the speed with the decimal separator of
// the language (here Russian's). The car stands on the route at the fix sought to, its name label
// whole inside the map.
TEST_F(MapWindowTest, ClickOnTheRouteOfTheLeafletMapSeeksToTheNearestFixesSecond)
{
    const QLocale savedLocale;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const std::shared_ptr<void> restoreLocale(nullptr, [&](void*) { QLocale::setDefault(savedLocale); });
    appSettings().MapName = 2;
    appSettings().MapFollowCar = false;
    startWindow(1, 12);
    ASSERT_TRUE(waitFor([&] { return evaluate(web(), "typeof showRoute").toString() == "function"; }));
    ASSERT_NO_FATAL_FAILURE(playUntilTheRouteIsShown());
    EXPECT_EQ(evaluate(web(), "document.getElementById('vexaRouteLegend').textContent").toString().left(13),
              "Speed (km/h)0");
    const QString inView = "map.getBounds().contains(L.latLng(%1, %2))";
    for (size_t i : {size_t(0), fixes_.size() - 1})
        EXPECT_TRUE(
            evaluate(web(), inView.arg(fixes_[i].latitude, 0, 'f', 6).arg(fixes_[i].longitude, 0, 'f', 6))
                .toBool())
            << "the view fits the route: fix " << i;

    const int target = int(fixes_.size()) - 2;
    QWidget* input = web()->webView()->focusProxy();
    ASSERT_TRUE(input);
    // The fix's place on the screen, read again at every look: the view may still be settling
    // (the fit's animation, the car kept in view) when the mouse first goes there.
    QPoint point;
    int moves = 0;
    auto hoverTarget = [&] {
        const QStringList at = evaluate(web(),
                                        QString("var p = map.latLngToContainerPoint(L.latLng(%1, %2));"
                                                "Math.round(p.x) + ',' + Math.round(p.y)")
                                            .arg(fixes_[target].latitude, 0, 'f', 6)
                                            .arg(fixes_[target].longitude, 0, 'f', 6))
                                   .toString()
                                   .split(',');
        if (at.size() != 2)
            return;
        point = QPoint(at[0].toInt(), at[1].toInt());
        QTest::mouseMove(input, point + QPoint(++moves % 2, 0));
    };
    const QString tip = QString("%1:%2:%3 UTC  %4 km/h")
                            .arg(fixes_[target].hour, 2, 10, QChar('0'))
                            .arg(fixes_[target].minute, 2, 10, QChar('0'))
                            .arg(fixes_[target].second, 2, 10, QChar('0'))
                            .arg(QString::number(fixes_[target].speedKmh, 'f', 1).replace('.', ','));
    EXPECT_TRUE(waitFor([&] {
        hoverTarget();
        return evaluate(web(),
                        "var t = document.querySelector('.leaflet-tooltip:not(.vexa-label)');"
                        "t ? t.textContent : ''")
                   .toString() == tip;
    })) << "no tooltip "
        << tip.toStdString();
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, point);
    ASSERT_TRUE(waitFor([&] { return log_->texts("routefix") == QStringList{QString::number(target)}; }))
        << "the page reports the nearest fix once";
    EXPECT_TRUE(waitFor([&] { return shownSecond() == target; }))
        << "the picture of second " << target << " is not shown; it shows " << shownSecond();
    EXPECT_EQ(frame_->form().sldMain->value(), target);
    EXPECT_EQ(frame_->form().widVideoPanel->playState.load(), int(QVideoPanel::Paused));
    EXPECT_TRUE(waitFor([&] { return frame_->mapPane()->route()->carFix() == target; }));
    EXPECT_TRUE(waitFor([&] { return evaluate(web(), "routeShownTo").toInt() == target; }))
        << "the route is drawn strongly up to the car";
    EXPECT_GT(evaluate(web(), "routeBehind.length").toInt(), 0);

    // The car is turned to its heading about its own centre, which stays on its position.
    ASSERT_EQ(evaluate(web(), "markers.length").toInt(), 1);
    ASSERT_NE(std::fmod(fixes_[1].course, 90.0), 0.0)
        << "a heading that moves a picture turned about its corner";
    EXPECT_TRUE(evaluate(web(), "markers[0].getElement().style.transform").toString().contains("rotate("));
    const QString offCentre = "var m = markers[0]; var r = m.getElement().getBoundingClientRect();"
                              "var p = map.latLngToContainerPoint(m.getLatLng());"
                              "Math.abs(r.left + r.width / 2 - p.x) + Math.abs(r.top + r.height / 2 - p.y)";
    EXPECT_LT(evaluate(web(), offCentre).toDouble(), 2.0);
    // ... and on the route, at the fix the car is at: the picture's centre on the screen against
    // the route's point there.
    const QString offRoute =
        "var c = map.getContainer().getBoundingClientRect();"
        "var r = markers[0].getElement().getBoundingClientRect();"
        "var q = routeData.pts[routeShownTo]; var p = map.latLngToContainerPoint(L.latLng(q[1], q[0]));"
        "[r.left - c.left + r.width / 2 - p.x, r.top - c.top + r.height / 2 - p.y].join(',')";
    const QStringList off = evaluate(web(), offRoute).toString().split(',');
    ASSERT_EQ(off.size(), 2);
    EXPECT_LT(std::hypot(off[0].toDouble(), off[1].toDouble()), 3.0) << off.join(',').toStdString();
    // At the route's first fix, its east end, the fitted view puts the car near the right edge.
    emit frame_->form().sldMain->eventSliderPos(0);
    ASSERT_TRUE(waitFor([&] {
        return evaluate(web(),
                        "var m = markers[0].getLatLng(); var q = routeData.pts[0];"
                        "routeShownTo == 0 && Math.abs(m.lat - q[1]) + Math.abs(m.lng - q[0]) < 1e-6")
            .toBool();
    })) << "the car goes to the first fix";
    EXPECT_LT(evaluate(web(),
                       "var c = map.getContainer().getBoundingClientRect();"
                       "c.right - markers[0].getElement().getBoundingClientRect().right")
                  .toDouble(),
              60);
    // The label is placed beside the car (to the right or the left of it) once the car is drawn.
    ASSERT_TRUE(waitFor([&] {
        return evaluate(web(),
                        "var m = markers[0].getElement().getBoundingClientRect();"
                        "var x = m.left + m.width / 2;"
                        "var r = document.querySelector('.vexa-label').getBoundingClientRect();"
                        "Math.abs(r.left - x - 25) < 8 || Math.abs(x - 25 - r.right) < 8")
            .toBool();
    })) << "the label does not stand beside the car";
    const QString labelInside =
        "var c = map.getContainer().getBoundingClientRect();"
        "var r = document.querySelector('.vexa-label').getBoundingClientRect();"
        "r.left >= c.left && r.right <= c.right && r.top >= c.top && r.bottom <= c.bottom";
    EXPECT_TRUE(evaluate(web(), labelInside).toBool()) << "the car's name label is cut";

    frame_->onClick_StopFile();
    EXPECT_TRUE(waitFor([&] {
        return evaluate(web(), "routeData == null && document.getElementById('vexaRouteLegend') == null")
            .toBool();
    })) << "stop takes the route away";
}

// The same on the Baidu page, on the stand-in of the provider's API: the route is drawn as the
// API's polylines at the BD-09 points, and a click on one of them (the stand-in keeps the
// listeners the page gives it) seeks to the nearest fix.
TEST_F(MapWindowTest, ClickOnTheRouteOfTheBaiduMapSeeksToTheNearestFixesSecond)
{
    appSettings().MapLocalFolder = stubFolder();
    appSettings().MapFollowCar = false;
    startWindow(4, 10);
    ASSERT_TRUE(waitFor([&] { return log_->has("stub", QString::fromUtf8("centerAndZoom 上海 16")); }));
    ASSERT_NO_FATAL_FAILURE(playUntilTheRouteIsShown());
    // The route's first polyline starts at the first fix's BD-09 point.
    const LatLon first = mapPosition({fixes_[0].latitude, fixes_[0].longitude}, 0);
    QString drawn;
    for (const QString& call : log_->texts("stub")) {
        if (call.startsWith("addOverlay Polyline ")) {
            drawn = call.mid(20).section('|', 0, 0);
            break;
        }
    }
    ASSERT_EQ(drawn.split(',').size(), 2) << drawn.toStdString();
    EXPECT_NEAR(drawn.split(',')[0].toDouble(), first.longitude, 1e-6);
    EXPECT_NEAR(drawn.split(',')[1].toDouble(), first.latitude, 1e-6);
    const int target = 3;
    const LatLon at = mapPosition({fixes_[target].latitude, fixes_[target].longitude}, 0);
    const QString click = QString("var o = map.getOverlays().filter(function(o) { return o.vexaRoute; })[0];"
                                  "o.listeners.click({point:new BMap.Point(%1, %2)}); true")
                              .arg(at.longitude, 0, 'f', 7)
                              .arg(at.latitude, 0, 'f', 7);
    ASSERT_TRUE(evaluate(web(), click).toBool());
    EXPECT_TRUE(waitFor([&] { return shownSecond() == target; }))
        << "the picture of second " << target << " is not shown; it shows " << shownSecond();
    EXPECT_EQ(frame_->form().sldMain->value(), target);
    frame_->onClick_StopFile();
    EXPECT_TRUE(waitFor([&] {
        return evaluate(web(), "map.getOverlays().filter(function(o) { return o.vexaRoute; }).length")
                   .toInt() == 0;
    }));
}

// The readout follows the fix at the playback's moment: speed, heading, position and the fix's
// UTC time and status; stopped, it says there is no fix.
TEST_F(MapWindowTest, ReadoutShowsTheFixOfThePictureShown)
{
    appSettings().MapName = 2;
    startWindow(1, 8);
    GpsReadout* readout = frame_->mapPane()->readout();
    auto value = [&](const char* name) { return readout->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(value("valGpsNone"), "No GPS fix");
    ASSERT_NO_FATAL_FAILURE(play());
    frame_->onClick_PauseFile();
    const int second = 5;
    emit frame_->form().sldMain->eventSliderPos(second);
    ASSERT_TRUE(waitFor([&] { return shownSecond() == second; }));
    const GpsFix& fix = fixes_[second];
    ASSERT_TRUE(waitFor([&] {
        return value("valGpsSpeed") == QString("%1 km/h").arg(fix.speedKmh, 0, 'f', 1);
    })) << value("valGpsSpeed").toStdString();
    EXPECT_TRUE(readout->findChild<QLabel*>("valGpsNone")->isHidden());
    EXPECT_EQ(value("valGpsPosition"),
              QString("%1° N\n%2° E").arg(fix.latitude, 0, 'f', 5).arg(fix.longitude, 0, 'f', 5));
    EXPECT_EQ(value("valGpsHeading"),
              QString("Heading %1° %2")
                  .arg(std::lround(fix.course) % 360)
                  .arg(GpsReadout::compassPoint(fix.course)));
    EXPECT_EQ(value("valGpsTime"),
              QString("%1-%2-%3 %4:%5:%6 UTC")
                  .arg(fix.year)
                  .arg(fix.month, 2, 10, QChar('0'))
                  .arg(fix.day, 2, 10, QChar('0'))
                  .arg(fix.hour, 2, 10, QChar('0'))
                  .arg(fix.minute, 2, 10, QChar('0'))
                  .arg(fix.second, 2, 10, QChar('0')));
    EXPECT_EQ(value("valGpsStatus"), "Fix valid (A)");
    frame_->onClick_StopFile();
    EXPECT_FALSE(readout->findChild<QLabel*>("valGpsNone")->isHidden());
    EXPECT_TRUE(readout->findChild<QLabel*>("valGpsSpeed")->isHidden());
}

}  // namespace
}  // namespace maptest
