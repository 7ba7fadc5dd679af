// The conversion dialog in a real window on the display, over a five-minute, four-channel
// recording: its form and texts, the information read in the background, channel boxes, names,
// span and title that follow the form, Stop during an export and Start again, Close during an
// export, the question before an existing file is replaced, a folder that cannot be written, an
// incomplete channel, the end of the export with the folder to open, the GPS track, a range
// past midnight, and a continued AVI file whose last part the row names.
#include "MediaCheck.h"
#include "support/WaitFor.h"

#include "base/QUiLanguage.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QFileListWidget.h"
#include "catalogue/ui/QFileWidgetItem.h"
#include "export/AviChannelWriter.h"
#include "export/ui/QDlgConvert.h"
#include "support/FolderPickerAnswer.h"
#include "support/TestMain.h"
#include "support/TestRecordings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>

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
        plan.gps = true;
        written = testrec::writeRecording(plan, dir.path(), &paths);
    }
};

// Answers the next message box that comes up with the given button.
class MessageAnswer {
public:
    explicit MessageAnswer(QMessageBox::StandardButton button)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || asked_)
                return;
            asked_ = true;
            text_ = box->text();
            box->button(button)->click();
        });
        poll_.start(10);
    }
    bool asked() const { return asked_; }
    QString text() const { return text_; }

private:
    QTimer poll_;
    bool asked_ = false;
    QString text_;
};

// Takes the URLs the desktop would open.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    OpenedUrls() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

Recording& recording()
{
    static Recording r;
    return r;
}

// Copies of the recording's files under another start (the name gives it), with the files of
// the channels in cut cut to a third.
QStringList copyRecording(const QString& dir, const QString& start, const QVector<int>& cut = {})
{
    QStringList copies;
    for (int c = 0; c < recording().paths.size(); ++c) {
        const QString name = QFileInfo(recording().paths[c]).fileName().replace("083000", start);
        const QString copy = QDir(dir).filePath(name);
        if (!QFile::copy(recording().paths[c], copy))
            return {};
        if (cut.contains(c))
            QFile(copy).resize(QFileInfo(copy).size() / 3);
        copies << copy;
    }
    return copies;
}

class ConvertDialogTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(recording().written);
        ASSERT_TRUE(out.isValid());
        QUiLanguage::instance()->load(QString());  // built-in English texts
        opened = testrec::openRecording(recording().paths);
        openDialog(opened.day.get());
    }
    void openDialog(QDayVideo* day)
    {
        dialog = std::make_unique<QDlgConvert>(day);
        folder()->setText(QDir::toNativeSeparators(out.path()));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        ASSERT_TRUE(waitFor([this] { return !dialog->isReadingInformation(); }, kExportMs));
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
    bool ticked(int row) const { return files()->item(row, 0)->checkState() == Qt::Checked; }
    void tick(int row, bool on) { files()->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
    QString status() const { return child<QLabel>("lblStatus")->text(); }
    void exportAndWait()
    {
        click("btnStart");
        ASSERT_TRUE(waitFor([this] { return !dialog->isExporting(); }, kExportMs));
    }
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
    EXPECT_EQ(dialog->size(), QSize(625, 556));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Convert AVI"));
    EXPECT_EQ(child<QTimeEdit>("teStart")->time(), QTime(8, 30, 0));
    EXPECT_EQ(child<QTimeEdit>("teStop")->time(), QTime(8, 35, 0));
    EXPECT_FALSE(child<QCheckBox>("cbNextDay")->isVisible()) << "the day ends before midnight";
    EXPECT_EQ(child<QLabel>("lblValue")->text(), QStringLiteral("0:05:00"));
    EXPECT_TRUE(child<QPushButton>("btnStart")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnStop")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnOpenFolder")->isVisible());
    EXPECT_EQ(child<QComboBox>("cbFormat")->currentText(), QStringLiteral("AVI"));
    EXPECT_FALSE(child<QCheckBox>("cbGpx")->isChecked());
    ASSERT_EQ(files()->rowCount(), kChannels);
    for (int row = 0; row < kChannels; ++row) {
        EXPECT_EQ(files()->item(row, 0)->text(), QString::number(row + 1));
        EXPECT_TRUE(ticked(row)) << "every channel has the recording";
        EXPECT_EQ(fileOf(row), QStringLiteral("20261214_083000_CH%1.AVI").arg(row + 1));
        EXPECT_EQ(bar(row)->text(), QStringLiteral("0%"));
    }
}

// The names follow the range, the ticks and the format; the span the times; the title the
// format; and what the user ticked stays as it is when the times change.
TEST_F(ConvertDialogTest, NamesSpanTicksAndTitleFollowTheForm)
{
    child<QTimeEdit>("teStart")->setTime(QTime(8, 31, 10));
    EXPECT_EQ(child<QLabel>("lblValue")->text(), QStringLiteral("0:03:50"));
    EXPECT_EQ(fileOf(0), QStringLiteral("20261214_083110_CH1.AVI"));
    child<QTimeEdit>("teStop")->setTime(QTime(8, 32, 0));
    EXPECT_EQ(child<QLabel>("lblValue")->text(), QStringLiteral("0:00:50"));
    tick(1, false);
    EXPECT_EQ(fileOf(1), QString());
    EXPECT_EQ(fileOf(2), QStringLiteral("20261214_083110_CH3.AVI"));
    child<QComboBox>("cbFormat")->setCurrentIndex(1);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Convert MP4"));
    EXPECT_EQ(fileOf(0), QStringLiteral("20261214_083110_CH1.MP4"));
    child<QTimeEdit>("teStart")->setTime(QTime(8, 30, 0));
    EXPECT_FALSE(ticked(1)) << "the user's choice stays";
    EXPECT_EQ(fileOf(3), QStringLiteral("20261214_083000_CH4.MP4"));
    // After the recording's end no channel has a recording in the range.
    child<QTimeEdit>("teStart")->setTime(QTime(8, 40, 0));
    child<QTimeEdit>("teStop")->setTime(QTime(8, 41, 0));
    EXPECT_EQ(fileOf(0), QStringLiteral("no recording in range"));
    child<QComboBox>("cbFormat")->setCurrentIndex(0);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Convert AVI"));
}

// A day whose recording's length is not known yet: the dialog opens at once and reads it in the
// background, saying so, and the end of the range follows; whoever shows the day hears of it.
TEST_F(ConvertDialogTest, MissingInformationIsReadInTheBackground)
{
    dialog.reset();
    testrec::PlayableRecording unread = testrec::openRecording(recording().paths);
    unread.recording->durationSeconds = 0;
    dialog = std::make_unique<QDlgConvert>(unread.day.get());
    QSignalSpy told(dialog.get(), &QDlgConvert::eventUpdateFileInfo);
    EXPECT_TRUE(dialog->isReadingInformation());
    EXPECT_EQ(unread.recording->durationSeconds, 0) << "nothing read on the window's thread";
    EXPECT_EQ(child<QLabel>("lblStatus")->text(),
              QStringLiteral("Reading the recordings' information: 0 of 1"));
    dialog->show();
    ASSERT_TRUE(waitFor([this] { return !dialog->isReadingInformation(); }, kExportMs));
    EXPECT_EQ(unread.recording->durationSeconds, kSeconds);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.at(0).at(0).value<QDiskVideo*>(), unread.recording);
    EXPECT_EQ(child<QTimeEdit>("teStop")->time(), QTime(8, 35, 0));
    EXPECT_EQ(child<QLabel>("lblValue")->text(), QStringLiteral("0:05:00"));
    EXPECT_EQ(status(), QString());
}

TEST_F(ConvertDialogTest, TextsComeFromTheLanguageFile)
{
    const struct {
        const char* file;
        const char* title;
        const char* mp4Title;
        const char* start;
        const char* format;
        const char* gpx;
        const char* openFolder;
    } languages[] = {
        {"rus.lng", "Экспорт в AVI", "Экспорт в MP4", "Начать", "Формат", "Трек GPX", "Открыть папку"},
        {"chs.lng", "转换为AVI", "转换为MP4", "开始", "格式", "GPX轨迹", "打开文件夹"}};
    for (const auto& l : languages) {
        ASSERT_TRUE(QUiLanguage::instance()->load(QStringLiteral(VEXA_SOURCE_DIR "/Language/") + l.file));
        QDlgConvert translated(opened.day.get());
        EXPECT_EQ(translated.windowTitle(), QString::fromUtf8(l.title));
        EXPECT_EQ(translated.findChild<QPushButton*>("btnStart")->text(), QString::fromUtf8(l.start));
        EXPECT_EQ(translated.findChild<QLabel*>("lblFormat")->text(), QString::fromUtf8(l.format));
        EXPECT_EQ(translated.findChild<QCheckBox*>("cbGpx")->text(), QString::fromUtf8(l.gpx));
        EXPECT_EQ(translated.findChild<QPushButton*>("btnOpenFolder")->text(),
                  QString::fromUtf8(l.openFolder));
        translated.findChild<QComboBox*>("cbFormat")->setCurrentIndex(1);
        EXPECT_EQ(translated.windowTitle(), QString::fromUtf8(l.mp4Title));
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

    EXPECT_EQ(status(), QStringLiteral("Stopped: the files written so far are kept."));
    EXPECT_TRUE(child<QPushButton>("btnOpenFolder")->isVisible());

    // The stopped export's files are there: replaced only once the user says so.
    MessageAnswer yes(QMessageBox::Yes);
    exportAndWait();
    EXPECT_TRUE(yes.asked());
    EXPECT_TRUE(yes.text().contains(QStringLiteral("20261214_083000_CH1.AVI"))) << yes.text().toStdString();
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

TEST_F(ConvertDialogTest, AnEmptyFolderRangeOrChoiceOfChannelsExportsNothingAndSaysWhy)
{
    const struct {
        const char* what;
        std::function<void(ConvertDialogTest&)> change;
        const char* status;
    } cases[] = {
        {"no folder", [](ConvertDialogTest& t) { t.folder()->clear(); }, "Choose the folder for the files."},
        {"ends before it starts",
         [](ConvertDialogTest& t) { t.child<QTimeEdit>("teStop")->setTime(QTime(8, 29, 59)); },
         "The range ends before it starts."},
        {"empty range", [](ConvertDialogTest& t) { t.child<QTimeEdit>("teStop")->setTime(QTime(8, 30, 0)); },
         "The range is empty: choose a later end."},
        {"no channel",
         [](ConvertDialogTest& t) {
             for (int row = 0; row < kChannels; ++row)
                 t.tick(row, false);
         },
         "Tick at least one channel."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.reset();
        openDialog(opened.day.get());
        c.change(*this);
        click("btnStart");
        EXPECT_FALSE(dialog->isExporting());
        EXPECT_EQ(status(), QString::fromUtf8(c.status));
    }
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// An existing file of a name the export gives is kept when the user says No: nothing starts.
TEST_F(ConvertDialogTest, AnExistingFileIsKeptUnlessTheUserSaysReplace)
{
    child<QTimeEdit>("teStop")->setTime(QTime(8, 30, 5));
    QFile existing(pathOf(2));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own");
    existing.close();
    MessageAnswer no(QMessageBox::No);
    click("btnStart");
    EXPECT_TRUE(no.asked());
    EXPECT_FALSE(dialog->isExporting());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{fileOf(2)});
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "the user's own");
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

// A channel ticked for a range where it has no picture (here after the recording's end;
// unreadable recordings go the same way): its row shows Failed with the reason, the outcome says
// so, and no empty file is left behind.
TEST_F(ConvertDialogTest, AChannelWithNoPictureShowsFailedAndLeavesNoFile)
{
    child<QTimeEdit>("teStart")->setTime(QTime(8, 40, 0));
    child<QTimeEdit>("teStop")->setTime(QTime(8, 41, 0));
    EXPECT_FALSE(ticked(0));
    tick(0, true);
    exportAndWait();
    EXPECT_EQ(bar(0)->text(), QStringLiteral("Failed"));
    EXPECT_EQ(
        files()->progressItemAt(0)->toolTip(),
        QStringLiteral("nothing to export: no picture of channel 1 between 08:40:00 and 08:41:00 could be "
                       "read"));
    EXPECT_EQ(status(), QStringLiteral("Done: 0 whole, 0 incomplete, 1 failed."));
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// Done: the line says so and Open folder opens the output folder; the GPS track lies beside
// the videos.
TEST_F(ConvertDialogTest, DoneSaysSoAndOpensTheFolder)
{
    child<QTimeEdit>("teStop")->setTime(QTime(8, 30, 10));
    child<QCheckBox>("cbGpx")->setChecked(true);
    exportAndWait();
    for (int row = 0; row < kChannels; ++row)
        EXPECT_EQ(bar(row)->text(), QStringLiteral("100%"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Done: every channel is exported. GPX: 20261214_0830")))
        << status().toStdString();
    const QStringList tracks = QDir(out.path()).entryList({"*_GPS.GPX"}, QDir::Files);
    ASSERT_EQ(tracks.size(), 1);
    QFile track(QDir(out.path()).filePath(tracks[0]));
    ASSERT_TRUE(track.open(QIODevice::ReadOnly));
    EXPECT_GE(track.readAll().count("<trkpt "), 8);
    OpenedUrls opened;
    ASSERT_TRUE(child<QPushButton>("btnOpenFolder")->isVisible());
    click("btnOpenFolder");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(QDir(opened.urls[0].toLocalFile()), QDir(out.path()));
}

// A channel whose file was cut short: its row reads Incomplete, and the tip names the moment its
// pictures end and why; the other channels are whole.
TEST_F(ConvertDialogTest, AChannelThatEndsEarlyReadsIncomplete)
{
    dialog.reset();
    QTemporaryDir copies;
    testrec::PlayableRecording cut = testrec::openRecording(copyRecording(copies.path(), "083000", {1}));
    cut.recording->durationSeconds = kSeconds;
    openDialog(cut.day.get());
    child<QTimeEdit>("teStop")->setTime(QTime(8, 33, 0));
    exportAndWait();
    EXPECT_EQ(bar(0)->text(), QStringLiteral("100%"));
    EXPECT_EQ(bar(1)->text(), QStringLiteral("Incomplete"));
    const QString tip = files()->progressItemAt(1)->toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("The pictures end at 08:3"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("before the recording's end at 08:35:00"))) << tip.toStdString();
    EXPECT_EQ(status(), QStringLiteral("Done: 3 whole, 1 incomplete, 0 failed."));
    EXPECT_EQ(exporttest::decodeErrors(pathOf(1)), QString());
}

// The day's last recording runs past midnight: the end may lie on the next day, and the export
// goes on into it.
TEST_F(ConvertDialogTest, AnEndOnTheNextDay)
{
    dialog.reset();
    QTemporaryDir copies;
    testrec::PlayableRecording late = testrec::openRecording(copyRecording(copies.path(), "235950"));
    late.recording->durationSeconds = kSeconds;
    late.recording->end = late.recording->start.addSecs(kSeconds);
    openDialog(late.day.get());
    EXPECT_TRUE(child<QCheckBox>("cbNextDay")->isVisible());
    EXPECT_TRUE(child<QCheckBox>("cbNextDay")->isChecked());
    EXPECT_EQ(child<QTimeEdit>("teStart")->time(), QTime(23, 59, 50));
    EXPECT_EQ(child<QTimeEdit>("teStop")->time(), QTime(0, 4, 50));
    EXPECT_EQ(child<QLabel>("lblValue")->text(), QStringLiteral("0:05:00"));
    child<QTimeEdit>("teStop")->setTime(QTime(0, 0, 10));
    EXPECT_EQ(child<QLabel>("lblValue")->text(), QStringLiteral("0:00:20"));
    tick(1, false);
    tick(2, false);
    tick(3, false);
    exportAndWait();
    EXPECT_EQ(bar(0)->text(), QStringLiteral("100%"));
    const exporttest::Probe p = exporttest::probe(pathOf(0));
    EXPECT_EQ(fileOf(0), QStringLiteral("20261214_235950_CH1.AVI"));
    EXPECT_EQ(p.videoFrames, 20 * kFps + 1);
    EXPECT_EQ(exporttest::decodeErrors(pathOf(0)), QString());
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
    exportAndWait();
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

#include "ConvertDialogTest.moc"

int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Widgets});
}
