// The player executable as a user runs it on the X display: started on a folder, driven with the
// mouse and the keyboard (xdotool), watched through the pixels of its window, and ended by a close
// request or a signal. Places in the window come from the main window's fixed layout: the top bar
// and the calendar have fixed heights above the recording list, the control bar a fixed height at
// the bottom.
#pragma once

#include "XWindowProbe.h"

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class PlayerProcess {
public:
    // Starts the player with these arguments, on SDL's dummy sound driver and with the player's
    // own choice of Qt platform; extra variables are added to the test's environment.
    explicit PlayerProcess(const QStringList& arguments, const QString& program = builtPlayer(),
                           const QProcessEnvironment& extra = QProcessEnvironment());
    // The player built beside the test.
    static QString builtPlayer();
    // Kills a player that is still running.
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // Waits until the main window, titled as the player titles it, is on screen.
    bool waitForWindow(int limitMs);
    bool isRunning() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }
    // Everything the player wrote to its error output so far.
    QString errorOutput();

    QSize windowSize();
    // Clicks at a place of the window (count 2: a double click).
    bool click(const QPoint& place, int count = 1);
    // Presses a key on the window (an X key name: Down, Up, space ...).
    bool key(const QString& name);
    // Waits until the pixels of the region change; false when they stay the same until the limit.
    bool waitForChange(const QRect& region, int limitMs);
    // The same from the pixels of an earlier digest.
    bool waitForChangeFrom(const QRect& region, uint64_t before, int limitMs);
    uint64_t digest(const QRect& region);
    // Whether every pixel of the region is black (or nearly).
    bool isBlack(const QRect& region);

    // Double-clicks the row of the recording list until playback has started (the channels'
    // pictures move); false when nothing moves until the limit.
    bool playRow(int row, int limitMs);

    // The window's close button, as a window manager sends it.
    bool requestClose();
    // The main window destroyed by another X client, without the player being asked.
    bool destroyWindow();
    // Sends a signal to the player.
    bool sendSignal(int signalNumber);
    // Waits for the player to end; the time it took, from the call, goes to elapsedMs.
    bool waitForExit(int limitMs, qint64* elapsedMs = nullptr);

    // Places of the main window.
    static QPoint rowCentre(int row);
    QRect videoArea();
    QPoint sliderPlace(double fraction);

private:
    bool xdotool(const QStringList& arguments);

    QProcess process_;
    QString errorFile_;
    XWindowProbe probe_;
    unsigned long window_ = 0;
};
