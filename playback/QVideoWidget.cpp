// QVideoWidget: a channel's queue and reading steps, its decode thread and its SDL drawing.
#include "playback/QVideoWidget.h"

#include "app/core/AppSettings.h"
#include "playback/QVideoPanel.h"
#include "playback/RenderLock.h"
#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"
#include "reader/Records.h"

#include <QDebug>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>

#include <chrono>

namespace {
// A step that meets this many audio frames returns even without video.
constexpr int kAudioFramesPerStep = 25;
// How long the idle decode thread sleeps when no frame and no request wakes it.
constexpr uint32_t kIdleWaitMs = 20;
// How long the GUI waits for the decode thread to read a snapshot back.
constexpr auto kSnapshotWait = std::chrono::seconds(5);
// The queue limit of a channel whose reader reports no frame rate.
constexpr int kFallbackQueueLimit = 25;
constexpr int kSurfaceInset = 2;

uint8_t frameTypeOf(const QMemUnit& unit)
{
    FrameHeader header;
    return decodeRecordHeader(unit, header) ? header.type() : 0;
}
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
    videoSurface_->setGeometry(rect().adjusted(kSurfaceInset, kSurfaceInset, -kSurfaceInset,
                                               -kSurfaceInset));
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
    isMaster = false;
    lastTimestamp_ = 0;
    reader_ = nullptr;
    currentUnit_.reset();
    width_ = 0;
    height_ = 0;
    picturesShown_ = 0;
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
    drawable_ = isVisible();
    frameEvent.reset();
    // The first frames are queued now; the decode thread shows the first picture as it starts.
    readStep(false);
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
    isOpen = false;
    decodeStop = true;
    frameEvent.set();
    decodeThread.join();
    decoder_.close();
    videoSurface_->setUpdatesEnabled(true);
    frameEvent.reset();
    clearVideoQueue();
    resetChannel();
    videoSurface_->update();
    update();
}

// ---- the queue and the reading steps ----

int QVideoWidget::queuedFrames() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return int(videoQueue.size());
}

int QVideoWidget::queueLimit() const
{
    if (!reader_)
        return 0;
    const int limit = reader_->frameRate();
    return limit > 0 ? limit : kFallbackQueueLimit;
}

bool QVideoWidget::queueIsFull() const
{
    return queuedFrames() >= queueLimit();
}

void QVideoWidget::appendVideo(QMemUnit* unit)
{
    {
        std::lock_guard<std::mutex> guard(queueLock);
        videoQueue.push_back(unit);
    }
    frameEvent.set();
}

void QVideoWidget::clearVideoQueue()
{
    std::lock_guard<std::mutex> guard(queueLock);
    for (QMemUnit* unit : videoQueue)
        delete unit;
    videoQueue.clear();
}

bool QVideoWidget::readStep(bool force)
{
    if (!reader_)
        return true;
    // Never more than one second of undecoded video.
    if (queueIsFull())
        return true;
    // A channel ahead of the master's decoded time waits for it.
    if (!isMaster && !force && panel_->playClock.load() < lastTimestamp_.load())
        return true;
    bool gotVideo = false;
    bool gotAudio = false;
    int audioFrames = 0;
    int videoFrames = 0;
    for (;;) {
        QMemUnit* raw = nullptr;
        if (!reader_->readFrame(0, &raw, false) || !raw) {
            delete raw;
            return false;
        }
        std::unique_ptr<QMemUnit> unit(raw);
        switch (frameTypeOf(*unit)) {
        case FrameVideo:
            appendVideo(unit.release());
            gotVideo = true;
            ++videoFrames;
            break;
        case FrameAudio:
            if (panel_->audioChannel.load() == index_ && panel_->speed.load() == 0 &&
                panel_->playState.load() != QVideoPanel::Paused) {
                panel_->queueAudio(std::move(unit));
                gotAudio = true;
            }
            ++audioFrames;
            break;
        case FrameGps:
            if (isMaster)
                panel_->handleGpsFrame(*unit);
            break;
        default:
            break;
        }
        if (audioFrames >= kAudioFramesPerStep)
            return true;
        // The master with audio reads on until the step has brought audio for the sound card,
        // but not past one second of video: a file whose header promises audio it does not
        // hold must not be read whole in one step.
        if (isMaster && reader_->hasAudio() && appSettings().Audio.load() && !force && !gotAudio &&
            videoFrames < queueLimit())
            continue;
        if (gotVideo)
            return true;
    }
}

QVideoWidget::Read QVideoWidget::readFastFrame(int step)
{
    QMemUnit* raw = nullptr;
    if (!reader_->readFrame(step, &raw, false) || !raw) {
        delete raw;
        return Read::Stop;
    }
    std::unique_ptr<QMemUnit> unit(raw);
    switch (frameTypeOf(*unit)) {
    case FrameVideo:
        appendVideo(unit.release());
        return Read::Video;
    case FrameGps:
        panel_->handleGpsFrame(*unit);
        return Read::Other;
    default:
        return Read::Other;
    }
}

// One fast step: the first read jumps with the reader's step (to the next or previous second
// when key frames only), then the reader goes on in file order until the step has a video frame,
// so that audio and GPS frames between the pictures do not slow the picture rate down.
bool QVideoWidget::readFast(int firstStep)
{
    int step = firstStep;
    for (;;) {
        switch (readFastFrame(step)) {
        case Read::Stop:
            return false;
        case Read::Video:
            return true;
        case Read::Other:
            step = 0;
            break;
        }
    }
}

bool QVideoWidget::readForward(bool keyFramesOnly)
{
    if (!reader_)
        return true;
    if (queueIsFull())
        return true;
    if (!isMaster && panel_->playClock.load() < lastTimestamp_.load())
        return true;
    return readFast(keyFramesOnly ? 1 : 0);
}

bool QVideoWidget::readBackward()
{
    if (!reader_)
        return true;
    if (queueIsFull())
        return true;
    // Already further back than the master.
    if (!isMaster && panel_->playClock.load() > lastTimestamp_.load())
        return true;
    return readFast(-1);
}

// ---- decoding ----

bool QVideoWidget::decodeUnit(const QMemUnit& unit)
{
    FrameHeader header;
    if (!decodeRecordHeader(unit, header))
        return false;
    if (header.length == 0) {
        qDebug("Hi264DecFrame : data len is zero!\r\n");
        return false;
    }
    // Longer than a unit, or longer than what the unit really holds: dropped.
    if (header.length > VideoDecoder::kMaxPayload ||
        header.length > unit.length - kRecordHeaderSize || !decoder_.isOpen())
        return false;
    lastTimestamp_ = header.timestamp;
    if (isMaster)
        panel_->playClock.store(header.timestamp, std::memory_order_seq_cst);
    decoder_.decode(unit.data + kRecordHeaderSize, header.length, [this](const Yuv420Picture& p) {
        if (!drawable_ || !sdlReady_)
            return;
        std::lock_guard<std::mutex> guard(renderLock());
        if (view_.show(p))
            ++picturesShown_;
    });
    return true;
}

std::unique_ptr<QMemUnit> QVideoWidget::takeFirstUnit()
{
    std::lock_guard<std::mutex> guard(queueLock);
    if (videoQueue.empty())
        return nullptr;
    std::unique_ptr<QMemUnit> unit(videoQueue.front());
    videoQueue.pop_front();
    return unit;
}

void QVideoWidget::makeSdl()
{
    std::lock_guard<std::mutex> guard(renderLock());
    const bool made = view_.create(surfaceHandle_, width_, height_);
    sdlReady_ = made;
    rendererAccelerated_ = made && view_.isAccelerated();
    if (!made)
        qDebug("createSDL failed!\r\n");
}

uint32_t QVideoWidget::decodeLoop()
{
    makeSdl();
    while (!decodeStop) {
        if (resizePending_.exchange(false))
            makeSdl();
        serveSnapshot();
        if (queuedFrames() == 0) {
            frameEvent.wait(kIdleWaitMs);
            continue;
        }
        std::lock_guard<std::mutex> guard(decodeLock);
        currentUnit_ = takeFirstUnit();
        if (currentUnit_)
            decodeUnit(*currentUnit_);
    }
    {
        std::lock_guard<std::mutex> guard(renderLock());
        sdlReady_ = false;
        view_.destroy();
    }
    currentUnit_.reset();
    // A snapshot asked for while the thread was ending gets its answer.
    serveSnapshot();
    return 0;
}

// ---- snapshots ----

void QVideoWidget::serveSnapshot()
{
    std::unique_lock<std::mutex> request(snapshotLock);
    if (!snapshotWanted_)
        return;
    bool saved = false;
    if (sdlReady_ && !decodeStop) {
        std::lock_guard<std::mutex> guard(renderLock());
        saved = view_.saveBmp(snapshotPath_);
    }
    snapshotSaved_ = saved;
    snapshotWanted_ = false;
    request.unlock();
    snapshotDone.notify_all();
}

bool QVideoWidget::saveSnapshot(QString& path)
{
    path = QString::asprintf("%s/capture_%d.bmp", qPrintable(QDir::tempPath()), index_);
    if (!isOpen || !sdlReady_)
        return false;
    std::unique_lock<std::mutex> request(snapshotLock);
    snapshotPath_ = path;
    snapshotSaved_ = false;
    snapshotWanted_ = true;
    frameEvent.set();
    const bool answered =
        snapshotDone.wait_for(request, kSnapshotWait, [this] { return !snapshotWanted_; });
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

void QVideoWidget::paintEvent(QPaintEvent*)
{
    if (borderWidth == 0)
        return;
    QPainter painter(this);
    QPen pen(isSelected ? focusColor_ : borderColor);
    pen.setWidth(borderWidth);
    painter.setPen(pen);
    painter.drawRect(rect());
}

void QVideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    videoSurface_->setGeometry(rect().adjusted(kSurfaceInset, kSurfaceInset, -kSurfaceInset,
                                               -kSurfaceInset));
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
