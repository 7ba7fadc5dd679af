// The player installed like other Linux desktop programs: cmake --install into a temporary prefix
// puts the player, vexa, the language files, the desktop entry and its icons in their places;
// the installed player starts, finds its language files and reads its settings from the user's
// configuration folder, and settings saved for it land there, never beside the executable.
#include "PlayerProcess.h"
#include "base/AppSettings.h"
#include "base/RuntimeFiles.h"
#include "resources/generator/PictureGenerator.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kInstallLimitMs = 300000;
constexpr int kStartLimitMs = 120000;
constexpr int kQuitLimitMs = 60000;

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class InstallTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix = new QTemporaryDir;
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start(QStringLiteral(VEXA_CMAKE_COMMAND),
                    {"--install", QStringLiteral(VEXA_BUILD_DIR), "--prefix", prefix->path()});
        installed = cmake.waitForFinished(kInstallLimitMs) && cmake.exitStatus() == QProcess::NormalExit &&
            cmake.exitCode() == 0;
        installLog = new QString(QString::fromLocal8Bit(cmake.readAll()));
    }
    static void TearDownTestSuite()
    {
        delete prefix;
        delete installLog;
    }
    void SetUp() override { ASSERT_TRUE(installed) << installLog->toStdString(); }
    static QString at(const QString& relative) { return prefix->path() + '/' + relative; }

    static QTemporaryDir* prefix;
    static QString* installLog;
    static bool installed;
};
QTemporaryDir* InstallTest::prefix = nullptr;
QString* InstallTest::installLog = nullptr;
bool InstallTest::installed = false;

TEST_F(InstallTest, PutsEveryFileInItsPlace)
{
    for (const char* program : {"bin/VexaPlayerV6", "bin/vexa"}) {
        const QFileInfo info(at(program));
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << program;
    }
    for (const char* language : {"chs.lng", "eng.lng", "rus.lng"})
        EXPECT_TRUE(QFileInfo(at("share/VexaPlayerV6/Language/") + language).isFile()) << language;
    EXPECT_TRUE(QFileInfo(at("share/VexaPlayerV6/car.png")).isFile());
    EXPECT_TRUE(isInstalledLayout(at("bin")));
    EXPECT_EQ(runtimeFolderFor(at("bin")), at("share/VexaPlayerV6"));

    const QString entry = readText(at("share/applications/VexaPlayerV6.desktop"));
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    for (const char* line : {"Type=Application\n", "Name=VexaPlayerV6\n", "Exec=VexaPlayerV6 %f\n",
                             "Icon=VexaPlayerV6\n", "Terminal=false\n"})
        EXPECT_TRUE(entry.contains(QLatin1String(line))) << line;
    for (const GeneratedPicture& icon : generateDesktopIcons()) {
        const QImage installedIcon(at("share/" + icon.path));
        EXPECT_EQ(installedIcon.convertToFormat(QImage::Format_ARGB32),
                  icon.image.convertToFormat(QImage::Format_ARGB32))
            << icon.path.toStdString() << ": run vexa_make_pictures resources";
    }

    QProcess vexa;
    vexa.start(at("bin/vexa"), {"--version"});
    ASSERT_TRUE(vexa.waitForFinished(kQuitLimitMs));
    EXPECT_EQ(vexa.exitCode(), 0);
    EXPECT_TRUE(vexa.readAllStandardOutput().startsWith("vexa "));
}

// The installed player reads its settings from the configuration folder: with ShowMap off there,
// the video panel takes the map pane's place. Settings saved for it go to the same file, and the
// player writes nothing beside itself.
TEST_F(InstallTest, SettingsLiveInTheUsersConfigurationFolder)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString settings = settingsFilePathFor(at("bin"));
    EXPECT_EQ(settings, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/vexa.ini");
    EXPECT_TRUE(settings.startsWith(config.path() + '/'));

    AppSettings record;
    record.ShowMap = false;
    record.MapName = 1;
    record.LangFile = at("share/VexaPlayerV6/Language/eng.lng");
    ASSERT_TRUE(saveSettings(record, settings)) << "the configuration folder is made when missing";
    AppSettings readBack;
    loadSettings(readBack, settings);
    EXPECT_FALSE(readBack.ShowMap.load());
    EXPECT_EQ(readBack.MapName.load(), 1);

    // The player's own configuration folder is named after it.
    const QString playerSettings = config.path() + "/VexaPlayerV6/vexa.ini";
    ASSERT_TRUE(QDir().mkpath(config.path() + "/VexaPlayerV6"));
    ASSERT_TRUE(QFile::copy(settings, playerSettings));
    QProcessEnvironment environment;
    environment.insert("XDG_CONFIG_HOME", config.path());
    PlayerProcess player({}, at("bin/VexaPlayerV6"), environment);
    ASSERT_TRUE(player.waitForWindow(kStartLimitMs)) << player.errorOutput().toStdString();
    // Where the map pane would be, the idle video panel is black.
    const QSize size = player.windowSize();
    const QRect mapPlace(size.width() - 200, 200, 20, 20);
    EXPECT_TRUE(player.isBlack(mapPlace)) << "the map pane is shown: the settings were not read";
    ASSERT_TRUE(player.requestClose());
    ASSERT_TRUE(player.waitForExit(kQuitLimitMs));
    EXPECT_EQ(player.process().exitCode(), 0) << player.errorOutput().toStdString();
    EXPECT_FALSE(QFile::exists(at("bin/vexa.ini")));
}

}  // namespace

int main(int argc, char** argv)
{
    // Drawing the generator's icons needs no screen.
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Gui, testsupport::Screen::Memory});
}
