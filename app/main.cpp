// Entry point of the player: sets up Qt, the look, the settings, the language and SDL, shows the
// main window maximised and runs the event loop.
#include "app/AppVersion.h"
#include "app/QMainFrame.h"
#include "app/StartupSteps.h"
#include "app/StyleSheet.h"
#include "app/core/AppSettings.h"
#include "app/core/QUiLanguage.h"
#include "resources/PlayerResources.h"

#include <QApplication>
#include <QIcon>

namespace {

void hideMapPane(QMainFrame& frame)
{
    if (QWidget* maps = frame.findChild<QWidget*>(QStringLiteral("widMaps")))
        maps->hide();
}

} // namespace

int main(int argc, char** argv)
{
    chooseQtPlatform();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    auto* app = new QApplication(argc, argv);
    initPlayerResources();
    QApplication::setFont(playerFont());
    loadStyleSheet();
    loadSettings();
    QUiLanguage::instance()->load();
    initSdl();

    auto* frame = new QMainFrame;
    frame->mapType = appSettings().MapName;
    if (!appSettings().ShowMap)
        hideMapPane(*frame);
    frame->stoppedByUser = true;
    frame->stopAll();
    frame->setWindowTitle(QStringLiteral("%1 (VER: %2)").arg(frame->windowTitle(), appVersionText()));
    frame->setWindowIcon(QIcon(QStringLiteral(":/VexaPlayerV6.ico")));
    frame->showMaximized();
    QApplication::exec();

    frame->stopWorkers();
    delete frame;
    quitSdl();
    delete app;
    return 0;
}
