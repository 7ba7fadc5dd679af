// QVideoPanel: the multi-channel video panel. It lays out eight channel widgets in a 1x1, 2x2 or
// 3x3 grid, selects one channel (whose audio is heard) and maximises one on double-click, starts
// and stops playback of a recording on all channels at once, owns the reading thread and the audio
// thread that pace playback, applies the speed steps and keeps the latest GPS fix.
#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/Thread.h"
#include "playback/GpsLatestFix.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <deque>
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

    explicit QVideoPanel(QWidget* parent = nullptr);
    ~QVideoPanel() override;

    QSize sizeHint() const override { return QSize(800, 600); }
    QSize minimumSizeHint() const override { return QSize(80, 60); }

    // Makes channel i the selected one and chooses the master channel.
    void selectChannel(int i);
    // Starts playing the recording (its readers must be open); true on success.
    bool startPlayback(QDayVideo* day, QDiskVideo* recording);
    // Stops playing and releases everything playback made. The readers stay open.
    void stopPlayback();
    // Applies a speed step (0 normal; 2..32 forward; -2..-32 backward).
    void setSpeed(int step);
    // Fills the latest fix from a GPS frame and announces it (playback threads).
    void handleGpsFrame(const QMemUnit& unit);
    // A copy of the latest fix, taken under gpsLock.
    GpsLatestFix latestFix() const;
    // The audio output's volume from the slider, 0 to 100.
    void setVolume(int value);

    // One normal-speed step on every channel; false when a channel's reader ended.
    bool stepAllChannels();
    // Deletes every queued audio frame.
    void drainAudioQueue();
    // Appends an audio frame for the audio thread (reading steps).
    void queueAudio(std::unique_ptr<QMemUnit> unit);
    int queuedAudioFrames() const;

    // Starts or stops the audio output as pause, resume and speed changes need; harmless
    // without an output.
    void startAudioOutput();
    void stopAudioOutput();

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

    // Playback state shared with the playback threads and the main window.
    std::atomic<int> playState{Stopped};
    std::atomic<int> speed{0};
    std::atomic<bool> keyFramesOnly{false};
    // Timestamp of the master channel's last decoded frame: the playback clock.
    std::atomic<uint64_t> playClock{1};
    std::atomic<int> audioChannel{-1};
    std::atomic<int> audioType{0};
    std::atomic<int> minFrameInterval{0};
    std::atomic<int> maxFrameRate{0};
    std::atomic<int> recordingChannels{0};
    std::atomic<bool> stopRequested{true};
    std::atomic<bool> readThreadRunning{false};
    std::atomic<bool> audioThreadRunning{false};
    // The selected channel widget (set by the GUI thread, read by the playback threads).
    std::atomic<QVideoWidget*> currentWidget{nullptr};

    // Held while a reading step walks the channels; the seek takes it too. Taken before a
    // channel's queueLock and before audioLock.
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
    bool fastStep(bool forward);
    // Audio of the selected channel at normal speed paces playback.
    bool audioDrivesPace() const;
    bool startThreads();
    void resetPlaybackState();
    void closeAllChannels();
    void chooseFrameTimes(QVideoWidget*& candidate);
    void maximise(QVideoWidget* widget);

    QGridLayout* gridLayout = nullptr;
    bool videoMax = false;
    QList<QVideoWidget*> videoList;

    QDayVideo* currentDay = nullptr;        // GUI thread; not null while a recording is open
    QDiskVideo* currentRecording = nullptr; // GUI thread

    Thread readThread;
    Thread audioThread;
    AutoResetEvent wakeEvent;

    std::unique_ptr<AudioOutput> audioOutput_;  // exists from startPlayback to stopPlayback
    // The voice decoder states, made once with the panel; used only by the audio thread.
    std::unique_ptr<AudioDecoderStates> decoderStates;

    mutable std::mutex audioLock;
    std::deque<QMemUnit*> audioQueue;  // guarded by audioLock; owns the units

    mutable std::mutex gpsLock;
    GpsLatestFix gpsFix;               // guarded by gpsLock
};
