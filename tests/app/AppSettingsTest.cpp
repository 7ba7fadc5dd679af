// The settings record against real INI files in a temporary folder: defaults, a partial file,
// a round trip of every key, values that do not convert and map provider addresses refused.
#include "base/AppSettings.h"
#include "base/RuntimeFiles.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The record with every field away from its default, so that a load that forgets a field shows.
void fillWithNonDefaults(AppSettings& record)
{
    record.LangFile = QStringLiteral("/elsewhere/x.lng");
    record.GpsCalib = false;
    record.GpsOrbit = true;
    record.MapName = 7;
    record.G726Mode = true;
    record.ShowMap = false;
    record.Audio = false;
    record.HardDraw = false;
    record.TimeLine = true;
    record.ReopenLast = false;
    record.SpeedMph = true;
    record.MapFollowCar = true;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

class AppSettingsTest : public ::testing::Test {
protected:
    QString iniPath() const { return dir_.filePath(QStringLiteral("vexa.ini")); }
    QTemporaryDir dir_;
};

TEST_F(AppSettingsTest, NoFileGivesDefaultsAndCreatesNothing)
{
    AppSettings record;
    fillWithNonDefaults(record);
    EXPECT_TRUE(loadSettings(record, iniPath()));
    EXPECT_EQ(record.LangFile, defaultLanguageFilePath());
    EXPECT_TRUE(record.GpsCalib);
    EXPECT_FALSE(record.GpsOrbit);
    EXPECT_EQ(record.MapName, 0);
    EXPECT_FALSE(record.G726Mode);
    EXPECT_TRUE(record.ShowMap);
    EXPECT_TRUE(record.Audio);
    EXPECT_TRUE(record.HardDraw);
    EXPECT_FALSE(record.TimeLine);
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(AppSettingsTest, DefaultLanguageFileFollowsTheUserLanguage)
{
    struct Case {
        QLocale locale;
        const char* fileName;
    };
    const Case cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), "rus.lng"},
        {QLocale(QLocale::Chinese, QLocale::China), "chs.lng"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), "chs.lng"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "eng.lng"},
        {QLocale(QLocale::German, QLocale::Germany), "eng.lng"},
    };
    const QLocale saved;
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        AppSettings record;
        loadSettings(record, iniPath());
        EXPECT_EQ(record.LangFile, QCoreApplication::applicationDirPath() + "/Language/" + c.fileName)
            << c.locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST_F(AppSettingsTest, FileWithOnlyShowMapOffKeepsOtherDefaults)
{
    writeFile(iniPath(), "[General]\r\nShowMap=false\r\n");
    AppSettings record;
    fillWithNonDefaults(record);
    loadSettings(record, iniPath());
    EXPECT_FALSE(record.ShowMap);
    EXPECT_EQ(record.LangFile, defaultLanguageFilePath());
    EXPECT_TRUE(record.GpsCalib);
    EXPECT_FALSE(record.GpsOrbit);
    EXPECT_EQ(record.MapName, 0);
    EXPECT_FALSE(record.G726Mode);
    EXPECT_TRUE(record.Audio);
    EXPECT_TRUE(record.HardDraw);
    EXPECT_TRUE(record.ReopenLast) << "the last card is reopened unless the user says otherwise";
    EXPECT_FALSE(record.SpeedMph) << "speeds in km/h unless the user says otherwise";
    EXPECT_FALSE(record.MapFollowCar) << "the map shows the whole route unless the user says otherwise";
}

TEST_F(AppSettingsTest, RoundTripOfEveryKey)
{
    AppSettings saved;
    fillWithNonDefaults(saved);
    saved.LangFile = QString::fromUtf8("/карта/Language/rus.lng");
    ASSERT_TRUE(saveSettings(saved, iniPath()));

    AppSettings loaded;
    loadSettings(loaded, iniPath());
    EXPECT_EQ(loaded.LangFile, saved.LangFile);
    EXPECT_EQ(loaded.GpsCalib, saved.GpsCalib);
    EXPECT_EQ(loaded.GpsOrbit, saved.GpsOrbit);
    EXPECT_EQ(loaded.MapName, saved.MapName);
    EXPECT_EQ(loaded.G726Mode, saved.G726Mode);
    EXPECT_EQ(loaded.ShowMap, saved.ShowMap);
    EXPECT_EQ(loaded.Audio, saved.Audio);
    EXPECT_EQ(loaded.HardDraw, saved.HardDraw);
    EXPECT_EQ(loaded.ReopenLast, saved.ReopenLast);
    EXPECT_EQ(loaded.SpeedMph, saved.SpeedMph);
    EXPECT_EQ(loaded.MapFollowCar, saved.MapFollowCar);

    // Every key is written, in the general section, in the forms Qt's INI format gives.
    const QSettings file(iniPath(), QSettings::IniFormat);
    EXPECT_EQ(file.allKeys().size(), 11);
    QFile raw(iniPath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    EXPECT_TRUE(text.startsWith("[General]"));
    for (const char* line :
         {"GpsCalib=false", "GpsOrbit=true", "MapName=7", "G726Mode=true", "ShowMap=false", "Audio=false",
          "HardDraw=false", "ReopenLast=false", "SpeedMph=true", "MapFollowCar=true"})
        EXPECT_TRUE(text.contains(line)) << line;
}

// Switching the time line writes its own key and nothing else of the record: a language computed
// at start-up or audio the engine turned off in memory do not reach the file that way.
TEST_F(AppSettingsTest, TimeLineKeyIsWrittenOnItsOwn)
{
    writeFile(iniPath(), "[General]\nShowMap=false\n");
    AppSettings record;
    fillWithNonDefaults(record);
    ASSERT_TRUE(saveTimeLineSetting(record, iniPath()));
    const QSettings file(iniPath(), QSettings::IniFormat);
    EXPECT_EQ(file.allKeys(), QStringList({"ShowMap", "TimeLine"}));

    AppSettings loaded;
    loadSettings(loaded, iniPath());
    EXPECT_TRUE(loaded.TimeLine);
    EXPECT_FALSE(loaded.ShowMap);
    EXPECT_TRUE(loaded.Audio);
    record.TimeLine = false;
    ASSERT_TRUE(saveTimeLineSetting(record, iniPath()));
    loadSettings(loaded, iniPath());
    EXPECT_FALSE(loaded.TimeLine);

    // Where the file cannot be written (a folder stands in its place) the save says so.
    const QString blocked = dir_.filePath(QStringLiteral("blocked.ini"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(saveTimeLineSetting(record, blocked));
}

TEST_F(AppSettingsTest, ValuesThatDoNotConvert)
{
    struct Case {
        const char* line;
        int mapName;
        bool gpsCalib;  // default true, so a false shows the conversion
    };
    const Case cases[] = {
        {"MapName=abc", 0, true},         {"MapName=1", 1, true},   {"MapName=12abc", 0, true},
        {"MapName=99999999999", 0, true}, {"MapName=", 0, true},    {"GpsCalib=maybe", 0, false},
        {"GpsCalib=", 0, false},          {"GpsCalib=0", 0, false}, {"GpsCalib=2", 0, true},
        {"GpsCalib=TRUE", 0, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A file of its own per case: Qt caches a settings file by name, size and time.
        const QString path = dir_.filePath(QStringLiteral("case%1.ini").arg(index++));
        writeFile(path, QByteArray("[General]\n") + c.line + "\n");
        AppSettings record;
        loadSettings(record, path);
        EXPECT_EQ(record.MapName, c.mapName) << c.line;
        EXPECT_EQ(record.GpsCalib, c.gpsCalib) << c.line;
    }
}

// The map provider addresses go into the map page: only plain http and https addresses are taken;
// anything else is refused with a line naming the key and the file, and the default is used.
TEST_F(AppSettingsTest, MapProviderAddressesThatAreNotWebAddressesGiveWayToTheDefaults)
{
    const char* const injected = "http://127.0.0.1:9/x\"></script><script>alert(1)</script><script src=\"";
    const struct {
        const char* key;
        QString value;
        bool kept;
    } cases[] = {
        {"MapScriptServer", "http://127.0.0.1:8080", true},
        {"MapScriptServer", "https://maps.example.com/base", true},
        {"MapScriptServer", injected, false},
        {"MapScriptServer", "javascript:alert(1)", false},
        {"MapScriptServer", "file:///etc", false},
        {"MapScriptServer", "//maps.example.com", false},
        {"MapScriptServer", "http://", false},
        {"MapScriptServer", "", false},
        {"MapDeveloperSite", "https://dev.example.com", true},
        {"MapDeveloperSite", "https://dev example.com", false},
        {"MapDeveloperSite", "data:text/html,<b>x</b>", false},
        {"MapTileServer", "https://{s}.tile.example.com/{z}/{x}/{y}{r}.png", true},
        {"MapTileServer", "https://t.example.com/{z}/{x}/{y}.png\"><script>alert(1)</script>", false},
        {"MapTileServer", "file:///tiles/{z}/{x}/{y}.png", false},
    };
    const QMap<QString, QString> defaults{
        {"MapScriptServer", "https://api.map.baidu.com"},
        {"MapDeveloperSite", "https://lbsyun.baidu.com"},
        {"MapTileServer", "https://tile.openstreetmap.org/{z}/{x}/{y}.png"}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toStdString());
        const QString path = dir_.filePath(QStringLiteral("map%1.ini").arg(index++));
        {
            QSettings file(path, QSettings::IniFormat);
            file.setValue(QLatin1String(c.key), c.value);
            file.setValue(QStringLiteral("MapAccessKey"), injected);
        }
        AppSettings record;
        loadSettings(record, path);
        const QMap<QString, QString> loaded{{"MapScriptServer", record.MapScriptServer},
                                            {"MapDeveloperSite", record.MapDeveloperSite},
                                            {"MapTileServer", record.MapTileServer}};
        EXPECT_EQ(loaded.value(c.key), c.kept ? c.value : defaults.value(c.key));
        // The key is not an address: the page escapes it where it goes.
        EXPECT_EQ(record.MapAccessKey, QString::fromUtf8(injected));
        if (c.kept) {
            EXPECT_TRUE(record.refusals.isEmpty()) << record.refusals.join('|').toStdString();
        } else {
            ASSERT_EQ(record.refusals.size(), 1);
            EXPECT_TRUE(record.refusals.first().startsWith(QLatin1String(c.key) + " in " +
                                                           QDir::toNativeSeparators(path)))
                << record.refusals.first().toStdString();
            EXPECT_TRUE(
                record.refusals.first().endsWith("the default " + defaults.value(c.key) + " is used."));
        }
    }
    // A record loaded again from a sound file forgets the refusals of before.
    AppSettings record;
    loadSettings(record, dir_.filePath(QStringLiteral("map2.ini")));
    ASSERT_EQ(record.refusals.size(), 1);
    loadSettings(record, iniPath());
    EXPECT_TRUE(record.refusals.isEmpty());
}

TEST_F(AppSettingsTest, SaveReportsAFileThatCannotBeWritten)
{
    // A folder in the file's place cannot be written as a file.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("vexa.ini")));
    AppSettings record;
    EXPECT_FALSE(saveSettings(record, iniPath()));
}

TEST(AppSettingsFile, LivesBesideTheExecutable)
{
    EXPECT_EQ(settingsFilePath(), QCoreApplication::applicationDirPath() + "/vexa.ini");
}

struct LayoutCase {
    const char* what;
    bool installed;   // PREFIX/bin with PREFIX/share/VexaPlayerV6 beside it
    bool fileBeside;  // a vexa.ini beside the executable
    bool readOnly;    // the folder and file beside the executable cannot be written
    bool expectBeside;
};

// Beside the executable for a build folder or a copy on a stick, and whenever a writable file is
// there; in the user's configuration folder for an installed player or a folder that cannot be
// written.
TEST(AppSettingsFile, BesideTheExecutableOrInTheConfigurationFolder)
{
    const LayoutCase cases[] = {
        {"build folder", false, false, false, true},
        {"installed", true, false, false, false},
        {"installed, file beside", true, true, false, true},
        {"copy on a read-only medium", false, false, true, false},
        {"read-only file beside", false, true, true, false},
    };
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/vexa.ini";
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readOnly && geteuid() == 0)
            continue;  // permissions do not apply to root
        QTemporaryDir prefix;
        const QString appDir = prefix.path() + "/bin";
        ASSERT_TRUE(QDir().mkpath(appDir));
        if (c.installed) {
            ASSERT_TRUE(QDir().mkpath(prefix.path() + "/share/VexaPlayerV6"));
        }
        if (c.fileBeside) {
            QFile file(appDir + "/vexa.ini");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        if (c.readOnly) {
            QFile::setPermissions(appDir + "/vexa.ini", QFileDevice::ReadOwner);
            QFile::setPermissions(appDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        EXPECT_EQ(settingsFilePathFor(appDir), c.expectBeside ? appDir + "/vexa.ini" : config);
        EXPECT_EQ(runtimeFolderFor(appDir), c.installed ? prefix.path() + "/share/VexaPlayerV6" : appDir);
        QFile::setPermissions(appDir,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Core});
}
