// The player run as a process and driven on the X display.
#include "PlayerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>

namespace {

// The version macro is joined to the text around it at compile time, so it must be a string
// literal. waitForWindow() looks the window up by this title, which has to match what the player
// sets.
const char kWindowTitle[] = "VexaPlayerV6 (VER: " VEXA_TEST_PROJECT_VERSION ")";
constexpr int kPollMs = 100;
constexpr int kToolLimitMs = 20000;

// The main window's fixed layout (window coordinates). The recording list starts below the top
// bar (40), the calendar (240), the tab bar and the list header; its rows are 46 high. The
// channels fill the panel right of the 350-pixel left column. The slider lies in the control bar
// (80 high) at the bottom, between the five playback buttons and the snapshot, volume and speed
// controls.
constexpr int kRowX = 145;
constexpr int kFirstRowY = 386;
constexpr int kRowHeight = 46;
constexpr int kVideoLeft = 380;
constexpr int kVideoTop = 80;
constexpr int kVideoSide = 200;
constexpr int kSliderLeft = 540;
constexpr int kSliderRightMargin = 275;
constexpr int kSliderBottomMargin = 68;

}  // namespace

PlayerProcess::PlayerProcess(const QStringList& arguments, const QString& program,
                             const QProcessEnvironment& extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the player picks xcb itself
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    // Inserted last, so a variable in extra replaces the values set above, the sound driver and
    // the removed platform included.
    for (const QString& name : extra.keys())
        environment.insert(name, extra.value(name));
    process_.setProcessEnvironment(environment);
    // The process id and this object's address keep the names apart when several players or test
    // programs run at once.
    errorFile_ = QDir::temp().filePath(QStringLiteral("vexa-player-%1-%2.err")
                                           .arg(QCoreApplication::applicationPid())
                                           .arg(quintptr(this), 0, 16));
    process_.setStandardOutputFile(QProcess::nullDevice());
    // A file instead of a pipe lets errorOutput() read the text at any moment, also after the
    // exit. It has to be set before start().
    process_.setStandardErrorFile(errorFile_);
    process_.start(program, arguments);
    // A failed start is not reported here; isRunning() is then false and waitForWindow() returns
    // false without using up its limit.
    process_.waitForStarted();
}

PlayerProcess::~PlayerProcess()
{
    if (isRunning()) {
        process_.kill();
        process_.waitForFinished();
    }
    QFile::remove(errorFile_);
}

QString PlayerProcess::builtPlayer()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VexaPlayerV6");
}

QString PlayerProcess::errorOutput()
{
    QFile file(errorFile_);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

bool PlayerProcess::waitForWindow(int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired() && isRunning()) {
        // The id is kept for the other methods; until it is set, click(), digest(), requestClose()
        // and the like fail without touching the display.
        window_ = probe_.findViewableWindow(kWindowTitle);
        if (window_)
            return true;
        QThread::msleep(kPollMs);
    }
    return false;
}

QSize PlayerProcess::windowSize()
{
    int width = 0;
    int height = 0;
    return window_ && probe_.size(window_, &width, &height) ? QSize(width, height) : QSize();
}

bool PlayerProcess::xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(kToolLimitMs) && tool.exitStatus() == QProcess::NormalExit &&
        tool.exitCode() == 0;
}

bool PlayerProcess::click(const QPoint& place, int count)
{
    return window_ &&
        xdotool({"mousemove", "--window", QString::number(window_), QString::number(place.x()),
                 QString::number(place.y()), "click", "--repeat", QString::number(count), "--delay", "80",
                 "1"});
}

bool PlayerProcess::key(const QString& name)
{
    // No window is named, so xdotool sends the key to whatever holds the input focus.
    return xdotool({"key", name});
}

uint64_t PlayerProcess::digest(const QRect& region)
{
    return window_ ? probe_.pixelDigest(window_, region.x(), region.y(), region.width(), region.height()) : 0;
}

bool PlayerProcess::isBlack(const QRect& region)
{
    constexpr int kDarkest = 16;
    if (!window_)
        return false;
    const int brightest =
        probe_.brightestComponent(window_, region.x(), region.y(), region.width(), region.height());
    return brightest >= 0 && brightest < kDarkest;
}

bool PlayerProcess::waitForChange(const QRect& region, int limitMs)
{
    return waitForChangeFrom(region, digest(region), limitMs);
}

bool PlayerProcess::waitForChangeFrom(const QRect& region, uint64_t before, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired() && isRunning()) {
        QThread::msleep(kPollMs);
        const uint64_t now = digest(region);
        // Zero means that no digest could be taken and is not counted as a change.
        if (now != 0 && now != before)
            return true;
    }
    return false;
}

bool PlayerProcess::playRow(int row, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired() && isRunning()) {
        // The list may still be filling: the double click is repeated until pictures move.
        if (!click(rowCentre(row), 2))
            return false;
        // One change may be a still picture appearing; the second wait starts from a fresh digest,
        // so the pixels must change again. Both may last 3 s, so a try can run past limitMs.
        if (waitForChange(videoArea(), 3000) && waitForChange(videoArea(), 3000))
            return true;
    }
    return false;
}

bool PlayerProcess::requestClose()
{
    return window_ && probe_.requestClose(window_);
}

bool PlayerProcess::destroyWindow()
{
    return window_ && probe_.destroyWindow(window_);
}

bool PlayerProcess::sendSignal(int signalNumber)
{
    // processId() is 0 without a process, and kill() with pid 0 would signal the test's own
    // process group.
    return isRunning() && ::kill(pid_t(process_.processId()), signalNumber) == 0;
}

bool PlayerProcess::waitForExit(int limitMs, qint64* elapsedMs)
{
    QElapsedTimer timer;
    timer.start();
    // QProcess also returns false here when it already knows that the process has ended, so a
    // second call after a successful one gives false.
    const bool ended = process_.waitForFinished(limitMs);
    if (elapsedMs)
        *elapsedMs = timer.elapsed();
    return ended;
}

QPoint PlayerProcess::rowCentre(int row)
{
    return QPoint(kRowX, kFirstRowY + row * kRowHeight);
}

QRect PlayerProcess::videoArea()
{
    return QRect(kVideoLeft, kVideoTop, kVideoSide, kVideoSide);
}

// A fraction of 0 is the slider's left end, 1 its right. In a 1280 x 800 window right is 1005, so
// 0.5 gives x = 540 + int(232.5) = 772 and y = 732. The window must have been found, since
// windowSize() is invalid without it.
QPoint PlayerProcess::sliderPlace(double fraction)
{
    const QSize size = windowSize();
    const int right = size.width() - kSliderRightMargin;
    return QPoint(kSliderLeft + int((right - kSliderLeft) * fraction), size.height() - kSliderBottomMargin);
}
