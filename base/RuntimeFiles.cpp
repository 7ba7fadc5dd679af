// Locations of the run-time files and of the settings file.
#include "base/RuntimeFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

const char* const kInstalledDataFolder = "share/VexaPlayerV6";

namespace {

const char* const kSettingsFileName = "vexa.ini";

// cleanPath folds the ".." as text without reading the disk: "/opt/v/bin" gives
// "/opt/v/share/VexaPlayerV6".
QString installedDataPath(const QString& appDir)
{
    return QDir::cleanPath(appDir + QStringLiteral("/../") + QLatin1String(kInstalledDataFolder));
}

}  // namespace

bool isInstalledLayout(const QString& appDir)
{
    // The name alone proves nothing, since a build folder may also be called "bin"; the data
    // folder must exist too. With a trailing slash in appDir, fileName() is empty and the answer
    // is false.
    return QFileInfo(appDir).fileName() == QLatin1String("bin") &&
        QFileInfo(installedDataPath(appDir)).isDir();
}

QString runtimeFolderFor(const QString& appDir)
{
    return isInstalledLayout(appDir) ? installedDataPath(appDir) : appDir;
}

QString runtimeFolder()
{
    return runtimeFolderFor(QCoreApplication::applicationDirPath());
}

QString settingsFilePathFor(const QString& appDir)
{
    const QString beside = appDir + QLatin1Char('/') + QLatin1String(kSettingsFileName);
    const QFileInfo file(beside);
    // An existing file is judged only by its own writability, even in an installed layout; the
    // folder counts only when the file is missing.
    if (file.exists() ? file.isWritable() : !isInstalledLayout(appDir) && QFileInfo(appDir).isWritable())
        return beside;
    // This only composes the path; the folder may not exist yet.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/') +
        QLatin1String(kSettingsFileName);
}
