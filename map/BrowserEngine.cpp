// Start-up of Qt WebEngine. The engine runs the pages in a separate web process
// (QtWebEngineProcess), so the page's scripts and drawing never run on the player's threads.
#include "map/BrowserEngine.h"

#include "map/MapPageServer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTime>

#include <unistd.h>

namespace {

const char* const kChromiumFlags = "QTWEBENGINE_CHROMIUM_FLAGS";

QString timeText()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss zzz"));
}

void addChromiumFlag(const char* flag)
{
    QByteArray flags = qgetenv(kChromiumFlags);
    if (flags.contains(flag))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    qputenv(kChromiumFlags, flags + flag);
}

// Where the engine looks for its web process: the variable that names it, else the Qt install's
// executables folder, else the application's folder.
QString webProcessPath()
{
    const QString named = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!named.isEmpty())
        return named;
    const QString name = QStringLiteral("/QtWebEngineProcess");
    const QString installed = QLibraryInfo::location(QLibraryInfo::LibraryExecutablesPath) + name;
    if (QFileInfo(installed).isExecutable())
        return installed;
    return QCoreApplication::applicationDirPath() + name;
}

QString resourcesPath()
{
    const QString named = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
    if (!named.isEmpty())
        return named;
    return QLibraryInfo::location(QLibraryInfo::DataPath) + QStringLiteral("/resources");
}

// Empty when the engine can run, else what is missing.
QString missingPart()
{
    if (!MapPageServer::isRegistered())
        return QStringLiteral("the map page's address scheme (registered before the application object)");
    const QString process = webProcessPath();
    if (!QFileInfo(process).isExecutable())
        return process;
    const QString resources = resourcesPath() + QStringLiteral("/qtwebengine_resources.pak");
    if (!QFileInfo::exists(resources))
        return resources;
    return QString();
}

// The engine reads these when its first view is made.
void setEngineSwitches()
{
    // The map is a light 2D page; drawing it in software keeps the engine's GPU process from
    // competing with the video channels for the graphics driver, and works on displays without
    // OpenGL (virtual displays, remote sessions).
    addChromiumFlag("--disable-gpu");
    // The engine refuses to start its sandboxed web process as root (the sandbox cannot take away
    // what root keeps), so as root the map would never show. Only there does the web process run
    // without the sandbox; every other user keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace

void prepareBrowserEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    setEngineSwitches();
    MapPageServer::registerScheme();
}

bool browserEngineStart()
{
    static const bool started = [] {
        setEngineSwitches();
        const QString missing = missingPart();
        if (!missing.isEmpty())
            qWarning().noquote() << timeText() << missing << "missing: the map is not shown";
        qDebug().noquote() << timeText() << "init browser engine" << (missing.isEmpty() ? "ok" : "error");
        return missing.isEmpty();
    }();
    return started;
}
