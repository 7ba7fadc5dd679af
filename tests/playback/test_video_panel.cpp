// The video panel playing real recordings (H.264 from libavcodec, file sets from the recording
// writer) in real windows on the X display: per-channel pictures, speeds, seeking, the end of a
// recording, channel counts, failures, resizing, layout, pictures in their proportions, audio
// without a device and GPS.
#include "support/ShownFrames.h"
#include "support/TestApplication.h"
#include "support/TestClock.h"
#include "support/TestRecordings.h"
#include "support/WaitFor.h"

#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "playback/SpeedSteps.h"
#include "reader/QFileReader.h"
#include "tools/samplegen/TestPattern.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>

using testsupport::waitFor;

namespace {

int closestChannelColour(const QColor& seen, int channels)
{
    int best = -1;
    int bestDistance = 1 << 30;
    for (int c = 0; c < channels; ++c) {
        const QColor k = testrec::channelColour(c);
        const int d = (k.red() - seen.red()) * (k.red() - seen.red()) +
            (k.green() - seen.green()) * (k.green() - seen.green()) +
            (k.blue() - seen.blue()) * (k.blue() - seen.blue());
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

// The mean colour of the upper middle of an image (the moving block runs along the bottom).
QColor meanColour(const QImage& image)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = image.height() / 8; y < image.height() / 2; ++y)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

class VideoPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // These tests play video alone, as on a machine without a sound card, whatever this
        // machine has; the sound output has tests of its own.
        testsupport::application("test_video_panel", testsupport::Screen::X, testsupport::Sound::None);
        folder = new QTemporaryDir;
        // Four channels, 130 seconds: the recording most tests play.
        testrec::RecordingPlan plan;
        for (int c = 0; c < 4; ++c)
            plan.channels.push_back({testrec::channelColour(c)});
        plan.seconds = 130;
        plan.gps = true;
        ASSERT_TRUE(testrec::writeRecording(plan, dirFor("four"), &fourChannels));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static QString dirFor(const QString& name)
    {
        QDir(folder->path()).mkpath(name);
        return folder->path() + "/" + name;
    }

    void SetUp() override
    {
        appSettings().Audio = true;
        panel_ = std::make_unique<QVideoPanel>();
        panel_->resize(640, 480);
        panel_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
    }
    void TearDown() override
    {
        panel_->stopPlayback();
        panel_.reset();
        recording_ = testrec::PlayableRecording();
    }

    bool play(const QStringList& paths, const QString& layout = "1_4")
    {
        recording_ = testrec::openRecording(paths);
        if (!recording_.recording || recording_.recording->readers.isEmpty())
            return false;
        panel_->videoType = layout;
        panel_->showAllVideo();
        // The channels open on the panel's reading thread.
        return panel_->startPlayback(recording_.day.get(), recording_.recording) &&
            waitFor([&] { return panel_->isPlaybackStarted(); });
    }

    bool everyChannelShows(int channels, uint64_t pictures = 2)
    {
        return waitFor([&] {
            for (int c = 0; c < channels; ++c)
                if (panel_->videoWidget(c)->picturesShown() < pictures)
                    return false;
            return true;
        });
    }

    void expectSnapshotsShowOwnColours(int channels)
    {
        for (int c = 0; c < channels; ++c) {
            SCOPED_TRACE(c);
            QTemporaryDir shots;
            ASSERT_TRUE(shots.isValid());
            const QString path = shots.filePath("snapshot.bmp");
            ASSERT_TRUE(panel_->videoWidget(c)->saveSnapshot(path));
            const QImage image(path);
            ASSERT_FALSE(image.isNull());
            const QColor seen = meanColour(image);
            EXPECT_EQ(closestChannelColour(seen, channels), c) << qPrintable(seen.name());
            const QColor own = testrec::channelColour(c);
            EXPECT_NEAR(seen.red(), own.red(), 40);
            EXPECT_NEAR(seen.green(), own.green(), 40);
            EXPECT_NEAR(seen.blue(), own.blue(), 40);
            QFile::remove(path);
        }
    }

    int elapsed() const { return panel_->playbackMoment().seconds(); }
    int64_t startTime() const { return int64_t(panel_->videoWidget(0)->reader()->startTime()); }

    static QTemporaryDir* folder;
    static QStringList fourChannels;
    TestClock time_;  // lives longer than the panel; only the tests that set it use it
    std::unique_ptr<QVideoPanel> panel_;
    testrec::PlayableRecording recording_;
};

QTemporaryDir* VideoPanelTest::folder = nullptr;
QStringList VideoPanelTest::fourChannels;

TEST_F(VideoPanelTest, FourChannelsEachShowTheirOwnPicture)
{
    ASSERT_TRUE(play(fourChannels));
    EXPECT_EQ(panel_->playState, QVideoPanel::Playing);
    EXPECT_EQ(panel_->recordingChannels, 4);
    ASSERT_TRUE(everyChannelShows(4));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(panel_->videoWidget(c)->codecId(), 27);
        EXPECT_TRUE(panel_->videoWidget(c)->isSdlReady());
    }
    expectSnapshotsShowOwnColours(4);
}

// Every speed forward and backward from a pause at second 60, on the test clock: the clock moves
// by three seconds of the recording, and every channel shows exactly its latest picture (its
// latest key frame when only key frames are read) not after the clock.
TEST_F(VideoPanelTest, SpeedsMoveForwardAndBackwardThroughTheFile)
{
    appSettings().Audio = false;
    panel_->session().setTime(time_);
    ASSERT_TRUE(play(fourChannels));
    ASSERT_TRUE(time_.waitUntilSettled());
    const int64_t start = startTime();
    const int speeds[] = {2, 4, 8, 16, 32, -2, -4, -8, -16, -32};
    for (int speed : speeds) {
        SCOPED_TRACE(speed);
        panel_->pause();
        panel_->seekToSecond(60);
        panel_->setSpeed(speed);
        EXPECT_EQ(panel_->speed, speed);
        EXPECT_EQ(panel_->keyFramesOnly, speed >= 8 || speed <= -8);
        panel_->resume();
        ASSERT_TRUE(time_.waitUntilSettled());
        const int rate = speedsteps::rate(speed);
        const int wallMs = 3000 / std::abs(rate);
        ASSERT_TRUE(time_.advanceSettled(std::chrono::milliseconds(wallMs),
                                         std::chrono::milliseconds(std::min(wallMs, 40))));
        const int64_t clock = panel_->playbackMoment().timestamp;
        EXPECT_EQ(clock - start, 60000 + int64_t(wallMs) * rate);
        const int64_t step = panel_->keyFramesOnly ? 1000 : 40;
        const int64_t expected = start + (clock - start) / step * step;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(panel_->session().drawing().shownTimestamp(c), expected) << "channel " << c + 1;
    }
}

TEST_F(VideoPanelTest, RecordingWithoutKeyFrameIndexClampsTheSpeed)
{
    testrec::RecordingPlan plan;
    plan.channels = {{testrec::channelColour(0)}, {testrec::channelColour(1)}};
    plan.seconds = 30;
    plan.keyFrameIndex = false;
    QStringList paths;
    ASSERT_TRUE(testrec::writeRecording(plan, dirFor("noindex"), &paths));
    ASSERT_TRUE(play(paths));
    ASSERT_EQ(panel_->videoWidget(0)->reader()->indexEntryCount(), 0);
    const int requested[] = {16, -2, 8, 2, 32, -32, 0, 4};
    const int expected[] = {4, 0, 4, 2, 4, 0, 0, 4};
    for (size_t i = 0; i < std::size(requested); ++i) {
        panel_->setSpeed(requested[i]);
        EXPECT_EQ(panel_->speed, expected[i]) << requested[i];
        EXPECT_FALSE(panel_->keyFramesOnly);
    }
    // Out of range: ignored.
    panel_->setSpeed(100);
    EXPECT_EQ(panel_->speed, 4);
    EXPECT_TRUE(waitFor([&] { return elapsed() >= 4; }));
}

TEST_F(VideoPanelTest, SeekingShowsSecond120OnEveryChannelAtOnce)
{
    ASSERT_TRUE(play(fourChannels));
    ASSERT_TRUE(everyChannelShows(4));
    // Paused, the clock stands at the second sought and every channel shows its picture there.
    panel_->pause();
    panel_->seekToSecond(120);
    const int64_t second120 = startTime() + 120000;
    EXPECT_EQ(panel_->playbackMoment().timestamp, second120);
    EXPECT_EQ(elapsed(), 120);
    ASSERT_TRUE(waitFor([&] {
        for (int c = 0; c < 4; ++c) {
            if (panel_->videoWidget(c)->lastTimestamp() != second120)
                return false;
        }
        return true;
    }));
    expectSnapshotsShowOwnColours(4);
}

TEST_F(VideoPanelTest, EndOfTheShortestChannelEmitsPlayOverOnce)
{
    testrec::RecordingPlan plan;
    plan.channels = {{testrec::channelColour(0)}, {testrec::channelColour(1)}};
    plan.seconds = 4;
    QStringList paths;
    ASSERT_TRUE(testrec::writeRecording(plan, dirFor("short"), &paths));
    ASSERT_TRUE(play(paths));
    std::atomic<int> over{0};
    QObject::connect(panel_.get(), &QVideoPanel::eventVideoPlayOver, [&over] { ++over; });
    panel_->setSpeed(4);
    ASSERT_TRUE(waitFor([&] { return over >= 1; }));
    // The panel stays playing until the main window stops it.
    EXPECT_EQ(panel_->playState, QVideoPanel::Playing);
    panel_->stopPlayback();
    QCoreApplication::processEvents();
    EXPECT_EQ(over.load(), 1);
    EXPECT_EQ(panel_->playState, QVideoPanel::Stopped);
}

TEST_F(VideoPanelTest, StopByTheUserEmitsNoPlayOver)
{
    ASSERT_TRUE(play(fourChannels));
    std::atomic<int> over{0};
    QObject::connect(panel_.get(), &QVideoPanel::eventVideoPlayOver, [&over] { ++over; });
    ASSERT_TRUE(everyChannelShows(4));
    panel_->stopPlayback();
    QCoreApplication::processEvents();
    EXPECT_EQ(over.load(), 0);
    EXPECT_FALSE(panel_->isRecordingOpen());
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(panel_->videoWidget(c)->reader(), nullptr);
        EXPECT_FALSE(panel_->videoWidget(c)->isOpen);
    }
    // The playback read through readers of its own: the recording's stay as they were.
    EXPECT_EQ(recording_.recording->readers.size(), 4);
    EXPECT_TRUE(play(fourChannels));
}

TEST_F(VideoPanelTest, TwelveChannelsPlayTheFirstEight)
{
    testrec::RecordingPlan plan;
    for (int c = 0; c < 12; ++c)
        plan.channels.push_back({testrec::channelColour(c), 12, 64, 48});
    plan.seconds = 5;
    QStringList paths;
    ASSERT_TRUE(testrec::writeRecording(plan, dirFor("twelve"), &paths));
    ASSERT_TRUE(play(paths, "1_9"));
    EXPECT_EQ(panel_->recordingChannels, 12);
    for (int c = 0; c < 8; ++c) {
        ASSERT_NE(panel_->videoWidget(c)->reader(), nullptr) << c;
        EXPECT_EQ(panel_->videoWidget(c)->reader()->path(), paths.at(c)) << c;
        EXPECT_TRUE(panel_->videoWidget(c)->isOpen) << c;
    }
    EXPECT_TRUE(everyChannelShows(8));
}

TEST_F(VideoPanelTest, ChannelThatFailsToOpenStaysDarkWhileTheOthersPlay)
{
    QStringList paths;
    testrec::RecordingPlan plan;
    for (int c = 0; c < 3; ++c)
        plan.channels.push_back({testrec::channelColour(c)});
    plan.seconds = 20;
    ASSERT_TRUE(testrec::writeRecording(plan, dirFor("broken"), &paths));
    // The fourth file of the set is no recording: no reader opens it.
    const QString garbage = dirFor("broken") + "/H264_20261214_083000_N0_ch4.264";
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    paths << garbage;
    ASSERT_TRUE(play(paths));
    EXPECT_EQ(panel_->recordingChannels, 4);
    ASSERT_TRUE(everyChannelShows(3, 5));
    QVideoWidget* dark = panel_->videoWidget(3);
    EXPECT_EQ(dark->reader(), nullptr);
    EXPECT_FALSE(dark->isOpen);
    EXPECT_EQ(dark->picturesShown(), 0u);
    QTemporaryDir shots;
    ASSERT_TRUE(shots.isValid());
    EXPECT_FALSE(dark->saveSnapshot(shots.filePath("dark.bmp")));
    EXPECT_FALSE(QFile::exists(shots.filePath("dark.bmp")));
    // Clicking the dark channel does not select it.
    QTest::mouseClick(panel_->videoWidget(1), Qt::LeftButton);
    EXPECT_EQ(panel_->currentWidget.load(), panel_->videoWidget(1));
    QTest::mouseClick(dark, Qt::LeftButton);
    EXPECT_EQ(panel_->currentWidget.load(), panel_->videoWidget(1));
    expectSnapshotsShowOwnColours(3);
}

TEST_F(VideoPanelTest, ResizingDuringPlaybackKeepsThePictureGoing)
{
    ASSERT_TRUE(play(fourChannels));
    ASSERT_TRUE(everyChannelShows(4));
    const QSize sizes[] = {{900, 700}, {400, 300}, {1000, 560}, {640, 480}, {820, 620}};
    for (const QSize& size : sizes) {
        panel_->resize(size);
        QCoreApplication::processEvents();
        QTest::qWait(30);
    }
    std::vector<uint64_t> before;
    for (int c = 0; c < 4; ++c)
        before.push_back(panel_->videoWidget(c)->picturesShown());
    EXPECT_TRUE(waitFor([&] {
        for (int c = 0; c < 4; ++c)
            if (panel_->videoWidget(c)->picturesShown() < before[size_t(c)] + 5)
                return false;
        return true;
    }));
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(panel_->videoWidget(c)->isSdlReady()) << c;
    expectSnapshotsShowOwnColours(4);
}

TEST_F(VideoPanelTest, LayoutDoubleClickMaximisesAndRestores)
{
    testrec::RecordingPlan plan;
    for (int c = 0; c < 3; ++c)
        plan.channels.push_back({testrec::channelColour(c)});
    plan.seconds = 10;
    QStringList paths;
    ASSERT_TRUE(testrec::writeRecording(plan, dirFor("three"), &paths));
    ASSERT_TRUE(play(paths, "1_4"));
    // The fourth cell is shown but dark.
    QVideoWidget* fourth = panel_->videoWidget(3);
    EXPECT_TRUE(fourth->isVisible());
    EXPECT_EQ(fourth->reader(), nullptr);
    EXPECT_FALSE(panel_->videoWidget(4)->isVisible());

    // A double-click is a press (which selects the channel) followed by the double-click.
    QTest::mouseClick(panel_->videoWidget(2), Qt::LeftButton);
    QTest::mouseDClick(panel_->videoWidget(2), Qt::LeftButton);
    EXPECT_TRUE(panel_->isVideoMaximised());
    EXPECT_EQ(panel_->currentWidget.load(), panel_->videoWidget(2));
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(panel_->videoWidget(c)->isVisible(), c == 2) << c;
    // The hidden channels keep decoding without drawing; the maximised one draws.
    const uint64_t shown = panel_->videoWidget(2)->picturesShown();
    EXPECT_TRUE(waitFor([&] { return panel_->videoWidget(2)->picturesShown() > shown + 3; }));

    // Restored, the channel chosen stays selected (the next snapshot is of it).
    QTest::mouseClick(panel_->videoWidget(2), Qt::LeftButton);
    QTest::mouseDClick(panel_->videoWidget(2), Qt::LeftButton);
    EXPECT_FALSE(panel_->isVideoMaximised());
    EXPECT_EQ(panel_->currentWidget.load(), panel_->videoWidget(2));
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(panel_->videoWidget(c)->isVisible(), c < 4) << c;
    EXPECT_TRUE(panel_->videoWidget(2)->isSelected);
    EXPECT_FALSE(panel_->videoWidget(0)->isSelected);
}

// The selected channel survives the layouts of the recordings played next while they show it and
// have it; otherwise the first channel is selected.
TEST_F(VideoPanelTest, SelectedChannelSurvivesLayoutChanges)
{
    testrec::RecordingPlan plan;
    for (int c = 0; c < 3; ++c)
        plan.channels.push_back({testrec::channelColour(c)});
    plan.seconds = 4;
    QStringList paths;
    ASSERT_TRUE(testrec::writeRecording(plan, dirFor("three"), &paths));
    struct Step {
        const char* layout;
        int chosen;    // the channel the user selects before the next playback
        int expected;  // the channel selected once it plays
    };
    const Step steps[] = {
        {"1_4", 2, 2},  // the same layout again
        {"1_9", 2, 2},  // a bigger one
        {"1_1", 2, 0},  // one cell: the chosen channel is not shown
        {"1_4", 3, 0},  // shown, but the recording has no fourth channel
    };
    for (const Step& step : steps) {
        panel_->selectChannel(step.chosen);
        panel_->stopPlayback();
        ASSERT_TRUE(play(paths, step.layout)) << step.layout;
        EXPECT_EQ(panel_->currentWidget.load(), panel_->videoWidget(step.expected)) << step.layout;
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(panel_->videoWidget(c)->isSelected, c == step.expected) << step.layout << " " << c;
    }
}

// Going from the 3x3 layout of an eight-channel recording to the 2x2 layout of a four-channel
// one: read from the screen, every cell of the new layout shows black or the last picture of its
// own channel until it draws the new recording's, never a picture of another cell of the old
// layout.
TEST_F(VideoPanelTest, NewLayoutShowsNoPictureOfTheOldOne)
{
    testrec::RecordingPlan eight;
    for (int c = 0; c < 8; ++c)
        eight.channels.push_back({testrec::channelColour(c)});
    const QColor grey(120, 120, 120);  // the four channels' colour, which none of the eight has
    testrec::RecordingPlan four;
    four.channels.assign(4, testrec::ChannelPlan(grey));
    QStringList eightPaths;
    QStringList fourPaths;
    ASSERT_TRUE(testrec::writeRecording(eight, dirFor("eight"), &eightPaths));
    ASSERT_TRUE(testrec::writeRecording(four, dirFor("greyfour"), &fourPaths));

    // What the cells show: the mean colour of each one's upper middle, from one grab of the screen.
    auto cellColours = [&](int cells) {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        std::vector<QColor> colours;
        for (int c = 0; c < cells; ++c) {
            const QWidget* surface = panel_->videoWidget(c)->videoSurface();
            colours.push_back(
                meanColour(screen.copy(QRect(surface->mapToGlobal(QPoint(0, 0)), surface->size()))));
        }
        return colours;
    };
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 30 && std::abs(a.green() - b.green()) < 30 &&
            std::abs(a.blue() - b.blue()) < 30;
    };

    ASSERT_TRUE(play(eightPaths, "1_9"));
    ASSERT_TRUE(everyChannelShows(8));
    QTest::qWait(200);
    for (const QColor& colour : cellColours(8))
        ASSERT_FALSE(near(colour, Qt::black)) << "the eight channels are not on screen";

    // The main window's order: stop, lay out for the new recording, start it.
    panel_->stopPlayback();
    panel_->videoType = "1_4";
    panel_->showAllVideo();
    auto ownOrBlack = [&](int c, const QColor& seen) {
        return near(seen, Qt::black) || near(seen, testrec::channelColour(c));
    };
    const std::vector<QColor> laidOut = cellColours(4);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(ownOrBlack(c, laidOut[size_t(c)]))
            << "cell " << c << " " << qPrintable(laidOut[size_t(c)].name());

    recording_ = testrec::openRecording(fourPaths);
    ASSERT_TRUE(panel_->startPlayback(recording_.day.get(), recording_.recording));
    bool allGrey = false;
    QElapsedTimer timer;
    timer.start();
    while (!allGrey && timer.elapsed() < 10000) {
        allGrey = true;
        const std::vector<QColor> colours = cellColours(4);
        for (int c = 0; c < 4; ++c) {
            const QColor& seen = colours[size_t(c)];
            EXPECT_TRUE(ownOrBlack(c, seen) || near(seen, grey))
                << "cell " << c << " " << qPrintable(seen.name());
            allGrey = allGrey && near(seen, grey);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(allGrey) << "the new channels did not draw";
}

// What a channel's cell shows, read from one grab of the panel: the cell's surface and the
// area of it the picture covers (the rest being black bars).
struct CellOnScreen {
    QRect surface;
    QRect picture;
    bool stamped = false;  // the picture's stamp strip reads back from the picture's area
};

CellOnScreen cellOnScreen(QVideoPanel& panel, int channel)
{
    const QImage grab = QGuiApplication::primaryScreen()
                            ->grabWindow(panel.winId())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    const QWidget* surface = panel.videoWidget(channel)->videoSurface();
    CellOnScreen cell;
    cell.surface = QRect(surface->mapTo(&panel, QPoint(0, 0)), surface->size());
    cell.picture = testrec::shownPictureArea(grab, cell.surface);
    if (cell.picture.width() >= 26 && cell.picture.height() >= 16) {
        const QImage grey = grab.copy(cell.picture).convertToFormat(QImage::Format_Grayscale8);
        samplegen::PatternStamp stamp;
        cell.stamped = samplegen::TestPattern::readStamp(grey.constBits(), grey.bytesPerLine(), grey.width(),
                                                         grey.height(), &stamp);
    }
    return cell;
}

// Whether the picture fills the cell in its own proportions: as wide or as high as the cell
// allows (give or take the pixels the scaler blends with the bars), centred, its stamp readable.
bool inProportion(const CellOnScreen& cell, int pictureWidth, int pictureHeight)
{
    const double fitted =
        std::min(double(cell.surface.width()) / pictureWidth, double(cell.surface.height()) / pictureHeight);
    const QPointF offCentre = QRectF(cell.picture).center() - QRectF(cell.surface).center();
    return cell.stamped && std::abs(cell.picture.width() - fitted * pictureWidth) <= 2.0 &&
        std::abs(cell.picture.height() - fitted * pictureHeight) <= 2.0 && std::abs(offCentre.x()) <= 1.5 &&
        std::abs(offCentre.y()) <= 1.5;
}

std::string describe(const CellOnScreen& cell)
{
    const QRect& s = cell.surface;
    const QRect& p = cell.picture;
    return "cell " + std::to_string(s.width()) + "x" + std::to_string(s.height()) + ", picture " +
        std::to_string(p.width()) + "x" + std::to_string(p.height()) + " at " +
        std::to_string(p.x() - s.x()) + "," + std::to_string(p.y() - s.y()) +
        (cell.stamped ? "" : ", no stamp read");
}

// 352x288 pictures keep their proportions in every layout, in a maximised cell and through
// resizes: in a wide cell they fill its height between black bars left and right, in a tall one
// its width between bars above and below. A snapshot is still the picture alone, at its own size.
TEST_F(VideoPanelTest, PicturesKeepTheirProportionsBetweenBlackBars)
{
    testrec::StampedPlan plan;
    plan.frameRates = {12, 12};
    plan.seconds = 20;
    plan.width = 352;
    plan.height = 288;
    QString path;
    QString why;
    ASSERT_TRUE(testrec::writeStampedRecording(plan, dirFor("proportions"), &path, &why))
        << why.toStdString();
    recording_ = testrec::openSingleFile(path);
    panel_->videoType = "1_4";
    panel_->showAllVideo();
    ASSERT_TRUE(panel_->startPlayback(recording_.day.get(), recording_.recording));
    ASSERT_TRUE(waitFor([&] { return panel_->isPlaybackStarted(); }));
    ASSERT_TRUE(everyChannelShows(2));

    struct Case {
        const char* layout;
        QSize panelSize;
        int maximised;  // the channel double-clicked to fill the panel, or -1
        bool wide;      // bars left and right (else above and below)
    };
    const Case cases[] = {
        {"1_1", {900, 300}, -1, true},  {"1_1", {300, 700}, -1, false}, {"1_4", {1000, 420}, -1, true},
        {"1_9", {540, 900}, -1, false}, {"1_4", {500, 800}, 1, false},  {"1_4", {1100, 360}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.panelSize.width()) + "x" +
                     std::to_string(c.panelSize.height()) + (c.maximised >= 0 ? " maximised" : ""));
        if (panel_->isVideoMaximised() || panel_->videoType != c.layout) {
            panel_->videoType = c.layout;
            panel_->showAllVideo();
        }
        panel_->resize(c.panelSize);
        if (c.maximised >= 0)
            QTest::mouseDClick(panel_->videoWidget(c.maximised), Qt::LeftButton);
        for (int channel = 0; channel < 2; ++channel) {
            if (!panel_->videoWidget(channel)->isVisible())
                continue;
            CellOnScreen cell;
            const bool drawn = waitFor(
                [&] {
                    cell = cellOnScreen(*panel_, channel);
                    return inProportion(cell, plan.width, plan.height);
                },
                20000);
            EXPECT_TRUE(drawn) << "channel " << channel << ": " << describe(cell);
            const QRect& s = cell.surface;
            const QRect& p = cell.picture;
            if (c.wide)
                EXPECT_GE(std::min(p.left() - s.left(), s.right() - p.right()), 20) << describe(cell);
            else
                EXPECT_GE(std::min(p.top() - s.top(), s.bottom() - p.bottom()), 20) << describe(cell);
        }
    }

    QTemporaryDir shots;
    ASSERT_TRUE(shots.isValid());
    const QString shot = shots.filePath("picture.bmp");
    ASSERT_TRUE(panel_->videoWidget(1)->saveSnapshot(shot));
    const QImage saved = QImage(shot).convertToFormat(QImage::Format_Grayscale8);
    EXPECT_EQ(saved.size(), QSize(plan.width, plan.height));
    samplegen::PatternStamp stamp;
    EXPECT_TRUE(samplegen::TestPattern::readStamp(saved.constBits(), saved.bytesPerLine(), saved.width(),
                                                  saved.height(), &stamp))
        << "the snapshot is not the picture alone";
}

// Whether every one of the first `cells` cells shows its own channel's colour (the mean of its
// upper middle), read from one grab of the screen; `black` lists cells expected black instead.
bool cellsShow(QVideoPanel& panel, int cells, const std::vector<int>& black, std::string* seen)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    bool all = true;
    seen->clear();
    for (int c = 0; c < cells; ++c) {
        const QWidget* surface = panel.videoWidget(c)->videoSurface();
        const QColor colour =
            meanColour(screen.copy(QRect(surface->mapToGlobal(QPoint(0, 0)), surface->size())));
        const bool dark = std::find(black.begin(), black.end(), c) != black.end();
        const QColor wanted = dark ? QColor(Qt::black) : testrec::channelColour(c);
        all = all && std::abs(colour.red() - wanted.red()) < 40 &&
            std::abs(colour.green() - wanted.green()) < 40 && std::abs(colour.blue() - wanted.blue()) < 40;
        *seen += " " + std::to_string(c) + ":" + colour.name().toStdString();
    }
    return all;
}

// Stopped, every cell keeps the last picture of its channel, through a resize and a layout that
// still shows it; a channel laid out away is black when it comes back. A backward play starts
// from the pictures shown, never from black cells.
TEST_F(VideoPanelTest, CellsHoldTheirLastPictureAfterStopAndAtBackwardStart)
{
    ASSERT_TRUE(play(fourChannels));
    ASSERT_TRUE(everyChannelShows(4));
    std::string seen;
    panel_->stopPlayback();
    ASSERT_FALSE(panel_->isRecordingOpen());
    QTest::qWait(300);
    EXPECT_TRUE(cellsShow(*panel_, 4, {}, &seen)) << "after stop:" << seen;
    panel_->resize(820, 500);
    EXPECT_TRUE(waitFor([&] { return cellsShow(*panel_, 4, {}, &seen); }, 10000)) << "resized:" << seen;
    panel_->videoType = "1_1";
    panel_->showAllVideo();
    EXPECT_TRUE(waitFor([&] { return cellsShow(*panel_, 1, {}, &seen); }, 10000)) << "one cell:" << seen;
    panel_->videoType = "1_4";
    panel_->showAllVideo();
    EXPECT_TRUE(waitFor(
        [&] {
            return cellsShow(*panel_, 4, {1, 2, 3}, &seen);
        },
        10000))
        << "four again:" << seen;

    ASSERT_TRUE(play(fourChannels));
    ASSERT_TRUE(everyChannelShows(4));
    panel_->pause();
    panel_->seekToSecond(60);
    ASSERT_TRUE(waitFor([&] { return cellsShow(*panel_, 4, {}, &seen); }, 10000)) << "paused:" << seen;
    panel_->setSpeed(-2);
    panel_->resume();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500) {
        EXPECT_TRUE(cellsShow(*panel_, 4, {}, &seen)) << "backward:" << seen;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(waitFor([&] { return elapsed() <= 58; })) << elapsed();
}

TEST_F(VideoPanelTest, AudioWithoutSoundDevicePlaysSilently)
{
    testrec::RecordingPlan plan;
    for (int c = 0; c < 2; ++c) {
        testrec::ChannelPlan channel(testrec::channelColour(c));
        channel.audio = true;
        plan.channels.push_back(channel);
    }
    plan.seconds = 10;
    QStringList paths;
    ASSERT_TRUE(testrec::writeRecording(plan, dirFor("audio"), &paths));
    ASSERT_TRUE(play(paths));
    // No output could be made: audio is off for the rest of the run, video is paced alone.
    EXPECT_TRUE(waitFor([] { return !appSettings().Audio; }));
    EXPECT_FALSE(panel_->session().hasAudioOutput());
    const int64_t clock = panel_->playbackMoment().timestamp;
    EXPECT_TRUE(waitFor([&] { return panel_->playbackMoment().timestamp > clock + 1000; }));
    EXPECT_EQ(panel_->queuedAudioFrames(), 0);
}

TEST_F(VideoPanelTest, GpsFramesFillTheLatestFix)
{
    std::atomic<int> updates{0};
    QObject::connect(panel_.get(), &QVideoPanel::eventUpdateGpsData, [&updates] { ++updates; });
    ASSERT_TRUE(play(fourChannels));
    ASSERT_TRUE(waitFor([&] { return updates >= 2; }));
    const GpsLatestFix fix = panel_->latestFix();
    EXPECT_NEAR(fix.latitude, 31.2, 0.05);
    EXPECT_NEAR(fix.longitude, 121.4, 0.05);
    EXPECT_GE(fix.speed, 30);
    EXPECT_LE(fix.speed, 60);
    // No signal may reach the counter once it is gone.
    panel_->stopPlayback();
}

TEST_F(VideoPanelTest, PicturesOfOtherSizeOrLayoutAreDrawnWithoutOverrun)
{
    testrec::RecordingPlan plan;
    // Channel 0: the header says 160x120, the pictures are 320x240. Channel 1: 4:2:2 pictures.
    testrec::ChannelPlan larger(testrec::channelColour(0));
    larger.pictureWidth = 320;
    larger.pictureHeight = 240;
    testrec::ChannelPlan yuv422(testrec::channelColour(1));
    yuv422.style.yuv422 = true;
    plan.channels = {larger, yuv422};
    plan.seconds = 6;
    QStringList paths;
    ASSERT_TRUE(testrec::writeRecording(plan, dirFor("mixed"), &paths));
    ASSERT_TRUE(play(paths));
    ASSERT_TRUE(everyChannelShows(2, 5));
    expectSnapshotsShowOwnColours(2);
}

TEST_F(VideoPanelTest, H265RecordingPlaysThroughTheHevcDecoder)
{
    testrec::RecordingPlan plan;
    plan.channels = {{testrec::channelColour(0)}, {testrec::channelColour(1)}};
    plan.seconds = 4;
    plan.codec = testrec::Codec::H265;
    QStringList paths;
    ASSERT_TRUE(testrec::writeRecording(plan, dirFor("h265"), &paths));
    ASSERT_TRUE(play(paths));
    ASSERT_TRUE(recording_.recording->reader(0)->isH265());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(panel_->videoWidget(c)->codecId(), 173) << c;
    ASSERT_TRUE(everyChannelShows(2, 3));
    expectSnapshotsShowOwnColours(2);
}

}  // namespace
