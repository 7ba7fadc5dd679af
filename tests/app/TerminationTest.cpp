// The player ends when the system asks it to: SIGTERM while eight channels play, SIGINT and SIGHUP
// while it is idle, each closes it as its close button does, with exit code 0, quickly, and
// without writing a settings file; started with nohup, it stays when the terminal hangs up. It also ends, with exit code 0 and without crashing, when
// another X client destroys its main window (and with it every channel's window) while eight
// channels play: at once after the recording is started, while the decode threads are still
// making their renderers, and once the pictures move.
#include "PlayerProcess.h"
#include "support/SampleCardFolder.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int kStartLimitMs = 120000;
constexpr int kPlayLimitMs = 60000;
// The goal is 2 s; a build with sanitizers runs the shutdown several times slower, so it only
// has to end at all (its speed is the normal build's concern).
#ifdef VEXA_SANITIZE
constexpr qint64 kQuitGoalMs = 20000;
#else
constexpr qint64 kQuitGoalMs = 2000;
#endif
constexpr int kQuitLimitMs = 60000;

// One day with one recording of eight channels, long enough to play through the test.
QString writeEightChannelCard(QTemporaryDir& dir)
{
    samplegen::SampleOptions options;
    options.onlySet = true;
    options.only = recwriter::Version::V800;
    options.channels = 8;
    options.seconds = 60;
    options.width = 176;
    options.height = 144;
    options.fps = 10;
    return testsupport::writeSampleCard(options, dir.path()) ? dir.path() : QString();
}

QString settingsFile()
{
    return QCoreApplication::applicationDirPath() + "/vexa.ini";
}

void expectCleanExit(PlayerProcess& player, qint64 goalMs)
{
    qint64 elapsed = 0;
    const bool ended = player.waitForExit(kQuitLimitMs, &elapsed);
    ASSERT_TRUE(ended) << "the player did not end";
    EXPECT_EQ(player.process().exitStatus(), QProcess::NormalExit) << player.errorOutput().toStdString();
    EXPECT_EQ(player.process().exitCode(), 0) << player.errorOutput().toStdString();
    EXPECT_LE(elapsed, goalMs) << "the player took " << elapsed << " ms to end";
}

TEST(Termination, SigtermWhileEightChannelsPlayEndsWithinTheGoal)
{
    const bool settingsExisted = QFile::exists(settingsFile());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = writeEightChannelCard(dir);
    ASSERT_FALSE(card.isEmpty());

    PlayerProcess player({card});
    ASSERT_TRUE(player.waitForWindow(kStartLimitMs)) << player.errorOutput().toStdString();
    ASSERT_TRUE(player.playRow(0, kPlayLimitMs)) << "playback did not start";
    ASSERT_TRUE(player.sendSignal(SIGTERM));
    expectCleanExit(player, kQuitGoalMs);
    if (!settingsExisted) {
        EXPECT_FALSE(QFile::exists(settingsFile()));
    }
}

TEST(Termination, SigintAndSighupCloseTheIdlePlayer)
{
    for (int signalNumber : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        PlayerProcess player({});
        ASSERT_TRUE(player.waitForWindow(kStartLimitMs)) << player.errorOutput().toStdString();
        ASSERT_TRUE(player.sendSignal(signalNumber));
        expectCleanExit(player, kQuitGoalMs);
    }
}

// The signals the process ignores, from the kernel's own record of it.
quint64 ignoredSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

bool ignores(qint64 pid, int signalNumber)
{
    return (ignoredSignals(pid) >> (signalNumber - 1)) & 1;
}

// Started with nohup, the player keeps ignoring the hang-up of the terminal it was started from;
// a termination request still closes it.
TEST(Termination, NohupKeepsTheHangUpIgnored)
{
    PlayerProcess player({PlayerProcess::builtPlayer()}, QStringLiteral("nohup"));
    ASSERT_TRUE(player.waitForWindow(kStartLimitMs)) << player.errorOutput().toStdString();
    // The window is shown after the player has set up its signal handling.
    EXPECT_TRUE(ignores(player.pid(), SIGHUP));
    EXPECT_FALSE(ignores(player.pid(), SIGTERM));
    ASSERT_TRUE(player.sendSignal(SIGHUP));
    EXPECT_FALSE(player.waitForExit(2000)) << "a hang-up closed the player started with nohup";
    ASSERT_TRUE(player.sendSignal(SIGTERM));
    expectCleanExit(player, kQuitGoalMs);
}

struct DestroyCase {
    const char* name;
    bool waitForPictures;  // destroyed once the pictures move, else at once after the double click
};

void PrintTo(const DestroyCase& destroyCase, std::ostream* out)
{
    *out << destroyCase.name;
}

class WindowDestroyedTest : public ::testing::TestWithParam<DestroyCase> { };

TEST_P(WindowDestroyedTest, PlayerEndsWithoutCrashing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = writeEightChannelCard(dir);
    ASSERT_FALSE(card.isEmpty());

    PlayerProcess player({card});
    ASSERT_TRUE(player.waitForWindow(kStartLimitMs)) << player.errorOutput().toStdString();
    if (GetParam().waitForPictures) {
        ASSERT_TRUE(player.playRow(0, kPlayLimitMs)) << "playback did not start";
    } else {
        // The list fills from the event loop once the window is up: the row is there a moment later.
        QThread::msleep(3000);
        ASSERT_TRUE(player.click(PlayerProcess::rowCentre(0), 2));
    }
    ASSERT_TRUE(player.destroyWindow());
    expectCleanExit(player, kQuitLimitMs);
}

const DestroyCase kDestroyCases[] = {{"WhileTheChannelsStart", false}, {"WhilePlaying", true}};

INSTANTIATE_TEST_SUITE_P(Destroyed, WindowDestroyedTest, ::testing::ValuesIn(kDestroyCases),
                         [](const ::testing::TestParamInfo<DestroyCase>& info) { return info.param.name; });

}  // namespace

int main(int argc, char** argv)
{
    testsupport::TestProcess process;
    process.quietCodecs = true;
    return testsupport::runTests(argc, argv, process);
}
