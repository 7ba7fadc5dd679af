// A card that changes under the player: the recording that plays is cut, written over with random
// bytes or deleted, or its card is pulled out (a tmpfs unmounted while it plays). Each ends that
// playback within seconds with its message in the window's status line; the player neither moves
// on to the next recording nor keeps the processor busy afterwards, and lets the recording's files
// go. A recording whose card or file is gone says so again when it is played once more, instead of
// showing a black panel.
#include "MainWindowFixture.h"
#include "support/CardFaults.h"

#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QTableWidgetItem>

#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace mwtest {
namespace {

constexpr int kRecordingSeconds = 30;
// A lost file is noticed within half a second; the rest is the stop on a loaded machine.
constexpr int kEndLimitMs = 5000;
// After the end the player idles: a thread that spins takes a whole second of processor time per
// second.
constexpr double kIdleCpuShare = 0.5;

enum class Change { Truncated, Overwritten, Deleted, CardPulled };

struct ChangeCase {
    const char* name;
    Change change;
    bool gone;  // the file is gone (else it changed)
};

void PrintTo(const ChangeCase& changeCase, std::ostream* out)
{
    *out << changeCase.name;
}

const ChangeCase kCases[] = {
    {"Truncated", Change::Truncated, false},
    {"Overwritten", Change::Overwritten, false},
    {"Deleted", Change::Deleted, true},
    {"CardPulled", Change::CardPulled, true},
};

const char kGoneText[] = "Recording gone: the card was removed or the file deleted.";
const char kChangedText[] = "Playback stopped: the recording's file was changed or cut.";

// Processor time the process has used, in seconds.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Two four-channel recordings of one day in one file each.
bool writeCard(const QString& folder, QString* error)
{
    for (int i = 0; i < 2; ++i) {
        samplegen::RecordingPlan plan;
        plan.version = recwriter::Version::V502;
        plan.start = QDateTime(QDate(2026, 12, 20), QTime(9, i, 0));
        plan.seconds = kRecordingSeconds;
        plan.frameRates = {10, 10, 10, 10};
        plan.width = 176;
        plan.height = 144;
        if (!samplegen::writePlannedRecording(plan, folder, 2, error))
            return false;
    }
    return true;
}

bool overwriteWithRandomBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes(int(file.size()), Qt::Uninitialized);
    QRandomGenerator random(20261220);
    for (char& byte : bytes)
        byte = char(random.generate());
    return file.write(bytes) == bytes.size() && file.flush();
}

class ChangingCardTest : public MainWindowTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder_.isValid());
        card_ = folder_.filePath("card");
        ASSERT_TRUE(QDir().mkpath(card_));
        if (GetParam().change == Change::CardPulled) {
            if (::mount("vexa-card", QFile::encodeName(card_).constData(), "tmpfs", 0, "size=64m") != 0) {
                GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(errno)
                             << "): mounting needs root and the mount capability";
            }
            mounted_ = true;
        }
        QString error;
        ASSERT_TRUE(writeCard(card_, &error)) << error.toStdString();
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        if (mounted_)
            ::umount2(QFile::encodeName(card_).constData(), MNT_DETACH);
    }

    QVideoPanel* panel() const { return frame_->form().widVideoPanel; }
    QString status() const { return frame_->form().lblStatus->text(); }

    void change(const QString& path)
    {
        switch (GetParam().change) {
        case Change::Truncated:
            ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() / 2));
            break;
        case Change::Overwritten:
            ASSERT_TRUE(overwriteWithRandomBytes(path));
            break;
        case Change::Deleted:
            ASSERT_TRUE(QFile::remove(path));
            break;
        case Change::CardPulled:
            ASSERT_EQ(::umount2(QFile::encodeName(card_).constData(), MNT_DETACH), 0) << std::strerror(errno);
            mounted_ = false;
            break;
        }
    }

    QTemporaryDir folder_;
    QString card_;
    bool mounted_ = false;
};

// The files below a folder this process has open (from /proc/self/fd).
QStringList openFilesBelow(const QString& folder)
{
    QStringList open;
    const QString prefix = QDir(folder).absolutePath() + QLatin1Char('/');
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
        if (target.startsWith(prefix))
            open << target;
    }
    return open;
}

TEST_P(ChangingCardTest, PlaybackEndsWithItsMessageAndThePlayerIdles)
{
    importThroughDialog(card_);
    ASSERT_TRUE(waitFor([&] { return allFiles()->rowCount() == 2; })) << "the card was not listed";
    allFiles()->setCurrentCell(0, 2);
    frame_->onDblClick_AllFiles(0, 2);
    ASSERT_EQ(panel()->playState.load(), QVideoPanel::Playing);
    QDiskVideo* recording = panel()->playingRecording();
    ASSERT_NE(recording, nullptr);
    ASSERT_TRUE(waitFor([&] { return panel()->videoWidget(0)->picturesShown() > 2; }))
        << "the recording does not play";

    change(recording->firstFile());
    if (HasFatalFailure())
        return;
    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(waitFor([&] { return panel()->playState.load() == QVideoPanel::Stopped; }, kEndLimitMs))
        << "playback went on after its file " << (GetParam().gone ? "went away" : "changed");
    EXPECT_LE(ending.elapsed(), kEndLimitMs);
    EXPECT_EQ(status().toStdString(), GetParam().gone ? kGoneText : kChangedText);
    // The end does not move on to the next recording, and the files are let go: no file of the
    // card stays open (a card pulled out is then free).
    EXPECT_EQ(allFiles()->currentVideoRow(), 0);
    EXPECT_TRUE(recording->readers.isEmpty());
    panel()->session().waitUntilIdle();
    EXPECT_EQ(openFilesBelow(card_), QStringList());

    const double before = processorSeconds();
    QElapsedTimer idle;
    idle.start();
    waitFor([&] { return idle.elapsed() >= 1000; });
    const double share = (processorSeconds() - before) / (double(idle.elapsed()) / 1000.0);
    EXPECT_LT(share, kIdleCpuShare) << "the player keeps the processor busy after the end";
    EXPECT_EQ(panel()->playState.load(), QVideoPanel::Stopped);

    if (GetParam().gone) {
        // Played again, the recording is not shown black and silent: the status says why.
        frame_->form().lblStatus->clear();
        frame_->onDblClick_AllFiles(0, 2);
        EXPECT_EQ(panel()->playState.load(), QVideoPanel::Stopped);
        EXPECT_EQ(status().toStdString(), kGoneText);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangingCardTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// The card fails while a recording plays (a read that ends in EIO, as a worn card's does): the
// playback stops, the status line says so with the system's own words, the row shows the error,
// playback does not move on, and once the card reads again another recording plays.
class CardReadErrorTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder_.isValid());
        card_ = QFileInfo(folder_.filePath("card")).absoluteFilePath();
        ASSERT_TRUE(QDir().mkpath(card_));
        QString error;
        ASSERT_TRUE(writeCard(card_, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        cardfaults::reset();
        MainWindowTest::TearDown();
    }

    QVideoPanel* panel() const { return frame_->form().widVideoPanel; }

    QTemporaryDir folder_;
    QString card_;
};

TEST_F(CardReadErrorTest, AReadErrorStopsPlaybackWithTheSystemsWordsAndMarksTheRow)
{
    importThroughDialog(card_);
    ASSERT_TRUE(waitFor([&] { return allFiles()->rowCount() == 2; })) << "the card was not listed";
    allFiles()->setCurrentCell(0, 2);
    frame_->onDblClick_AllFiles(0, 2);
    ASSERT_TRUE(waitFor([&] { return panel()->videoWidget(0)->picturesShown() > 2; }))
        << "the recording does not play";

    cardfaults::setCard(QFileInfo(card_).canonicalFilePath());
    cardfaults::failReadsAfter(0, EIO);
    ASSERT_TRUE(waitFor([&] { return panel()->playState.load() == QVideoPanel::Stopped; }, kEndLimitMs))
        << "playback went on while the card could not be read";
    EXPECT_GT(cardfaults::readsFailed(), 0);
    const QString words = QString::fromLocal8Bit(std::strerror(EIO));
    EXPECT_EQ(frame_->form().lblStatus->text(), QStringLiteral("cannot read the card: ") + words);
    const QTableWidgetItem* info = allFiles()->item(0, 3);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(), QStringLiteral("Read error"));
    EXPECT_TRUE(info->toolTip().contains(words)) << info->toolTip().toStdString();
    EXPECT_EQ(allFiles()->currentVideoRow(), 0) << "a card that cannot be read is not run through";
    EXPECT_EQ(allFiles()->item(1, 3)->text(), allFiles()->videoAt(1)->kindText())
        << "only the row that failed";

    cardfaults::reset();
    allFiles()->setCurrentCell(1, 2);
    frame_->onDblClick_AllFiles(1, 2);
    EXPECT_TRUE(waitFor([&] { return panel()->videoWidget(0)->picturesShown() > 2; }))
        << "the card reads again, and the player plays";
}

}  // namespace
}  // namespace mwtest
