// The pictures in the main window keep their proportions, read from the screen: on the smallest
// screen the player is made for (1366 x 768, with a window manager), recordings of 1, 4 and 8
// channels play in the window as it opens, with the day time line shown, in the enlarged view and
// in the full-screen view, and each cell's drawn picture (its bounding box of non-black pixels
// between the black bars) has the width and height of the recording's picture scaled into the
// cell, within one pixel.
#include "MainWindowFixture.h"

#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "playback/PlaybackSession.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "support/ShownFrames.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <string>

namespace mwtest {
namespace {

const QSize kSmallScreen(1366, 768);
// How long the screen may take (in real time) to show pictures at a cell's new size.
constexpr int kDrawnWaitMs = 20000;

// One recording of the card: its channels and the size of its pictures.
struct Recording {
    int channels;
    int width;
    int height;
    int minute;  // 08:mm, its place in the day's list
};
// Pictures wider than the cells, narrower, and of the recorders' own CIF size.
const Recording kRecordings[] = {{1, 640, 360, 0}, {4, 352, 288, 10}, {8, 160, 160, 20}};

class ProportionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        card = new QTemporaryDir;
        for (const Recording& r : kRecordings) {
            samplegen::RecordingPlan plan;
            plan.start = QDateTime(QDate(2026, 12, 14), QTime(8, r.minute, 0));
            // Long enough not to end (and the next row play) while the test looks at it.
            plan.seconds = 120;
            plan.frameRates.assign(size_t(r.channels), 2);
            plan.width = r.width;
            plan.height = r.height;
            plan.audio = false;
            plan.folder = "20261214";
            QString error;
            ASSERT_TRUE(samplegen::writePlannedRecording(plan, card->path(), 2, &error))
                << error.toStdString();
        }
    }
    static void TearDownTestSuite()
    {
        delete card;
        card = nullptr;
    }

    void SetUp() override
    {
        if (QGuiApplication::primaryScreen()->size() != kSmallScreen)
            GTEST_SKIP() << "runs on a 1366 x 768 screen (ctest starts one)";
        ASSERT_TRUE(memory_.isValid());
        openMaximisedWindow(frame_, memory_.filePath("vexa.ini"));
        if (HasFatalFailure())
            return;
        SearchCondition condition;
        condition.path = card->path();
        condition.allTime = true;
        frame_->importFolder(condition);
        ASSERT_TRUE(frame_->shownDay());
        ASSERT_EQ(frame_->form().tblAllFiles->rowCount(), int(std::size(kRecordings)));
    }

    void TearDown() override
    {
        frame_.reset();
        appSettings().TimeLine = false;
    }

    QVideoPanel* panel() const { return frame_->form().widVideoPanel; }

    void play(int row)
    {
        QVideoListWidget* list = frame_->form().tblAllFiles;
        list->setCurrentCell(row, 2);
        frame_->onDblClick_AllFiles(row, 2);
        ASSERT_TRUE(waitFor([&] { return panel()->isPlaybackStarted(); }));
        ASSERT_EQ(panel()->session().started().opened, kRecordings[row].channels);
    }

    // Every shown cell of the recording playing draws its picture in the recording's proportions.
    void expectPicturesInProportion(const Recording& r, const std::string& where)
    {
        SCOPED_TRACE(where + ", " + std::to_string(r.channels) + " channels of " + std::to_string(r.width) +
                     "x" + std::to_string(r.height));
        for (int c = 0; c < r.channels; ++c) {
            const QWidget* surface = panel()->videoWidget(c)->videoSurface();
            ASSERT_TRUE(surface->isVisible()) << "cell " << c + 1 << " is hidden";
            QRect cell;
            QRect drawn;
            QSize fitted;
            const bool inProportion = waitFor(
                [&] {
                    cell = QRect(surface->mapToGlobal(QPoint(0, 0)), surface->size());
                    fitted = QSize(r.width, r.height).scaled(cell.size(), Qt::KeepAspectRatio);
                    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                    drawn = testrec::shownPictureArea(screen, cell);
                    return !drawn.isEmpty() && std::abs(drawn.width() - fitted.width()) <= 1 &&
                        std::abs(drawn.height() - fitted.height()) <= 1;
                },
                kDrawnWaitMs);
            EXPECT_TRUE(inProportion) << "cell " << c + 1 << " of " << cell.width() << "x" << cell.height()
                                      << " draws " << drawn.width() << "x" << drawn.height() << ", not "
                                      << fitted.width() << "x" << fitted.height();
        }
    }

    static QTemporaryDir* card;
    QTemporaryDir memory_;
    std::unique_ptr<QMainFrame> frame_;
};

QTemporaryDir* ProportionsTest::card = nullptr;

TEST_F(ProportionsTest, EveryCellDrawsItsPictureInTheRecordingsProportions)
{
    for (int row = 0; row < int(std::size(kRecordings)); ++row) {
        const Recording& r = kRecordings[row];
        play(row);
        if (HasFatalFailure())
            return;
        expectPicturesInProportion(r, "in the window");
        QTest::mouseClick(frame_->form().btnFullScr, Qt::LeftButton);
        ASSERT_TRUE(frame_->isVideoEnlarged());
        expectPicturesInProportion(r, "in the enlarged view");
        QTest::mouseClick(frame_->form().btnFullScr, Qt::LeftButton);
        ASSERT_FALSE(frame_->isVideoEnlarged());
        frame_->setFullScreenView(true);
        expectPicturesInProportion(r, "in the full-screen view");
        frame_->setFullScreenView(false);
        ASSERT_TRUE(waitFor([&] { return frame_->isMaximized() && !frame_->isFullScreen(); }, 5000));
        frame_->onClick_StopFile();
    }
}

// The day time line takes its share of the window's height: the cells get lower, the pictures
// keep their proportions.
TEST_F(ProportionsTest, WithTheDayTimeLineShownCellsKeepTheProportions)
{
    appSettings().TimeLine = true;
    frame_->applyStartupSettings();
    ASSERT_TRUE(frame_->form().widTimeLineBK->isVisible());
    for (int row = 0; row < int(std::size(kRecordings)); ++row) {
        play(row);
        if (HasFatalFailure())
            return;
        expectPicturesInProportion(kRecordings[row], "with the day time line");
        frame_->onClick_StopFile();
    }
}

}  // namespace
}  // namespace mwtest
