// The player as a user runs it, end to end: started on the sample card, it plays the first
// recording of the day shown, seeks with the slider, switches to the next recording and back
// with the keys, and closes when its window is closed, with exit code 0 and nothing on its error
// output from the sanitizers. In the sanitizer build (VEXA_SANITIZE) this runs the instrumented
// player, so any memory error, undefined behaviour or leak of a whole session fails it.
#include "PlayerProcess.h"
#include "support/SampleCardFolder.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Generous: the instrumented player is several times slower and the machine may be busy.
constexpr int kStartLimitMs = 180000;
constexpr int kStepLimitMs = 60000;
constexpr int kQuitLimitMs = 120000;
// How soon the pictures must move. The instrumented player, loading the map page in the same
// process at the same time, can take well over ten seconds to show the first pictures after a
// seek; there it only has to go on playing (how quickly is the normal build's concern).
#ifdef VEXA_SANITIZE
constexpr int kMovingMs = 30000;
#else
constexpr int kMovingMs = 3000;
#endif

bool writeSampleCard(const QString& dir)
{
    samplegen::SampleOptions options;
    options.width = 176;
    options.height = 144;
    return testsupport::writeSampleCard(options, dir);
}

bool hasSanitizerReport(const QString& errors)
{
    for (const char* mark :
         {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"}) {
        if (errors.contains(QLatin1String(mark)))
            return true;
    }
    return false;
}

TEST(UserSession, PlaySeekSwitchRecordingsAndClose)
{
    QTemporaryDir card;
    ASSERT_TRUE(card.isValid());
    ASSERT_TRUE(writeSampleCard(card.path()));

    PlayerProcess player({card.path()});
    ASSERT_TRUE(player.waitForWindow(kStartLimitMs)) << player.errorOutput().toStdString();

    // The latest day of the card is shown; its first recording plays.
    ASSERT_TRUE(player.playRow(0, kStepLimitMs)) << "playback did not start";

    // A click on the slider seeks: the handle jumps to the place clicked (far ahead of where
    // playback has got to) and the pictures go on.
    const QPoint seek = player.sliderPlace(0.6);
    const QRect handleArea(seek.x() - 6, seek.y() - 6, 12, 12);
    const uint64_t before = player.digest(handleArea);
    ASSERT_TRUE(player.click(seek));
    ASSERT_TRUE(player.waitForChangeFrom(handleArea, before, kStepLimitMs)) << "the slider did not move";
    EXPECT_TRUE(player.waitForChange(player.videoArea(), kMovingMs)) << "the pictures stopped after the seek";

    // Down plays the next recording of the list, Up the one before.
    for (const char* key : {"Down", "Up"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(player.key(QString::fromLatin1(key)));
        EXPECT_TRUE(player.waitForChange(player.videoArea(), kStepLimitMs));
        EXPECT_TRUE(player.waitForChange(player.videoArea(), kMovingMs)) << "the recording does not play";
        EXPECT_TRUE(player.isRunning()) << player.errorOutput().toStdString();
    }

    ASSERT_TRUE(player.requestClose());
    ASSERT_TRUE(player.waitForExit(kQuitLimitMs)) << "the player did not quit";
    const QString errors = player.errorOutput();
    EXPECT_EQ(player.process().exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(player.process().exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(hasSanitizerReport(errors)) << errors.toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    testsupport::TestProcess process;
    process.quietCodecs = true;
    return testsupport::runTests(argc, argv, process);
}
