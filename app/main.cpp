// Entry point of the player: sets up Qt, the look, the settings, the language and SDL, shows the
// main window maximised, imports the folder named on the command line (or reopens the card shown
// when the player was last closed) and runs the event loop.
#include "app/AppVersion.h"
#include "app/CommandLine.h"
#include "app/QMainFrame.h"
#include "app/QtTranslations.h"
#include "app/StartupSteps.h"
#include "app/StyleSheet.h"
#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "map/BrowserEngine.h"
#include "platform/FileNames.h"
#include "platform/TerminationSignals.h"
#include "resources/PlayerResources.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>
#include <QtDebug>

namespace {

// Without TZ the C library reads /etc/localtime again for every local date-time conversion,
// which the card walk makes once per recording file.
void pinTimeZone()
{
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
}

// The readers and the walk write a diagnostic line per frame header and per file. They stay
// available with QT_LOGGING_RULES="default.debug=true"; by default a player run is quiet.
void quietDiagnostics()
{
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

// A request to end the player (kill, the desktop session ending, Ctrl+C in a terminal) closes it
// as its close button does: open dialogs first (a running search stops and keeps what it found),
// then the main window. The event loop then returns, and main stops the workers and playback.
void closeOnTermination(const TerminationSignals& termination)
{
    QObject::connect(&termination, &TerminationSignals::terminationRequested, [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
}

// What of the settings file and the language file the start-up could not use, one line each,
// also written to the error output. The player starts all the same, in English where the
// language file failed.
QStringList startupNotices()
{
    QStringList notices = appSettings().refusals;
    const QString language = QUiLanguage::instance()->notice();
    if (!language.isEmpty())
        notices << language;
    for (const QString& notice : qAsConst(notices))
        qWarning().noquote() << notice;
    return notices;
}

}  // namespace

int main(int argc, char** argv)
{
    pinTimeZone();
    chooseQtPlatform();
    prepareBrowserEngine();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    auto* app = new QApplication(argc, argv);
    // The name of the user's configuration folder of an installed player.
    QCoreApplication::setApplicationName(QStringLiteral("VexaPlayerV6"));
    useByteExactFileNames();
    quietDiagnostics();
    initPlayerResources();
    QApplication::setFont(playerFont());
    loadStyleSheet();
    loadSettings();
    QUiLanguage::instance()->load();
    // Calendars and date fields speak the language of the texts, not the system's.
    QLocale::setDefault(QUiLanguage::instance()->locale());
    installQtTranslations(QUiLanguage::instance()->locale());
    initSdl();
    auto* termination = new TerminationSignals;
    closeOnTermination(*termination);

    auto* frame = new QMainFrame;
    frame->applyStartupSettings();
    frame->showStartupNotices(startupNotices());
    frame->stopAll();
    frame->setWindowTitle(QStringLiteral("%1 (VER: %2)").arg(frame->windowTitle(), appVersionText()));
    frame->setWindowIcon(QIcon(QStringLiteral(":/VexaPlayerV6.ico")));
    frame->showMaximized();
    SearchCondition opened;
    if (importFromArguments(QCoreApplication::arguments(), &opened))
        QTimer::singleShot(0, frame, [frame, opened] {
            frame->importFolder(opened, QMainFrame::ImportOrigin::CommandLine);
        });
    else if (appSettings().ReopenLast)
        QTimer::singleShot(0, frame, [frame] { frame->reopenLastCard(); });
    QApplication::exec();

    frame->stopWorkers();
    delete frame;
    delete termination;
    quitSdl();
    delete app;
    return 0;
}
