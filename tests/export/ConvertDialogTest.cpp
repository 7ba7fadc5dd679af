// The conversion dialog in a real window on the display, over a five-minute, four-channel
// recording: its form and texts, Stop during an export and Start again, Close during an export,
// a folder that cannot be written, and a continued AVI file whose last part the row names.
#include "MediaCheck.h"
#include "support/WaitFor.h"

#include "base/QUiLanguage.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/ui/QFileListWidget.h"
#include "catalogue/ui/QFileWidgetItem.h"
#include "export/AviChannelWriter.h"
#include "export/ui/QDlgConvert.h"
#include "support/FolderPickerAnswer.h"
#include "support/TestRecordings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::waitFor;

namespace {

// An export of the test day, however busy the machine, ends well within this.
constexpr int kExportMs = 120000;

constexpr int kSeconds = 300;
constexpr int kFps = 25;
constexpr int kChannels = 4;
constexpr int kWidth = 176;
constexpr int kHeight = 144;

struct Recording {
    QTemporaryDir dir;
    QStringList paths;
    bool written = false;

    Recording()
    {
        testrec::RecordingPlan plan;
        for (int c = 0; c < kChannels; ++c) {
            testrec::ChannelPlan channel(testrec::channelColour(c), kFps, kWidth, kHeight);
            channel.audio = true;
            plan.channels.push_back(channel);
        }
        plan.seconds = kSeconds;
        written = testrec::writeRecording(plan, dir.path(), &paths);
    }
};

Recording& recording()
{
    static Recording r;
    return r;
}

class ConvertDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(recording().written);
        ASSERT_TRUE(out.isValid());
        QUiLanguage::instance()->load(QString());  // built-in English texts
        opened = testrec::openRecording(recording().paths);
        dialog = std::make_unique<QDlgConvert>(opened.day.get());
        folder()->setText(QDir::toNativeSeparators(out.path()));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void TearDown() override
    {
        dialog.reset();
        AviChannelWriter::setSizeLimitForTesting(kAviSizeLimit);
    }

    template <typename T>
    T* child(const char* name) const
    {
        return dialog->findChild<T*>(QLatin1String(name));
    }
    QLineEdit* folder() const { return child<QLineEdit>("leFolder"); }
    QFileListWidget* files() const { return child<QFileListWidget>("tvFiles"); }
    QProgressBar* bar(int row) const { return files()->progressItemAt(row)->progressBar(); }
    QString fileOf(int row) const { return files()->item(row, 1)->text(); }
    QString pathOf(int row) const { return QDir(out.path()).filePath(fileOf(row)); }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    // Starts the export and waits until the first channel has moved.
    void startAndWaitForProgress()
    {
        click("btnStart");
        ASSERT_TRUE(dialog->isExporting());
        ASSERT_TRUE(waitFor([this] { return bar(0)->value() > 0; }, kExportMs));
    }

    QTemporaryDir out;
    testrec::PlayableRecording opened;
    std::unique_ptr<QDlgConvert> dialog;
};

TEST_F(ConvertDialogTest, OpensWithTheDaysRangeAndOneRowPerChannel)
{
    EXPECT_EQ(dialog->size(), QSize(625, 520));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Convert AVI"));
    EXPECT_EQ(child<QTimeEdit>("teStart")->time(), QTime(8, 30, 0));
    EXPECT_EQ(child<QTimeEdit>("teStop")->time(), QTime(8, 35, 0));
    EXPECT_EQ(child<QLabel>("lblValue")->text(), QStringLiteral("0:05:00"));
    EXPECT_TRUE(child<QPushButton>("btnStart")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnStop")->isEnabled());
    EXPECT_EQ(child<QComboBox>("cbFormat")->currentText(), QStringLiteral("AVI"));
    ASSERT_EQ(files()->rowCount(), kChannels);
    for (int row = 0; row < kChannels; ++row) {
        EXPECT_EQ(files()->item(row, 0)->text(), QString::number(row + 1));
        EXPECT_EQ(fileOf(row), QStringLiteral("20261214_000000_CH%1.AVI").arg(row + 1));
        EXPECT_EQ(bar(row)->text(), QStringLiteral("0%"));
    }
    child<QComboBox>("cbFormat")->setCurrentIndex(1);
    EXPECT_EQ(fileOf(0), QStringLiteral("20261214_000000_CH1.MP4"));
}

TEST_F(ConvertDialogTest, TextsComeFromTheLanguageFile)
{
    const struct {
        const char* file;
        const char* title;
        const char* start;
        const char* format;
    } languages[] = {{"rus.lng", "Экспорт в AVI", "Начать", "Формат"},
                     {"chs.lng", "转换为AVI", "开始", "格式"}};
    for (const auto& l : languages) {
        ASSERT_TRUE(QUiLanguage::instance()->load(QStringLiteral(VEXA_SOURCE_DIR "/Language/") + l.file));
        QDlgConvert translated(opened.day.get());
        EXPECT_EQ(translated.windowTitle(), QString::fromUtf8(l.title));
        EXPECT_EQ(translated.findChild<QPushButton*>("btnStart")->text(), QString::fromUtf8(l.start));
        EXPECT_EQ(translated.findChild<QLabel*>("lblFormat")->text(), QString::fromUtf8(l.format));
    }
}

TEST_F(ConvertDialogTest, StopEndsTheExportWithItsFileClosedAndStartExportsAgain)
{
    startAndWaitForProgress();
    QElapsedTimer held;
    held.start();
    click("btnStop");
    // Stopping waits for one frame's work and the closing of one file, not for the export.
    EXPECT_LT(held.elapsed(), 3000);
    EXPECT_FALSE(dialog->isExporting());
    EXPECT_TRUE(child<QPushButton>("btnStart")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnStop")->isEnabled());
    EXPECT_LT(bar(kChannels - 1)->value(), 100);
    const exporttest::Probe stopped = exporttest::probe(pathOf(0));
    ASSERT_TRUE(stopped.ok) << stopped.error.toStdString();
    EXPECT_GT(stopped.videoFrames, 0);
    EXPECT_LT(stopped.videoFrames, kSeconds * kFps);
    EXPECT_EQ(exporttest::decodeErrors(pathOf(0)), QString());

    click("btnStart");
    ASSERT_TRUE(waitFor([this] { return !dialog->isExporting(); }, kExportMs));
    for (int row = 0; row < kChannels; ++row) {
        EXPECT_EQ(bar(row)->text(), QStringLiteral("100%"));
        EXPECT_EQ(fileOf(row), QStringLiteral("20261214_083000_CH%1.AVI").arg(row + 1));
        const exporttest::Probe full = exporttest::probe(pathOf(row));
        EXPECT_EQ(full.videoFrames, kSeconds * kFps) << row;
        EXPECT_EQ(full.audioCodec, QStringLiteral("pcm_s16le"));
    }
    EXPECT_EQ(exporttest::decodeErrors(pathOf(kChannels - 1)), QString());
    EXPECT_TRUE(child<QPushButton>("btnStart")->isEnabled());
}

TEST_F(ConvertDialogTest, CloseDuringAnExportStopsItAndClosesTheDialog)
{
    startAndWaitForProgress();
    click("btnClose");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isExporting());
    const exporttest::Probe closed = exporttest::probe(pathOf(0));
    ASSERT_TRUE(closed.ok) << closed.error.toStdString();
    EXPECT_LT(closed.videoFrames, kSeconds * kFps);
    EXPECT_EQ(exporttest::decodeErrors(pathOf(0)), QString());
}

TEST_F(ConvertDialogTest, AnEmptyFolderOrARangeEndingBeforeItStartsExportsNothing)
{
    folder()->clear();
    click("btnStart");
    EXPECT_FALSE(dialog->isExporting());
    folder()->setText(QDir::toNativeSeparators(out.path()));
    child<QTimeEdit>("teStop")->setTime(QTime(8, 29, 59));
    click("btnStart");
    EXPECT_FALSE(dialog->isExporting());
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ConvertDialogTest, AFolderThatCannotBeWrittenShowsEveryRowFailed)
{
    const QString notAFolder = out.filePath(QStringLiteral("file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    folder()->setText(notAFolder);
    click("btnStart");
    ASSERT_TRUE(waitFor([this] { return !dialog->isExporting(); }, kExportMs));
    for (int row = 0; row < kChannels; ++row)
        EXPECT_EQ(bar(row)->text(), QStringLiteral("Failed")) << row;
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("file")});
}

// A range where no channel has a picture (here after the recording's end; unreadable recordings
// go the same way): every row shows Failed with the reason, and no empty file is left behind.
TEST_F(ConvertDialogTest, ARangeWithNoPictureShowsEveryRowFailedAndLeavesNoFile)
{
    child<QTimeEdit>("teStart")->setTime(QTime(8, 40, 0));
    child<QTimeEdit>("teStop")->setTime(QTime(8, 41, 0));
    click("btnStart");
    ASSERT_TRUE(waitFor([this] { return !dialog->isExporting(); }, kExportMs));
    for (int row = 0; row < kChannels; ++row) {
        EXPECT_EQ(bar(row)->text(), QStringLiteral("Failed")) << row;
        EXPECT_EQ(files()->progressItemAt(row)->toolTip(),
                  QStringLiteral(
                      "nothing to export: no picture of channel %1 between 08:40:00 and 08:41:00 could be "
                      "read")
                      .arg(row + 1));
    }
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// Browse opens the picker at the output folder, or at what is left of it when it is gone.
TEST_F(ConvertDialogTest, BrowseStartsAtTheOutputFolder)
{
    const struct {
        QString folder;
        QString start;
    } cases[] = {
        {QDir::toNativeSeparators(out.path()), QDir::cleanPath(out.path())},
        {out.filePath(QStringLiteral("gone/deeper")), QDir::cleanPath(out.path())},
    };
    for (const auto& c : cases) {
        folder()->setText(c.folder);
        FolderPickerAnswer picker([](QFileDialog& shown) { shown.reject(); });
        click("btnBrowse");
        ASSERT_TRUE(picker.answered());
        EXPECT_EQ(picker.startedAt(), c.start) << c.folder.toStdString();
        EXPECT_EQ(folder()->text(), c.folder) << "cancelled: the folder stays";
    }
}

TEST_F(ConvertDialogTest, AContinuedFileShowsItsLastPartInTheRow)
{
    AviChannelWriter::setSizeLimitForTesting(200000);
    child<QTimeEdit>("teStop")->setTime(QTime(8, 31, 0));
    click("btnStart");
    ASSERT_TRUE(waitFor([this] { return !dialog->isExporting(); }, kExportMs));
    const QString last = fileOf(0);
    EXPECT_TRUE(last.startsWith(QStringLiteral("20261214_083000_CH1_"))) << last.toStdString();
    const int parts = last.section('_', 3).section('.', 0, 0).toInt();
    EXPECT_GE(parts, 2);
    int frames = 0;
    for (int part = 1; part <= parts; ++part) {
        const QString path =
            AviChannelWriter::partPathOf(QDir(out.path()).filePath("20261214_083000_CH1.AVI"), part);
        const exporttest::Probe p = exporttest::probe(path);
        ASSERT_TRUE(p.ok) << path.toStdString();
        frames += p.videoFrames;
        EXPECT_EQ(exporttest::decodeErrors(path), QString()) << path.toStdString();
    }
    EXPECT_EQ(frames, 60 * kFps + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
