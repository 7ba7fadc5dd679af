// Entry point of the player: sets up Qt, the look, the settings, the language and SDL, shows the
// main window maximised, imports the folder named on the command line and runs the event loop.
#include "app/AppVersion.h"
#include "app/CommandLine.h"
#include "app/QMainFrame.h"
#include "app/StartupSteps.h"
#include "app/StyleSheet.h"
#include "app/core/AppSettings.h"
#include "app/core/QUiLanguage.h"
#include "resources/PlayerResources.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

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
    frame->applyStartupSettings();
    frame->stoppedByUser = true;
    frame->stopAll();
    frame->setWindowTitle(QStringLiteral("%1 (VER: %2)").arg(frame->windowTitle(), appVersionText()));
    frame->setWindowIcon(QIcon(QStringLiteral(":/VexaPlayerV6.ico")));
    frame->showMaximized();
    SearchCondition opened;
    if (importFromArguments(QCoreApplication::arguments(), &opened))
        QTimer::singleShot(0, frame, [frame, opened] { frame->importFolder(opened); });
    QApplication::exec();

    frame->stopWorkers();
    delete frame;
    quitSdl();
    delete app;
    return 0;
}
