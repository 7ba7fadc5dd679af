// Starts the real player executable on the X display, finds its main window by the title it
// must carry, checks its icon and maximised state, closes it as a window manager would and
// checks that the process quits with exit code 0 without writing a settings file.
#include "XWindowProbe.h"
#include "app/AppVersion.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Generous: the machine may be busy building. Nothing here measures speed.
constexpr int kStartLimitMs = 120000;
constexpr int kQuitLimitMs = 60000;

unsigned long waitForWindow(XWindowProbe& probe, const QProcess& player, const std::string& title)
{
    const QDeadlineTimer deadline(kStartLimitMs);
    while (!deadline.hasExpired() && player.state() == QProcess::Running) {
        if (const unsigned long window = probe.findViewableWindow(title))
            return window;
        QThread::msleep(100);
    }
    return 0;
}

TEST(Startup, ShowsTheTitledMainWindowAndQuitsCleanlyWhenClosed)
{
    XWindowProbe probe;
    ASSERT_TRUE(probe.isOpen()) << "no X display";
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString settingsFile = binDir + "/vexa.ini";
    const bool settingsExisted = QFile::exists(settingsFile);

    QProcess player;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the player picks xcb itself
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    player.setProcessEnvironment(environment);
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(binDir + "/VexaPlayerV6", QStringList());
    ASSERT_TRUE(player.waitForStarted(kQuitLimitMs));

    const std::string title =
        "VexaPlayerV6 (VER: " + versionTextFrom(QStringLiteral(VEXA_TEST_PROJECT_VERSION)).toStdString() +
        ")";
    const unsigned long window = waitForWindow(probe, player, title);
    if (!window) {
        player.kill();
        player.waitForFinished(kQuitLimitMs);
        FAIL() << "no window titled \"" << title << "\"";
    }
    EXPECT_TRUE(probe.hasIcon(window));
    EXPECT_TRUE(probe.asksToBeMaximised(window));

    ASSERT_TRUE(probe.requestClose(window));
    const bool quit = player.waitForFinished(kQuitLimitMs);
    if (!quit)
        player.kill();
    ASSERT_TRUE(quit) << "the player did not quit when its window was closed";
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    if (!settingsExisted) {
        EXPECT_FALSE(QFile::exists(settingsFile)) << "start-up must not create the settings file";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Core});
}
