// QVideoPanel: the multi-channel video panel. It lays out eight channel widgets in a 1x1, 2x2 or
// 3x3 grid, selects one channel (whose audio is heard) and maximises one on double-click, starts
// and stops playback of a recording on all channels at once, owns the playback clock, the reading
// thread and the audio thread, applies the speed steps, seeks and steps frame by frame, and keeps
// the latest GPS fix.
//
// The playback clock
// ------------------
// One clock per panel (clock_) gives the moment being played, in the recording's own timestamp
// milliseconds. The panel owns it: the GUI thread starts, pauses, resumes, moves (seek, frame
// step) and sets its rate; every playback thread reads it. It runs with the wall clock times the
// speed (backward for negative steps) and stands still while paused. At a start it waits (a few
// seconds at most) until every channel's decode thread can draw, so that the first pictures are
// not missed. While the selected channel's audio is heard (audioDrivesPace: audio on, a sound
// output, normal speed, a selected channel with audio), the audio thread keeps it on the sound
// card's played position. Nothing else drives it: no channel is a master, whichever channel is
// selected and whatever the frame rates.
//  - Every channel's decode thread shows, at every moment, the channel's picture whose timestamp
//    is the latest one not after the clock. A channel that falls behind skips frames to catch up
//    (disposable frames first, then up to the latest due key frame); the clock never waits. A
//    seek or a change of direction restarts the channel's queue (a new generation of it), so
//    that no frame read before it is shown after it.
//  - The reading thread reads each channel ahead of the clock by time (ReadAhead): half a second
//    of playback and at least one second of the recording, in the direction of play, so the
//    queues hold a bounded time, not a count of frames per step. It files GPS fixes by their time
//    and hands each to the latest fix when the clock reaches it, and it ends the playback when the
//    clock reaches the end of the shortest channel (forward) or the start (backward).
//  - playbackMoment() is the thread-safe way to read the moment being played (with its
//    date-time) from anywhere: the progress slider, the time labels, the map and the time line.
//
// Shared state: who writes, who reads, what guards it
// ---------------------------------------------------
// The GUI thread calls every public operation; the playback threads are the reading thread
// (ReadDataProc), the audio thread (AudioProc) and one decode thread per open channel.
//  playState          written by the panel on the GUI thread (start, pause, resume, stop; pause
//                     and resume under panelLock); read by every thread.
//  speed              the speed step; written by setSpeed and stopPlayback (GUI); read by all.
//  keyFramesOnly      written with speed (GUI); read by anyone who asks.
//  audioChannel       the channel whose audio is queued, or -1; written by selectChannel (GUI);
//                     read by the reading thread.
//  audioType          the selected channel's audio type; written by selectChannel (GUI); read by
//                     the audio thread.
//  recordingChannels  written by startPlayback (GUI); read by anyone.
//  stopRequested      set by stopPlayback, cleared by startPlayback (GUI); read by the playback
//                     threads, which end their loops when it is set.
//  readThreadRunning  set by startPlayback; cleared by stopPlayback and by the reading thread as
//                     it ends. audioThreadRunning likewise for the audio thread.
//  currentWidget      the selected channel; written by selectChannel (GUI); read by all.
//  readMode_, endReason_, segmentStart_: written by the GUI thread (start, seek, speed) and, for
//                     endReason_, by the reading thread when playback ends; read by all.
//  startHold_         set by startPlayback, cleared by the reading thread (under panelLock) when
//                     the channels can draw; while it is set the clock stays paused.
//  files_             the files being played as they were at the start: started and cleared by
//                     the GUI thread while no playback thread runs, looked at by the reading
//                     thread alone.
// Locks, taken in this order, none held while waiting:
//  panelLock          held by the reading thread while it reads the channels, and by the GUI
//                     thread while it moves the readers (seek, change of reading mode): it guards
//                     the channels' readers and their ReadAhead state, and makes the clock's
//                     pause follow playState and startHold_ together.
//  a channel's queueLock (inside its FrameQueue), audioLock (audioQueue), gpsLock (gpsFix and the
//                     fixes waiting for their time): taken under panelLock or alone.
//  momentLock (the recording's first timestamp and start date-time), the clock's own lock,
//                     renderLock and a channel's snapshotLock are leaf locks.
#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/Thread.h"
#include "playback/FileWatch.h"
#include "playback/GpsLatestFix.h"
#include "playback/PlaybackClock.h"
#include "playback/SpeedSteps.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

class AudioDecoderStates;
class AudioOutput;
class QDayVideo;
class QDiskVideo;
class QGridLayout;
class QMemUnit;
class QVideoWidget;

class QVideoPanel : public QWidget {
    Q_OBJECT

public:
    enum PlayState { Stopped = 0, Playing = 1, Paused = 2 };
    // Why playback ended by itself: it reached the end or (backward) the start, or a file it
    // read went away (deleted, its folder or card gone) or changed under it (cut, replaced or
    // written over).
    enum class EndReason { None, End, Start, FileGone, FileChanged };

    // The moment being played.
    struct Moment {
        bool open = false;      // a recording is open (playing or paused)
        int64_t timestamp = 0;  // the clock, in the recording's timestamp milliseconds
        int64_t offsetMs = 0;   // milliseconds since the recording's first picture
        QDateTime dateTime;     // the date-time of that moment: the recording's start + offset
        int seconds() const { return int(offsetMs / 1000); }
    };

    explicit QVideoPanel(QWidget* parent = nullptr);
    ~QVideoPanel() override;

    QSize sizeHint() const override { return QSize(800, 600); }
    QSize minimumSizeHint() const override { return QSize(80, 60); }

    // Makes channel i the selected one: its audio is heard.
    void selectChannel(int i);
    // Starts playing the recording (its readers must be open); true on success. Playback starts
    // at the first picture, or at the last second when a backward speed was chosen.
    bool startPlayback(QDayVideo* day, QDiskVideo* recording);
    // Stops playing and releases everything playback made; the next playback starts at normal
    // speed unless a speed is chosen before it. The readers stay open.
    void stopPlayback();
    // Applies a speed step (one of speedsteps::kSteps; others are ignored). While stopped, the
    // step is kept for the next playback.
    void setSpeed(int step);
    void pause();
    void resume();
    // Moves every channel to a second of the recording (or a moment of its timestamps); each
    // shows its picture for that moment at once, paused or playing.
    void seekToSecond(int second);
    void seekToMoment(int64_t moment);
    // While paused: shows the next (+1) or previous (-1) picture of the selected channel, and
    // every other channel its picture for that moment.
    void stepFrame(int direction);

    // The moment being played; callable from any thread.
    Moment playbackMoment() const;
    // The clock for the channels' decode threads.
    int64_t clockNow() const { return clock_.now(); }
    int64_t millisecondsUntil(int64_t moment) const { return clock_.millisecondsUntil(moment); }
    speedsteps::ReadMode readMode() const { return speedsteps::ReadMode(readMode_.load()); }
    // After eventVideoPlayOver: whether playback ended at the start (backward), and whether it
    // ended at once (less than a moment played since the start or the last seek).
    bool endedAtStart() const { return EndReason(endReason_.load()) == EndReason::Start; }
    bool endedAtOnce() const;
    EndReason endReason() const { return EndReason(endReason_.load()); }

    // A copy of the latest fix, taken under gpsLock.
    GpsLatestFix latestFix() const;
    // The audio output's volume from the slider, 0 to 100.
    void setVolume(int value);

    // Deletes every queued audio frame.
    void drainAudioQueue();
    // Appends an audio frame for the audio thread (reading thread).
    void queueAudio(std::unique_ptr<QMemUnit> unit);
    int queuedAudioFrames() const;
    // The selected channel's audio is heard and the sound card paces the clock: audio on, a
    // sound output, normal speed, and a selected channel whose reader has audio.
    bool audioDrivesPace() const;

    bool isRecordingOpen() const { return currentDay != nullptr; }
    QDayVideo* playingDay() const { return currentDay; }
    QDiskVideo* playingRecording() const { return currentRecording; }
    QVideoWidget* videoWidget(int i) const;
    int videoWidgetCount() const { return videoList.size(); }
    bool isVideoMaximised() const { return videoMax; }
    AudioOutput* audioOutput() const { return audioOutput_.get(); }

    // The layout named "1_1", "1_4" or "1_9", applied by showAllVideo.
    QString videoType = "1_4";
    const int videoCount = 8;

    // Playback state shared with the playback threads and the main window (see the top).
    std::atomic<int> playState{Stopped};
    std::atomic<int> speed{0};
    std::atomic<bool> keyFramesOnly{false};
    std::atomic<int> audioChannel{-1};
    std::atomic<int> audioType{0};
    std::atomic<int> recordingChannels{0};
    std::atomic<bool> stopRequested{true};
    std::atomic<bool> readThreadRunning{false};
    std::atomic<bool> audioThreadRunning{false};
    std::atomic<QVideoWidget*> currentWidget{nullptr};

    std::mutex panelLock;

signals:
    void eventVideoPlayOver();
    void eventUpdateGpsData();

public slots:
    void initControl();
    void initForm();
    void showAllVideo();
    void hideAllVideo();
    void changeVideo(int index, int n);
    void changeVideo_1(int index);
    void changeVideo_4(int index);
    void changeVideo_9(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    uint32_t ReadDataProc();
    uint32_t AudioProc();
    // Reading thread, with panelLock held: reads every channel ahead of the clock; true when
    // playback has reached its end or its start.
    void readChannels(int64_t clock);
    bool reachedTheEnd(int64_t clock);
    // Reading thread: true when a file of the recording went away or changed (looked at when
    // `now` is set or every half second); the end's reason is then set.
    bool lostTheFiles(bool now);
    // Lets the clock run once every open channel can draw, or after a while without.
    void releaseStartHold(const PlaybackClock::Wall::time_point& begun);
    // The clock stands while paused or held for the start (panelLock held).
    void applyClockPause();
    // Puts every channel to reading and decoding afresh from the moment (panelLock held).
    void restartChannels(int64_t moment);
    void wakeChannels();
    // The sound output starts afresh (nothing of the old ring is played) or stops.
    void restartAudioOutput();
    void stopAudioOutput();
    void followAudio();
    std::unique_ptr<QMemUnit> takeDueAudio(int64_t clock);
    // GPS fixes wait for the clock to reach their time.
    void fileGpsFrame(const QMemUnit& unit);
    void applyDueFixes(int64_t clock, int direction);
    int64_t startMomentFor(QDiskVideo* recording) const;
    // Steps of startPlayback: the channels (gives how many opened), the clock, the sound output.
    int openChannels(QDiskVideo* recording);
    void startClock(QDiskVideo* recording);
    void createAudio();
    bool startThreads();
    void resetPlaybackState();
    void closeAllChannels();
    void maximise(QVideoWidget* widget);
    // Another X client destroyed a native window: a channel drawing into it stops drawing.
    void onNativeWindowDestroyed(quintptr window);
    void clearShownCells();

    QGridLayout* gridLayout = nullptr;
    bool videoMax = false;
    QList<QVideoWidget*> videoList;

    QDayVideo* currentDay = nullptr;         // GUI thread; not null while a recording is open
    QDiskVideo* currentRecording = nullptr;  // GUI thread

    Thread readThread;
    Thread audioThread;
    AutoResetEvent wakeEvent;

    PlaybackClock clock_;
    std::atomic<int> readMode_{int(speedsteps::ReadMode::Frames)};
    std::atomic<int> endReason_{int(EndReason::None)};
    std::atomic<int64_t> segmentStart_{0};  // the moment of the last start or seek
    std::atomic<bool> startHold_{false};
    FileWatch files_;  // started by startPlayback, looked at by the reading thread alone

    mutable std::mutex momentLock;
    bool originKnown_ = false;     // guarded by momentLock, as are the two below
    int64_t originTimestamp_ = 0;  // the recording's first picture
    QDateTime originDateTime_;     // the recording's start

    std::unique_ptr<AudioOutput> audioOutput_;  // exists from startPlayback to stopPlayback
    // The voice decoder states, made once with the panel; used only by the audio thread.
    std::unique_ptr<AudioDecoderStates> decoderStates;

    mutable std::mutex audioLock;
    std::deque<QMemUnit*> audioQueue;  // guarded by audioLock; owns the units

    mutable std::mutex gpsLock;
    GpsLatestFix gpsFix;                           // guarded by gpsLock
    std::map<int64_t, GpsLatestFix> pendingFixes;  // guarded by gpsLock; by timestamp
};
