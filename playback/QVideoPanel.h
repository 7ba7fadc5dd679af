// QVideoPanel: the multi-channel video panel. It lays out eight channel widgets in a 1x1, 2x2 or
// 3x3 grid, selects one channel (whose audio is heard), maximises one on double-click (or asks
// its owner for the full screen), and hands playback to its PlaybackSession (the engine: clock,
// reading, decoding, drawing and sound, described in playback/PlaybackSession.h). The design's operations, fields and signals stay here
// as thin forwarders to the session; the panel itself holds no playback state.
#pragma once

#include "playback/GpsLatestFix.h"
#include "playback/PlaybackSession.h"
#include "playback/ReadOnly.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>

class QDayVideo;
class QDiskVideo;
class QGridLayout;
class QVideoWidget;

class QVideoPanel : public QWidget {
    Q_OBJECT

public:
    enum PlayState { Stopped = 0, Playing = 1, Paused = 2 };
    using EndReason = PlaybackSession::EndReason;
    using Moment = PlaybackSession::Moment;

    explicit QVideoPanel(QWidget* parent = nullptr);
    ~QVideoPanel() override;

    QSize sizeHint() const override { return QSize(800, 600); }
    QSize minimumSizeHint() const override { return QSize(80, 60); }

    PlaybackSession& session() { return session_; }
    const PlaybackSession& session() const { return session_; }

    // Makes channel i the selected one: its audio is heard.
    void selectChannel(int i);
    // Starts playing the recording; true when there is something to play. The channels open on
    // the session's reading thread: eventPlaybackStarted follows, or eventPlaybackFailed.
    // Playback starts at the first picture, or at the last second when a backward speed was chosen.
    bool startPlayback(QDayVideo* day, QDiskVideo* recording);
    // Stops playing at once; the next playback starts at normal speed unless a speed is chosen
    // before it.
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
    // Pauses and shows the next (+1) or previous (-1) picture of the selected channel, and every
    // other channel its picture for that moment.
    void stepFrame(int direction);

    // The moment being played; callable from any thread.
    Moment playbackMoment() const { return session_.moment(); }
    // After eventVideoPlayOver: why playback ended (the system's text of a read error), whether
    // it ended at the start (backward), and whether it ended at once.
    EndReason endReason() const { return session_.endReason(); }
    QString endText() const { return session_.endText(); }
    bool endedAtStart() const { return endReason() == EndReason::Start; }
    bool endedAtOnce() const { return session_.endedAtOnce(); }

    // A copy of the latest fix of the playback, taken under the session's gpsLock.
    GpsLatestFix latestFix() const { return session_.latestFix(); }
    // The sound output's volume from the slider, 0 to 100.
    void setVolume(int value) { session_.setVolume(value); }
    bool audioDrivesPace() const { return session_.audioDrivesPace(); }
    int queuedAudioFrames() const { return session_.queuedAudioFrames(); }

    bool isRecordingOpen() const { return session_.state() != PlaybackSession::Stopped; }
    bool isPlaybackStarted() const { return session_.isStarted(); }
    QDayVideo* playingDay() const { return session_.day(); }
    QDiskVideo* playingRecording() const { return session_.recording(); }
    QVideoWidget* videoWidget(int i) const;
    int videoWidgetCount() const { return videoList_.size(); }
    bool isVideoMaximised() const { return videoMax; }
    // What a double click on a cell does: maximise the cell in the panel and restore the grid
    // (the panel's own behaviour), or, for an owner that shows the panel alone on the whole
    // screen, select the cell's channel and ask for that (eventFullScreenAsked).
    void setDoubleClickAsksFullScreen(bool asks) { doubleClickAsksFullScreen_ = asks; }

    // The layout named "1_1", "1_4" or "1_9", applied by showAllVideo.
    QString videoType = "1_4";
    const int videoCount = 8;

    // The design's fields, read from the session.
    ReadOnly<int> playState{[this] { return int(session_.state()); }};
    ReadOnly<int> speed{[this] { return session_.speed(); }};
    ReadOnly<bool> keyFramesOnly{[this] { return session_.keyFramesOnly(); }};
    ReadOnly<int> recordingChannels{[this] { return session_.recordingChannels(); }};
    ReadOnly<QVideoWidget*> currentWidget{[this] { return current_; }};

signals:
    // Each from the current playback only (the session drops the reports of older ones).
    void eventVideoPlayOver();
    void eventUpdateGpsData();
    void eventPlaybackStarted();
    void eventPlaybackFailed();
    // The session moved the moment itself (a frame step landed).
    void eventMomentMoved();
    // A recording without a usable index of its own can be sought now (PlaybackSession).
    void eventKeyFramesFound();
    // A cell was double-clicked, its channel selected (setDoubleClickAsksFullScreen).
    void eventFullScreenAsked();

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
    void showEvent(QShowEvent* event) override;

private:
    void maximise(QVideoWidget* widget);
    void clearShownCells();
    void onStarted(int playback);
    void onStopped();
    // Another X client destroyed a native window: a channel drawing into it stops drawing.
    void onNativeWindowDestroyed(quintptr window);

    PlaybackSession session_;
    QGridLayout* gridLayout = nullptr;
    bool videoMax = false;
    bool doubleClickAsksFullScreen_ = false;
    QList<QVideoWidget*> videoList_;
    QVideoWidget* current_ = nullptr;  // the selected channel
};
