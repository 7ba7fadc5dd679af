// The map pane of the main window while sample recordings play. The Baidu map runs on the
// stand-in of the provider's API in local mode (the only stand-in of these tests: there is no
// network to reach the provider); the OpenStreetMap map runs on the real Leaflet of the system,
// without tiles, also in place of the Baidu map when its provider is unreachable (a local address
// where nothing listens).
#include "MapTestSupport.h"

#include "app/QMainFrame.h"
#include "base/AppSettings.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "map/QWebView.h"
#include "map/core/GpsMapScripts.h"
#include "map/core/LeafletPage.h"
#include "map/miniblink.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "reader/QFileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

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
        s.MapName = 0;
        s.MapScriptServer = kNowhere;
        s.MapDeveloperSite = kNowhere;
        s.MapTileServer = QString(kNowhere) + "/{z}/{x}/{y}.png";
        s.MapLocalFolder.clear();
    }

    void TearDown() override
    {
        frame.reset();
        appSettings().MapLocalFolder.clear();
    }

    // A shown main window with its map page loading, and a card holding one recording.
    void startWindow(int channels, int seconds, recwriter::Version version = recwriter::Version::V502)
    {
        ASSERT_TRUE(card.isValid());
        ASSERT_TRUE(writeSampleRecording(card.path(), channels, seconds, 176, 144, version));
        const QStringList files = QDir(card.path()).entryList({"*.264"}, QDir::Files, QDir::Name);
        ASSERT_FALSE(files.isEmpty());
        fixes = recordedFixes(QDir(card.path()).filePath(files.first()));
        ASSERT_GE(fixes.size(), size_t(seconds - 1));
        frame = std::make_unique<QMainFrame>();
        log = std::make_unique<MessageLog>(frame->mapView());
        frame->applyStartupSettings();
        frame->stopAll();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    void play()
    {
        SearchCondition condition;
        condition.path = card.path();
        condition.allTime = true;
        frame->importFolder(condition, QMainFrame::ImportOrigin::CommandLine);  // not remembered
        ASSERT_EQ(frame->currentFileList()->rowCount(), 1);
        frame->onClick_PlayFile();
        ASSERT_EQ(frame->form().widVideoPanel->playState.load(), int(QVideoPanel::Playing));
    }

    miniblink* web() const { return frame->mapView()->widget(); }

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
        QVideoWidget* first = frame->form().widVideoPanel->videoWidget(0);
        return first && first->reader() ? first->reader()->elapsedSeconds() : -1;
    }

    QTemporaryDir card;
    std::vector<GpsFix> fixes;
    std::unique_ptr<QMainFrame> frame;
    std::unique_ptr<MessageLog> log;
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
    const QStringList expected = expectedPoints(fixes, 2);
    ASSERT_TRUE(waitFor([&] { return reachedLastFix(addedPoints(log->texts("car"), QString()), expected); }));
    *added = addedPoints(log->texts("car"), QString());
    EXPECT_TRUE(showsEachFixInOrder(*added, expected))
        << added->join(' ').toStdString() << " / " << expected.join(' ').toStdString();
    EXPECT_EQ(evaluate(web(), "markers.length").toInt(), 1);
}

// On a recording of the decoded GPS record (one file of every channel).
TEST_F(MapWindowTest, BaiduMapAddsTheCarAtTheBd09PointOfEachFixInOrderAndStopDeletesIt)
{
    appSettings().MapLocalFolder = stubFolder();
    startWindow(4, 6);
    ASSERT_TRUE(waitFor([&] { return log->has("stub", QString::fromUtf8("centerAndZoom 上海 16")); }));
    EXPECT_TRUE(frame->mapNotice()->isHidden());
    play();
    const QStringList expected = expectedPoints(fixes, 0);
    const QString add = "addOverlay Marker ";
    // The map pans to the car right after adding it: the last pan ends the last fix's scripts.
    ASSERT_TRUE(waitFor([&] {
        return reachedLastFix(addedPoints(log->texts("stub"), add), expected) &&
            log->has("stub", "panTo " + expected.last());
    })) << addedPoints(log->texts("stub"), add).join(' ').toStdString();
    EXPECT_TRUE(showsEachFixInOrder(addedPoints(log->texts("stub"), add), expected))
        << addedPoints(log->texts("stub"), add).join(' ').toStdString() << " / "
        << expected.join(' ').toStdString();
    const QString icon = carIconAddress();
    EXPECT_TRUE(log->has("stub", add + expected.last() + " " + icon));
    EXPECT_TRUE(log->has("stub", "setLabel BJ-A12345"));
    frame->onClick_StopFile();
    const QString markersLeft =
        "map.getOverlays().filter(function(o) { return o.toString() == '[object Marker]'; }).length";
    EXPECT_TRUE(waitFor([&] { return evaluate(web(), markersLeft).toInt() == 0; }));
    EXPECT_TRUE(log->has("stub", "removeOverlay [object Marker]"));
}

// On a recording of the packed GPS record (one file per channel): every format's fixes move the car.
TEST_F(MapWindowTest, LeafletMapAddsTheCarAtTheWgs84PointOfEachFixDrawsTheTrackAndStopClearsBoth)
{
    appSettings().MapName = 2;
    appSettings().GpsOrbit = true;
    startWindow(4, 6, recwriter::Version::V730);
    ASSERT_TRUE(waitFor([&] { return evaluate(web(), "typeof addMarker").toString() == "function"; }));
    EXPECT_TRUE(frame->mapNotice()->isHidden()) << "Leaflet is installed: the page needs no network";
    ASSERT_NO_FATAL_FAILURE(spyOnLeafletCars());
    play();
    QStringList added;
    ASSERT_NO_FATAL_FAILURE(expectLeafletCarAtEachFix(&added));
    EXPECT_EQ(evaluate(web(), "overlays.length + ' ' + overlays[0].getLatLngs().length").toString(),
              QString("1 %1").arg(added.size()))
        << "one line through every point so far";
    frame->onClick_StopFile();
    EXPECT_TRUE(waitFor([&] { return evaluate(web(), "markers.length + overlays.length").toInt() == 0; }));
}

// The Baidu map chosen, its provider unreachable: the pane falls back to the Leaflet map for the
// session, with the notice as a line above it; the car follows in WGS-84, and 8 channels keep
// real time.
TEST_F(MapWindowTest, UnreachableProviderFallsBackToTheLeafletMapWhereTheCarMovesAndEightChannelsKeepRealTime)
{
    startWindow(8, 14);
    ASSERT_TRUE(waitFor([&] {
        return frame->mapTypeShown() == 2 &&
            evaluate(web(), "typeof L + ' ' + typeof addMarker").toString() == "object function";
    }));
    EXPECT_EQ(frame->mapType, 0);
    EXPECT_EQ(appSettings().MapName, 0) << "the user's choice stays";
    EXPECT_EQ(evaluate(web(), "document.title").toString(), "OpenStreetMap");
    QLabel* notice = frame->mapNotice();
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
    frame->onClick_StopFile();
    EXPECT_TRUE(waitFor([&] { return evaluate(web(), "markers.length").toInt() == 0; }));
    EXPECT_EQ(frame->mapTypeShown(), 2) << "for the rest of the session";
    EXPECT_TRUE(notice->isVisible());
}

// Without Leaflet either, nothing can draw the map: the notice takes the whole pane.
TEST_F(MapWindowTest, UnreachableProviderWithoutLeafletLeavesTheNoticeInPlaceOfTheMap)
{
    QTemporaryDir noLeaflet;
    setLeafletFolderForTesting(noLeaflet.path());
    startWindow(1, 3);
    const bool shown = waitFor([&] { return frame->mapTypeShown() == 2 && !web()->isVisible(); });
    setLeafletFolderForTesting(QString());
    ASSERT_TRUE(shown);
    QLabel* notice = frame->mapNotice();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "The map provider cannot be reached: the map is not shown.");
    // The pane is laid out again on the next pass of the event loop.
    EXPECT_TRUE(waitFor([&] { return notice->height() * 2 > frame->form().widMaps->height(); }))
        << "the notice takes the pane: " << notice->height() << " of " << frame->form().widMaps->height();
}

}  // namespace
}  // namespace maptest
