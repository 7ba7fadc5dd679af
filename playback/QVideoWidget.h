// QVideoWidget: one channel of the multi-channel panel. It holds the channel's reader and its queue
// of undecoded video frames, reads ahead in the three ways playback needs (normal, forward and
// backward), and runs a decode thread that decodes each frame and draws it with SDL into the
// native window of its video surface. The decode thread owns the SDL window, renderer and texture:
// it makes them when it starts, remakes them after a resize and reads a snapshot back on request.
#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/Thread.h"
#include "playback/SdlChannelView.h"
#include "playback/VideoDecoder.h"

#include <QColor>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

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

    // Prepares the channel to play the reader and starts its decode thread. On failure the
    // channel keeps no reader and stays dark.
    bool openChannel(QFileReader* reader);
    // Stops the decode thread and releases what openChannel made.
    void closeChannel();

    // Saves the picture on screen as "capture_<index>.bmp" in the temporary folder and gives its
    // path. The decode thread reads the picture back; false when the channel shows nothing.
    bool saveSnapshot(QString& path);

    // Reading steps, called with the panel's panelLock held. False only when the reader cannot
    // deliver a frame (end of file or read error).
    bool readStep(bool force);
    bool readForward(bool keyFramesOnly);
    bool readBackward();
    void clearVideoQueue();
    int queuedFrames() const;

    // Decodes one video frame and presents its pictures (decode thread; also used by tests).
    bool decodeUnit(const QMemUnit& unit);

    // The libavcodec codec id of the open decoder, 0 when closed.
    int codecId() const { return decoder_.codecId(); }
    // True while the decode thread has its SDL window, renderer and texture.
    bool isSdlReady() const { return sdlReady_; }
    // True when the SDL renderer is an accelerated one (false: the software fallback or none).
    bool isRendererAccelerated() const { return rendererAccelerated_; }
    // Pictures drawn since the channel opened (decode thread counts, anyone reads).
    uint64_t picturesShown() const { return picturesShown_; }
    uint64_t lastTimestamp() const { return lastTimestamp_; }

    QColor focusColor() const { return focusColor_; }
    QColor bgColor() const { return bgColor_; }

    std::atomic<bool> isMaster{false};
    std::atomic<bool> isSelected{false};
    std::atomic<bool> isOpen{false};
    std::atomic<bool> doubleAudioBlock{false};

    int borderWidth = 2;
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
    enum class Read { Stop, Video, Other };
    // Reads one frame with the given reader step and sorts it as readForward / readBackward do.
    Read readFastFrame(int step);
    bool readFast(int firstStep);
    // At most this many undecoded video frames are queued: the reader's frame rate (one second).
    int queueLimit() const;
    bool queueIsFull() const;
    void appendVideo(QMemUnit* unit);
    void resetChannel();

    uint32_t decodeLoop();
    void makeSdl();
    void serveSnapshot();
    std::unique_ptr<QMemUnit> takeFirstUnit();

    QVideoPanel* panel_;
    const int index_;
    QFileReader* reader_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    QColor focusColor_ = QColor("#00FF00");
    QColor bgColor_ = QColor("#000000");
    QWidget* videoSurface_ = nullptr;
    uintptr_t surfaceHandle_ = 0;  // native window of videoSurface_, taken at open

    mutable std::mutex queueLock;
    std::deque<QMemUnit*> videoQueue;  // guarded by queueLock; owns the units
    AutoResetEvent frameEvent;
    std::atomic<uint64_t> lastTimestamp_{0};

    std::mutex decodeLock;                    // held while a unit is taken and decoded
    VideoDecoder decoder_;                    // used by the decode thread while it runs
    std::unique_ptr<QMemUnit> currentUnit_;   // decode thread only: the unit decoded last
    Thread decodeThread;
    std::atomic<bool> decodeStop{false};

    SdlChannelView view_;                     // decode thread only, under renderLock
    std::atomic<bool> sdlReady_{false};
    std::atomic<bool> rendererAccelerated_{false};
    std::atomic<bool> resizePending_{false};  // set by the GUI's resize, served by the thread
    std::atomic<bool> drawable_{false};       // the widget is visible: pictures are drawn
    std::atomic<uint64_t> picturesShown_{0};

    // A snapshot request from the GUI thread to the decode thread.
    std::mutex snapshotLock;
    std::condition_variable snapshotDone;     // waited on with snapshotLock
    bool snapshotWanted_ = false;             // guarded by snapshotLock
    bool snapshotSaved_ = false;              // guarded by snapshotLock
    QString snapshotPath_;                    // guarded by snapshotLock
};
