// QVideoWidget: a channel's reader and queue, opening and closing, snapshots and Qt events. The
// decode thread is in ChannelDecoding.cpp.
#include "playback/QVideoWidget.h"

#include "playback/QVideoPanel.h"
#include "playback/RenderLock.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"
#include "reader/Records.h"

#include <QDebug>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>

namespace {
// How long the GUI waits for the decode thread to read a snapshot back.
constexpr auto kSnapshotWait = std::chrono::seconds(5);
// The video surface leaves room for the whole border on every side.
constexpr int kSurfaceInset = 3;
}  // namespace

QVideoWidget::QVideoWidget(QVideoPanel* panel, int index, QWidget* parent)
    : QWidget(parent), panel_(panel), index_(index)
{
    videoSurface_ = new QWidget(this);
    videoSurface_->setObjectName("videoSurface");
    videoSurface_->setStyleSheet("background-color: rgb(0,0,0)");
    // SDL draws into the surface's own X11 window; mouse clicks still reach this widget.
    videoSurface_->setAttribute(Qt::WA_NativeWindow);
    videoSurface_->setAttribute(Qt::WA_TransparentForMouseEvents);
    videoSurface_->setGeometry(rect().adjusted(kSurfaceInset, kSurfaceInset, -kSurfaceInset, -kSurfaceInset));
    resetChannel();
}

QVideoWidget::~QVideoWidget()
{
    closeChannel();
}

void QVideoWidget::setFocusColor(const QColor& color)
{
    focusColor_ = color;
    update();
}

void QVideoWidget::setBgColor(const QColor& color)
{
    bgColor_ = color;
}

void QVideoWidget::resetChannel()
{
    sdlReady_ = false;
    started_ = false;
    lastTimestamp_ = -1;
    reader_ = nullptr;
    readAhead_.close();
    width_ = 0;
    height_ = 0;
    picturesShown_ = 0;
    picturesDecoded_ = 0;
    framesSkipped_ = 0;
}

// ---- opening and closing ----

bool QVideoWidget::openChannel(QFileReader* reader)
{
    if (!reader || isOpen)
        return false;
    reader_ = reader;
    FileInfoRecord info = {};
    reader->getFileInfo(&info);
    doubleAudioBlock = info.oneChannelPerFile != 0;
    reader->rewind();
    width_ = reader->videoWidth();
    height_ = reader->videoHeight();
    if (!decoder_.open(reader->isH265())) {
        qDebug("initCodec failed!\r\n");
        resetChannel();
        return false;
    }
    surfaceHandle_ = uintptr_t(videoSurface_->winId());
    surfaceGone_ = false;
    drawable_ = isVisible();
    frameEvent.reset();
    readAhead_.open(reader);
    decodeStop = false;
    if (!decodeThread.create([this] { return decodeLoop(); }) || !decodeThread.resume()) {
        decodeThread.join();
        decoder_.close();
        clearVideoQueue();
        resetChannel();
        return false;
    }
    isOpen = true;
    // Only SDL draws into the surface while the channel plays.
    videoSurface_->setUpdatesEnabled(false);
    return true;
}

void QVideoWidget::closeChannel()
{
    if (!reader_)
        return;
    requestStop();
    decodeThread.join();
    decoder_.close();
    reverse_.freeBuffers();
    videoSurface_->setUpdatesEnabled(true);
    frameEvent.reset();
    clearVideoQueue();
    resetChannel();
    videoSurface_->update();
    update();
}

void QVideoWidget::requestStop()
{
    if (!reader_)
        return;
    isOpen = false;
    decodeStop = true;
    frameEvent.set();
}

void QVideoWidget::surfaceDestroyed()
{
    surfaceGone_ = true;
    frameEvent.set();
}

void QVideoWidget::clearSurface()
{
    // While the channel plays only SDL draws there: Qt paints this once, and the decode thread
    // draws its picture again for the cell's size.
    const bool updates = videoSurface_->updatesEnabled();
    videoSurface_->setUpdatesEnabled(true);
    videoSurface_->repaint();
    videoSurface_->setUpdatesEnabled(updates);
    if (decodeThread.isCreated()) {
        resizePending_ = true;
        frameEvent.set();
    }
}

// ---- the queue ----

int QVideoWidget::queuedFrames() const
{
    return videoQueue.size();
}

int QVideoWidget::queuedKeyFrames() const
{
    return videoQueue.keyFrames();
}

void QVideoWidget::appendFrames(std::vector<QueuedFrame>&& frames)
{
    videoQueue.append(std::move(frames));
    frameEvent.set();
}

void QVideoWidget::clearVideoQueue()
{
    videoQueue.clear();
}

void QVideoWidget::restartDecoding()
{
    videoQueue.restart();
    frameEvent.set();
}

void QVideoWidget::wake()
{
    frameEvent.set();
}

// ---- snapshots ----

void QVideoWidget::serveSnapshot()
{
    std::unique_lock<std::mutex> request(snapshotLock_);
    if (!snapshotWanted_)
        return;
    bool saved = false;
    if (sdlReady_ && !decodeStop && !surfaceGone_) {
        std::lock_guard<std::mutex> guard(renderLock());
        saved = !drawingEnded() && view_.saveBmp(snapshotPath_);
    }
    snapshotSaved_ = saved;
    snapshotWanted_ = false;
    request.unlock();
    snapshotDone_.notify_all();
}

bool QVideoWidget::saveSnapshot(const QString& path)
{
    if (!isOpen || !sdlReady_)
        return false;
    std::unique_lock<std::mutex> request(snapshotLock_);
    snapshotPath_ = path;
    snapshotSaved_ = false;
    snapshotWanted_ = true;
    frameEvent.set();
    const bool answered = snapshotDone_.wait_for(request, kSnapshotWait, [this] { return !snapshotWanted_; });
    if (!answered) {
        snapshotWanted_ = false;
        return false;
    }
    return snapshotSaved_;
}

// ---- Qt events ----

void QVideoWidget::mousePressEvent(QMouseEvent* event)
{
    if (reader_) {
        setFocus();
        panel_->selectChannel(index_);
    }
    QWidget::mousePressEvent(event);
}

// The panel's event filter handles the double-click (maximise and restore); it is not taken as
// a second press, which would select this channel again after a restore selected the first.
void QVideoWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

// The border lies wholly inside the widget, around the video surface: the selected channel's in
// the focus colour (the theme's accent), the others' in the border colour.
void QVideoWidget::paintEvent(QPaintEvent*)
{
    if (borderWidth <= 0)
        return;
    QPainter painter(this);
    const QColor colour = isSelected ? focusColor_ : borderColor;
    const QRect all = rect();
    const int w = std::min(borderWidth, std::min(all.width(), all.height()) / 2);
    painter.fillRect(QRect(all.left(), all.top(), all.width(), w), colour);
    painter.fillRect(QRect(all.left(), all.bottom() - w + 1, all.width(), w), colour);
    painter.fillRect(QRect(all.left(), all.top(), w, all.height()), colour);
    painter.fillRect(QRect(all.right() - w + 1, all.top(), w, all.height()), colour);
}

void QVideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    videoSurface_->setGeometry(rect().adjusted(kSurfaceInset, kSurfaceInset, -kSurfaceInset, -kSurfaceInset));
    // The decode thread owns the SDL objects; it remakes them for the new size.
    if (decodeThread.isCreated()) {
        resizePending_ = true;
        frameEvent.set();
    }
}

void QVideoWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    drawable_ = true;
}

void QVideoWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    drawable_ = false;
}
