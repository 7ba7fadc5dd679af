// Reading and writing the settings record with Qt's INI settings format. Every key lives in the
// general section; values take the forms Qt's INI writer gives booleans, integers and texts.
#include "base/AppSettings.h"

#include "base/MapProviderDefaults.h"
#include "base/RuntimeFiles.h"
#include "base/WebAddress.h"
#include "platform/UiLanguageId.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

namespace {

const char* const kLangFile = "LangFile";
const char* const kGpsCalib = "GpsCalib";
const char* const kGpsOrbit = "GpsOrbit";
const char* const kMapName = "MapName";
const char* const kG726Mode = "G726Mode";
const char* const kShowMap = "ShowMap";
const char* const kAudio = "Audio";
const char* const kHardDraw = "HardDraw";
const char* const kTimeLine = "TimeLine";
const char* const kReopenLast = "ReopenLast";
const char* const kSpeedMph = "SpeedMph";
const char* const kMapFollowCar = "MapFollowCar";
const char* const kMapScriptServer = "MapScriptServer";
const char* const kMapDeveloperSite = "MapDeveloperSite";
const char* const kMapAccessKey = "MapAccessKey";
const char* const kMapTileServer = "MapTileServer";
const char* const kMapLocalFolder = "MapLocalFolder";

// A boolean read back from the file. Qt's INI writer stores "true" and "false"; a number counts
// as true when it is not zero. Any other text is not a boolean and reads as false.
bool readBool(const QSettings& file, const char* key, bool fallback)
{
    const QVariant value = file.value(QLatin1String(key));
    if (value.isNull())
        return fallback;
    if (value.type() == QVariant::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    return isNumber && number != 0;
}

// An integer read back from the file; text that is not a 32-bit integer reads as 0.
int readInt(const QSettings& file, const char* key, int fallback)
{
    const QVariant value = file.value(QLatin1String(key));
    if (value.isNull())
        return fallback;
    bool isNumber = false;
    const int number = value.toString().trimmed().toInt(&isNumber);
    return isNumber ? number : 0;
}

QString readText(const QSettings& file, const char* key, const char* fallback)
{
    const QVariant value = file.value(QLatin1String(key));
    return value.isNull() ? QString::fromUtf8(fallback) : value.toString();
}

// An address the map page loads from. One that is not a plain web address would decide what the
// page does, so it is refused, with a line for the user, and the default is used.
QString readAddress(const QSettings& file, const char* key, const char* fallback,
                    bool (*check)(const QString&, QString*), QStringList& refusals)
{
    const QString value = readText(file, key, fallback);
    QString why;
    if (check(value, &why))
        return value;
    refusals << QStringLiteral("%1 in %2 is not used (%3): the default %4 is used.")
                    .arg(QLatin1String(key), QDir::toNativeSeparators(file.fileName()), why,
                         QLatin1String(fallback));
    return QString::fromUtf8(fallback);
}

void loadMapProviders(AppSettings& record, const QSettings& file)
{
    record.MapScriptServer =
        readAddress(file, kMapScriptServer, mapprovider::kScriptServer, isWebAddress, record.refusals);
    record.MapDeveloperSite =
        readAddress(file, kMapDeveloperSite, mapprovider::kDeveloperSite, isWebAddress, record.refusals);
    record.MapAccessKey = readText(file, kMapAccessKey, mapprovider::kAccessKey);
    record.MapTileServer =
        readAddress(file, kMapTileServer, mapprovider::kTileServer, isTileAddressTemplate, record.refusals);
    record.MapLocalFolder = readText(file, kMapLocalFolder, "");
}

}  // namespace

AppSettings& appSettings()
{
    static AppSettings record;
    return record;
}

QString settingsFilePath()
{
    return settingsFilePathFor(QCoreApplication::applicationDirPath());
}

QString languageFileNameFor(QLocale::Language language)
{
    switch (language) {
    case QLocale::Chinese:
        return QStringLiteral("chs.lng");
    case QLocale::Russian:
        return QStringLiteral("rus.lng");
    default:
        return QStringLiteral("eng.lng");
    }
}

QString defaultLanguageFilePath()
{
    return runtimeFolder() + QLatin1String("/Language/") + languageFileNameFor(userInterfaceLanguage());
}

bool loadSettings()
{
    return loadSettings(appSettings(), settingsFilePath());
}

bool loadSettings(AppSettings& record, const QString& filePath)
{
    const QSettings file(filePath, QSettings::IniFormat);
    record.refusals.clear();
    // Only computed when the key is missing: it asks the host for the user's language.
    const QVariant langFile = file.value(QLatin1String(kLangFile));
    record.LangFile = langFile.isNull() ? defaultLanguageFilePath() : langFile.toString();
    record.GpsCalib = readBool(file, kGpsCalib, true);
    record.GpsOrbit = readBool(file, kGpsOrbit, false);
    record.MapName = readInt(file, kMapName, 0);
    record.ShowMap = readBool(file, kShowMap, true);
    record.Audio = readBool(file, kAudio, true);
    record.G726Mode = readBool(file, kG726Mode, false);
    record.HardDraw = readBool(file, kHardDraw, true);
    record.TimeLine = readBool(file, kTimeLine, false);
    record.ReopenLast = readBool(file, kReopenLast, true);
    record.SpeedMph = readBool(file, kSpeedMph, false);
    record.MapFollowCar = readBool(file, kMapFollowCar, false);
    loadMapProviders(record, file);
    return true;
}

bool saveSettings()
{
    return saveSettings(appSettings(), settingsFilePath());
}

bool saveSettings(const AppSettings& record, const QString& filePath)
{
    // The user's configuration folder may not exist yet.
    QDir().mkpath(QFileInfo(filePath).path());
    QSettings file(filePath, QSettings::IniFormat);
    file.setValue(QLatin1String(kLangFile), record.LangFile);
    file.setValue(QLatin1String(kGpsCalib), record.GpsCalib.load());
    file.setValue(QLatin1String(kGpsOrbit), record.GpsOrbit.load());
    file.setValue(QLatin1String(kMapName), record.MapName.load());
    file.setValue(QLatin1String(kG726Mode), record.G726Mode.load());
    file.setValue(QLatin1String(kShowMap), record.ShowMap.load());
    file.setValue(QLatin1String(kAudio), record.Audio.load());
    file.setValue(QLatin1String(kHardDraw), record.HardDraw.load());
    file.setValue(QLatin1String(kReopenLast), record.ReopenLast.load());
    file.setValue(QLatin1String(kSpeedMph), record.SpeedMph.load());
    file.setValue(QLatin1String(kMapFollowCar), record.MapFollowCar.load());
    file.sync();
    return file.status() == QSettings::NoError;
}

bool saveTimeLineSetting()
{
    return saveTimeLineSetting(appSettings(), settingsFilePath());
}

bool saveTimeLineSetting(const AppSettings& record, const QString& filePath)
{
    QSettings file(filePath, QSettings::IniFormat);
    file.setValue(QLatin1String(kTimeLine), record.TimeLine.load());
    file.sync();
    return file.status() == QSettings::NoError;
}
