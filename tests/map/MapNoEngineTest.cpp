// Without the browser engine's web process (as on a machine where it is not installed) the player
// starts, says in the map pane that the map is unavailable, plays with GPS as usual, and nothing
// calls into the missing engine. This binary's main() names a web process that does not exist.
#include "MapTestSupport.h"

#include "app/QMainFrame.h"
#include "base/AppSettings.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "map/QWebView.h"
#include "map/miniblink.h"
#include "playback/QVideoPanel.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace maptest {
namespace {

TEST(NoEngine, ThePlayerStartsTellsTheMapIsUnavailableAndPlaysWithGps)
{
    appSettings().Audio = false;
    appSettings().ShowMap = true;
    QTemporaryDir card;
    ASSERT_TRUE(writeSampleRecording(card.path(), 4, 4, 176, 144));
    QMainFrame frame;
    frame.applyStartupSettings();
    frame.stopAll();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QWebView* view = frame.mapPane()->view();
    ASSERT_NE(view->widget(), nullptr);
    EXPECT_FALSE(view->widget()->hasEngine());
    EXPECT_EQ(view->widget()->webView(), nullptr);
    EXPECT_TRUE(frame.mapPane()->notice()->isVisible());
    EXPECT_EQ(frame.mapPane()->notice()->text(), "The map is unavailable: its web engine is not installed.");
    // Every operation of the view is still safe to call.
    view->load("file:///nowhere.html");
    view->load(QString(), "<html></html>", "file:///");
    view->runJs("deleteMarker('')");
    view->setBgColor(Qt::white);
    view->setVisible(true);
    bool evaluated = false;
    view->widget()->evaluateJs("1", [&](const QVariant&) { evaluated = true; });
    QTest::qWait(300);  // past the page load of the first show
    EXPECT_FALSE(evaluated);

    SearchCondition condition;
    condition.path = card.path();
    condition.allTime = true;
    frame.importFolder(condition, QMainFrame::ImportOrigin::CommandLine);  // not remembered
    ASSERT_EQ(frame.currentFileList()->rowCount(), 1);
    int fixes = 0;
    QObject::connect(frame.form().widVideoPanel, &QVideoPanel::eventUpdateGpsData, [&] { ++fixes; });
    frame.onClick_PlayFile();
    EXPECT_TRUE(waitFor([&] { return fixes >= 2; })) << "the GPS display runs without a map";
    frame.onClick_StopFile();
    EXPECT_TRUE(frame.mapPane()->notice()->isVisible());
}

}  // namespace
}  // namespace maptest
