// QVideoWidget: one channel of the multi-channel panel. It holds the channel's reader with its
// read-ahead state and its queue of undecoded video frames, and runs a decode thread that shows,
// at every moment of the panel's playback clock, the channel's picture whose timestamp is the
// latest one not after the clock: it decodes each frame when its time comes and draws it with SDL
// into the native window of its video surface, skips what it can no longer show in time, and for
// backward play decodes each group of pictures forward and shows it backward. The decode thread
// owns the SDL window, renderer and texture: it makes them when it starts, remakes them after a
// resize and reads a snapshot back on request.
#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/Thread.h"
#include "playback/FrameQueue.h"
#include "playback/ReadAhead.h"
#include "playback/ReversePictures.h"
#include "playback/SdlChannelView.h"
#include "playback/VideoDecoder.h"

#include <QColor>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QFileReader;
class QMemUnit;
class QVideoPanel;

class QVideoWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor)
    Q_PROPERTY(QColor bgColor READ bgColor WRITE setBgColor)

public:
    QVideoWidget(QVideoPanel* panel, int index, QWidget* parent = nullptr);
    ~QVideoWidget() override;

    QSize sizeHint() const override { return QSize(400, 300); }
    QSize minimumSizeHint() const override { return QSize(40, 30); }

    int index() const { return index_; }
    // The channel's reader (owned by the recording), or null. Changed only while no playback
    // thread runs.
    QFileReader* reader() const { return reader_; }
    QWidget* videoSurface() const { return videoSurface_; }

    // Prepares the channel to play the reader and starts its decode thread; the panel's reading
    // thread brings the frames. On failure the channel keeps no reader and stays dark.
    bool openChannel(QFileReader* reader);
    // Stops the decode thread and releases what openChannel made.
    void closeChannel();
    // Asks the decode thread to end without waiting for it; closeChannel then joins it. Stopping
    // every channel first lets their threads end together.
    void requestStop();

    // The native window of the video surface was destroyed from outside (another X client): the
    // decode thread lets its SDL objects go and draws no more (GUI thread).
    void surfaceDestroyed();
    uintptr_t surfaceHandle() const { return surfaceHandle_; }

    // Saves the picture on screen, at the size it was decoded at (not the size of the cell), as a
    // BMP file at path (the caller's own place: no name is made up here). The decode thread reads
    // the picture back; false when the channel shows nothing.
    bool saveSnapshot(const QString& path);

    // Paints the video surface black now (a new layout placed the channel); a playing channel
    // draws its picture again afterwards.
    void clearSurface();

    // How the channel reads ahead of the clock; used with the panel's panelLock held.
    ReadAhead& readAhead() { return readAhead_; }
    // Queues frames for the decode thread (reading thread).
    void appendFrames(std::vector<QueuedFrame>&& frames);
    // Empties the queue and makes the decode thread start afresh (seek, change of direction).
    void restartDecoding();
    // Wakes the decode thread to look at the clock again (pause, resume, a frame step).
    void wake();
    void clearVideoQueue();
    int queuedFrames() const;
    int queuedKeyFrames() const;

    // The libavcodec codec id of the open decoder, 0 when closed.
    int codecId() const { return decoder_.codecId(); }
    // True while the decode thread has its SDL window, renderer and texture.
    bool isSdlReady() const { return sdlReady_; }
    // True once the decode thread has set up its drawing (or found it cannot): it can show.
    bool isStarted() const { return started_; }
    // True when the SDL renderer is an accelerated one (false: the software fallback or none).
    bool isRendererAccelerated() const { return rendererAccelerated_; }
    // Pictures shown since the channel opened (decode thread counts, anyone reads).
    uint64_t picturesShown() const { return picturesShown_; }
    // Pictures decoded since the channel opened, shown or not.
    uint64_t picturesDecoded() const { return picturesDecoded_; }
    // Frames skipped to keep up with the clock since the channel opened.
    uint64_t framesSkipped() const { return framesSkipped_; }
    // The timestamp of the picture on screen; -1 before the first.
    int64_t lastTimestamp() const { return lastTimestamp_; }

    QColor focusColor() const { return focusColor_; }
    QColor bgColor() const { return bgColor_; }

    std::atomic<bool> isSelected{false};
    std::atomic<bool> isOpen{false};
    std::atomic<bool> doubleAudioBlock{false};

    // Three pixels, so that the selected channel's border is plain at a glance.
    int borderWidth = 3;
    QColor borderColor = QColor("#000000");

public slots:
    void setFocusColor(const QColor& color);
    void setBgColor(const QColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Decoded pictures kept for backward play at most: two groups of pictures of up to 60 frames.
    static constexpr size_t kReversePictures = 122;
    // What becomes of the pictures a frame decodes to.
    enum class Use { Show, Hide, Keep };
    void resetChannel();

    uint32_t decodeLoop();
    // One pass of the decode thread; gives the milliseconds to wait before the next one.
    uint32_t serveInPlayOrder(int64_t clock, int direction);
    uint32_t serveBackwardGroups(int64_t clock);
    // The queue's generation has moved on: a restart came since this pass began.
    bool isStale() const { return videoQueue.generation() != seenGeneration_; }
    uint32_t waitFor(int64_t moment) const;
    void decodeQueued(const QueuedFrame& frame, Use use);
    bool decodeAs(const QMemUnit& unit, Use use);
    void present(const Yuv420Picture& picture, int64_t timestamp);
    void makeSdl();
    // The surface is gone: the SDL objects go (decode thread, renderLock held).
    void dropSdl();
    void serveSnapshot();

    QVideoPanel* panel_;
    const int index_;
    QFileReader* reader_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    QColor focusColor_ = QColor("#00FF00");
    QColor bgColor_ = QColor("#000000");
    QWidget* videoSurface_ = nullptr;
    std::atomic<uintptr_t> surfaceHandle_{0};  // native window of videoSurface_, taken at open

    ReadAhead readAhead_;       // guarded by the panel's panelLock
    FrameQueue videoQueue;      // its own queueLock inside
    AutoResetEvent frameEvent;  // set for every append, restart, wake and request
    std::atomic<int64_t> lastTimestamp_{-1};

    // Decode thread only while it runs.
    VideoDecoder decoder_;
    ReversePictures reverse_{kReversePictures};
    int64_t shownForPlan_ = -1;    // the picture on screen, as the current playing order knows it
    uint32_t seenGeneration_ = 0;  // the queue's generation this pass works on
    Thread decodeThread;
    std::atomic<bool> decodeStop{false};

    SdlChannelView view_;  // decode thread only, under renderLock
    std::atomic<bool> sdlReady_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> rendererAccelerated_{false};
    std::atomic<bool> resizePending_{false};  // set by the GUI's resize, served by the thread
    std::atomic<bool> drawable_{false};       // the widget is visible: pictures are drawn
    // The surface's native window was destroyed from outside: set by the GUI thread (or by the
    // decode thread when it finds the window gone), cleared by openChannel.
    std::atomic<bool> surfaceGone_{false};
    std::atomic<uint64_t> picturesShown_{0};
    std::atomic<uint64_t> picturesDecoded_{0};
    std::atomic<uint64_t> framesSkipped_{0};

    // A snapshot request from the GUI thread to the decode thread.
    std::mutex snapshotLock_;
    std::condition_variable snapshotDone_;  // waited on with snapshotLock_
    bool snapshotWanted_ = false;           // guarded by snapshotLock_
    bool snapshotSaved_ = false;            // guarded by snapshotLock_
    QString snapshotPath_;                  // guarded by snapshotLock_
};
