// QVideoPanel: layout, channel selection, start and stop of playback, speed, pause, seek and frame
// steps, and the moment being played. The playback threads are in PanelThreads.cpp.
#include "playback/QVideoPanel.h"

#include "base/AppSettings.h"
#include "catalogue/QDiskVideo.h"
#include "platform/MemoryRelease.h"
#include "platform/NativeWindows.h"
#include "playback/AudioOutput.h"
#include "playback/QVideoWidget.h"
#include "playback/RenderLock.h"
#include "playback/SdlChannelView.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int kMaxChannels = 8;
constexpr int64_t kSecondMs = 1000;
// Playback that ends less than this far (in the recording) from where it started ended at once.
constexpr int64_t kEndsAtOnceMs = 300;

bool hasKeyFrameIndex(const QDiskVideo& recording)
{
    const QFileReader* first = recording.reader(0);
    return first && first->indexEntryCount() > 0;
}

int channelCountOf(const QDiskVideo& recording)
{
    if (recording.multiFile)
        return recording.filePaths.size();
    // The information pass may not have read the count yet: the open readers tell it then.
    return recording.channels > 0 ? recording.channels : recording.readers.size();
}
}  // namespace

QVideoPanel::QVideoPanel(QWidget* parent) : QWidget(parent)
{
    SdlChannelView::prepareHints();
    resetPlaybackState();
    initControl();
    initForm();
    showAllVideo();
    decoderStates = std::make_unique<AudioDecoderStates>();
    // Told at once (a direct connection: it only sets flags), so that the decode threads stop
    // drawing into a window that is gone before anything else happens.
    connect(new NativeWindowWatch(this), &NativeWindowWatch::windowDestroyed, this,
            &QVideoPanel::onNativeWindowDestroyed);
}

QVideoPanel::~QVideoPanel()
{
    stopPlayback();
}

// ---- layout ----

void QVideoPanel::initControl()
{
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setSpacing(1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
}

void QVideoPanel::initForm()
{
    setStyleSheet(QStringLiteral("QFrame{border:2px solid #000000;}"
                                 "QLabel{font:75 25px;color:#F0F0F0;border:2px solid #AAAAAA;"
                                 "background:#303030;}"
                                 "QLabel:focus{border:2px solid #00BB9E;background:#555555;}"));
    for (int i = 0; i < videoCount; ++i) {
        auto* widget = new QVideoWidget(this, i, this);
        widget->setObjectName(QString("video%1").arg(i + 1));
        widget->installEventFilter(this);
        widget->setFocusPolicy(Qt::StrongFocus);
        videoList.append(widget);
    }
}

QVideoWidget* QVideoPanel::videoWidget(int i) const
{
    return i >= 0 && i < videoList.size() ? videoList.at(i) : nullptr;
}

void QVideoPanel::hideAllVideo()
{
    for (QVideoWidget* widget : qAsConst(videoList)) {
        gridLayout->removeWidget(widget);
        widget->hide();
    }
}

void QVideoPanel::changeVideo(int index, int n)
{
    int row = 0;
    int column = 0;
    int placed = 0;
    for (int i = index; i < videoList.size() && placed < n * n; ++i, ++placed) {
        gridLayout->addWidget(videoList.at(i), row, column);
        videoList.at(i)->show();
        if (++column == n) {
            column = 0;
            ++row;
        }
    }
    clearShownCells();
}

// The cells of a new layout start black: the layout takes effect at once and every channel it
// shows paints its surface black now, so that no picture of the old layout (left in the native
// windows by SDL) stays on screen until the channel draws its own.
void QVideoPanel::clearShownCells()
{
    if (!isVisible())
        return;
    gridLayout->activate();
    for (QVideoWidget* widget : qAsConst(videoList)) {
        if (widget->isVisible())
            widget->clearSurface();
    }
}

void QVideoPanel::changeVideo_1(int index)
{
    hideAllVideo();
    changeVideo(index, 1);
    selectChannel(0);
}

void QVideoPanel::changeVideo_4(int index)
{
    hideAllVideo();
    changeVideo(index, 2);
    selectChannel(0);
}

void QVideoPanel::changeVideo_9(int index)
{
    hideAllVideo();
    changeVideo(index, 3);
    selectChannel(0);
}

void QVideoPanel::showAllVideo()
{
    int n = 0;
    if (videoType == "1_1")
        n = 1;
    else if (videoType == "1_4")
        n = 2;
    else if (videoType == "1_9")
        n = 3;
    else
        return;
    videoMax = false;
    hideAllVideo();
    changeVideo(0, n);
    // The selected channel stays selected where the layout shows it (a snapshot or the sound
    // after a restore is still the channel the user chose).
    const QVideoWidget* selected = currentWidget.load();
    selectChannel(selected && selected->index() < n * n ? selected->index() : 0);
}

void QVideoPanel::maximise(QVideoWidget* widget)
{
    videoMax = true;
    hideAllVideo();
    gridLayout->addWidget(widget, 0, 0);
    widget->show();
    clearShownCells();
}

bool QVideoPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* widget = qobject_cast<QVideoWidget*>(watched);
        if (widget && videoList.contains(widget)) {
            if (videoMax)
                showAllVideo();
            else
                maximise(widget);
            widget->setFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QVideoPanel::onNativeWindowDestroyed(quintptr window)
{
    for (QVideoWidget* widget : qAsConst(videoList)) {
        if (widget->surfaceHandle() == window)
            widget->surfaceDestroyed();
    }
}

// ---- channel selection ----

void QVideoPanel::selectChannel(int i)
{
    QVideoWidget* selected = videoWidget(i);
    if (!selected)
        return;
    currentWidget = selected;
    for (QVideoWidget* widget : qAsConst(videoList)) {
        const bool wasSelected = widget->isSelected.exchange(false);
        if (wasSelected && widget != selected)
            widget->update();
    }
    selected->isSelected = true;
    selected->update();

    QFileReader* reader = selected->reader();
    const int heard = appSettings().Audio && reader && reader->hasAudio() ? selected->index() : -1;
    if (heard >= 0)
        audioType = reader->audioType();
    if (audioChannel.exchange(heard) != heard)
        drainAudioQueue();
    if (audioDrivesPace() && playState == Playing)
        restartAudioOutput();
    else
        stopAudioOutput();
}

// ---- audio output ----

bool QVideoPanel::audioDrivesPace() const
{
    const QVideoWidget* selected = currentWidget.load();
    const QFileReader* reader = selected ? selected->reader() : nullptr;
    return appSettings().Audio && audioOutput_ && speed == 0 && reader && reader->hasAudio();
}

void QVideoPanel::restartAudioOutput()
{
    if (!audioOutput_)
        return;
    // Started afresh, the ring holds nothing from before: no old sound is played again.
    audioOutput_->stopOutput();
    audioOutput_->startOutput();
    audioOutput_->event().set();
}

void QVideoPanel::stopAudioOutput()
{
    if (!audioOutput_)
        return;
    if (audioOutput_->isPlaying())
        audioOutput_->stopOutput();
    audioOutput_->event().set();
}

void QVideoPanel::setVolume(int value)
{
    if (audioOutput_)
        audioOutput_->setVolume(value);
}

// ---- start and stop ----

int64_t QVideoPanel::startMomentFor(QDiskVideo* recording) const
{
    std::lock_guard<std::mutex> guard(momentLock);
    if (speedsteps::rate(speed) > 0)
        return originTimestamp_;
    // Backward from the end: played from its start, it would end at once.
    const QFileReader* first = recording->reader(0);
    const int seconds = recording->durationSeconds > 0 ? recording->durationSeconds
        : first                                        ? first->duration()
                                                       : 0;
    return originTimestamp_ + std::max(seconds, 0) * kSecondMs + kSecondMs - 1;
}

int QVideoPanel::openChannels(QDiskVideo* recording)
{
    recordingChannels = channelCountOf(*recording);
    int opened = 0;
    int64_t origin = -1;
    QStringList paths;
    for (int i = 0; i < kMaxChannels && i < videoList.size() && i < recordingChannels; ++i) {
        QVideoWidget* widget = videoList.at(i);
        if (!widget->openChannel(recording->reader(i)))
            continue;
        ++opened;
        paths << widget->reader()->path();
        const int64_t first = widget->readAhead().firstTimestamp();
        origin = origin < 0 ? first : std::min(origin, first);
    }
    files_.start(paths);
    std::lock_guard<std::mutex> guard(momentLock);
    originKnown_ = true;
    originTimestamp_ = std::max<int64_t>(origin, 0);
    originDateTime_ = recording->start;
    return opened;
}

void QVideoPanel::startClock(QDiskVideo* recording)
{
    // The speed chosen for this playback (normal, unless one was chosen while stopped).
    const int step = speedsteps::playable(speed, hasKeyFrameIndex(*recording));
    speed = step;
    keyFramesOnly = speedsteps::isKeyFramesOnly(step);
    readMode_ = int(speedsteps::readMode(step));
    const int64_t start = startMomentFor(recording);
    // The clock waits for the channels to be able to draw (see releaseStartHold).
    startHold_ = true;
    clock_.start(start, speedsteps::rate(step), true);
    segmentStart_ = start;
    endReason_ = int(EndReason::None);
    std::lock_guard<std::mutex> guard(panelLock);
    restartChannels(start);
}

void QVideoPanel::createAudio()
{
    const QVideoWidget* selected = currentWidget.load();
    audioOutput_ = createAudioOutput();
    const uint32_t block =
        selected && selected->doubleAudioBlock ? AudioOutput::kDoubleBlock : AudioOutput::kSingleBlock;
    if (!audioOutput_ || !audioOutput_->createOutput(uintptr_t(winId()), block)) {
        // No sound device: playback goes on silent until the program ends.
        appSettings().Audio = false;
        audioOutput_.reset();
    }
}

bool QVideoPanel::startPlayback(QDayVideo* day, QDiskVideo* recording)
{
    // A paused playback still has its threads: stop it as well as a running one.
    if (playState != Stopped)
        stopPlayback();
    if (!day || !recording)
        return false;
    ensureSdlVideo();
    const int opened = openChannels(recording);
    currentDay = day;
    currentRecording = recording;
    // The channel selected before stays so if the recording has it.
    QVideoWidget* selected = currentWidget.load();
    selectChannel(selected && selected->reader() ? selected->index() : 0);
    startClock(recording);
    createAudio();
    playState = Playing;
    // Without a single channel that opened there is nothing to play or to end.
    if (opened == 0 || !startThreads()) {
        closeAllChannels();
        if (audioOutput_)
            audioOutput_->closeOutput();
        audioOutput_.reset();
        resetPlaybackState();
        qDebug("StartWorkThread failed!!!");
        return false;
    }
    if (audioDrivesPace())
        restartAudioOutput();
    return true;
}

bool QVideoPanel::startThreads()
{
    stopRequested = false;
    readThreadRunning = true;
    audioThreadRunning = true;
    wakeEvent.reset();
    if (!readThread.create([this] { return ReadDataProc(); })) {
        qDebug("Create ReadDataProc failed! error = %d\r\n", readThread.lastError());
        stopRequested = true;
        return false;
    }
    if (!audioThread.create([this] { return AudioProc(); })) {
        qDebug("Create AudioProc failed! error = %d\r\n", audioThread.lastError());
        stopRequested = true;
        readThread.join();  // never resumed: it ends without running
        return false;
    }
    readThread.resume();
    audioThread.resume();
    return true;
}

void QVideoPanel::closeAllChannels()
{
    for (QVideoWidget* widget : qAsConst(videoList))
        widget->requestStop();
    for (QVideoWidget* widget : qAsConst(videoList))
        widget->closeChannel();
}

void QVideoPanel::resetPlaybackState()
{
    stopRequested = true;
    readThreadRunning = false;
    audioThreadRunning = false;
    currentDay = nullptr;
    currentRecording = nullptr;
    audioChannel = -1;
    audioType = 0;
    playState = Stopped;
    // The next playback starts at normal speed unless a speed is chosen before it.
    speed = 0;
    keyFramesOnly = false;
    readMode_ = int(speedsteps::ReadMode::Frames);
    endReason_ = int(EndReason::None);
    startHold_ = false;
    files_.clear();
    clock_.start(0, 1, true);
    {
        std::lock_guard<std::mutex> guard(momentLock);
        originKnown_ = false;
        originTimestamp_ = 0;
        originDateTime_ = QDateTime();
    }
    std::lock_guard<std::mutex> guard(gpsLock);
    pendingFixes.clear();
}

void QVideoPanel::stopPlayback()
{
    if (!currentDay || playState == Stopped)
        return;
    stopRequested = true;
    readThreadRunning = false;
    audioThreadRunning = false;
    wakeEvent.set();
    drainAudioQueue();
    stopAudioOutput();
    readThread.join();
    audioThread.join();
    // A step that was under way when the stop came may have queued audio after the drain.
    drainAudioQueue();
    closeAllChannels();
    if (audioOutput_)
        audioOutput_->closeOutput();
    audioOutput_.reset();
    resetPlaybackState();
    // The frames and pictures of this playback were freed on several threads; their memory goes
    // back to the system instead of staying with the allocator.
    returnFreedMemory();
}

// ---- speed, pause, seek and frame steps ----

void QVideoPanel::setSpeed(int step)
{
    if (!speedsteps::isStep(step))
        return;
    if (!currentDay) {
        // Chosen while stopped: the next playback starts at this speed.
        speed = step;
        keyFramesOnly = speedsteps::isKeyFramesOnly(step);
        return;
    }
    const int v = speedsteps::playable(step, hasKeyFrameIndex(*currentRecording));
    if (v == speed)
        return;
    speed = v;
    keyFramesOnly = speedsteps::isKeyFramesOnly(v);
    const int mode = int(speedsteps::readMode(v));
    {
        std::lock_guard<std::mutex> guard(panelLock);
        clock_.setRate(speedsteps::rate(v));
        if (readMode_.exchange(mode) != mode)
            restartChannels(clock_.now());
    }
    drainAudioQueue();
    if (audioDrivesPace() && playState == Playing)
        restartAudioOutput();
    else
        stopAudioOutput();
    wakeChannels();
}

void QVideoPanel::pause()
{
    if (!currentDay || playState != Playing)
        return;
    {
        std::lock_guard<std::mutex> guard(panelLock);
        playState = Paused;
        applyClockPause();
    }
    stopAudioOutput();
    wakeChannels();
}

void QVideoPanel::resume()
{
    if (!currentDay || playState != Paused)
        return;
    {
        std::lock_guard<std::mutex> guard(panelLock);
        playState = Playing;
        applyClockPause();
    }
    if (audioDrivesPace())
        restartAudioOutput();
    wakeChannels();
}

void QVideoPanel::applyClockPause()
{
    clock_.setPaused(playState != Playing || startHold_);
}

void QVideoPanel::seekToSecond(int second)
{
    int64_t origin = 0;
    {
        std::lock_guard<std::mutex> guard(momentLock);
        if (!originKnown_)
            return;
        origin = originTimestamp_;
    }
    seekToMoment(origin + int64_t(std::max(second, 0)) * kSecondMs);
}

void QVideoPanel::seekToMoment(int64_t moment)
{
    if (!currentDay)
        return;
    {
        std::lock_guard<std::mutex> guard(panelLock);
        clock_.moveTo(moment);
        segmentStart_ = moment;
        endReason_ = int(EndReason::None);
        restartChannels(moment);
    }
    {
        std::lock_guard<std::mutex> guard(gpsLock);
        pendingFixes.clear();
    }
    drainAudioQueue();
    if (audioDrivesPace() && playState == Playing)
        restartAudioOutput();
    wakeChannels();
}

void QVideoPanel::stepFrame(int direction)
{
    if (!currentDay || playState != Paused || direction == 0)
        return;
    QVideoWidget* channel = currentWidget.load();
    if (!channel || !channel->reader()) {
        const auto open = std::find_if(videoList.begin(), videoList.end(),
                                       [](const QVideoWidget* w) { return w->reader() != nullptr; });
        channel = open == videoList.end() ? nullptr : *open;
    }
    if (!channel)
        return;
    int interval = 0;
    {
        std::lock_guard<std::mutex> guard(panelLock);
        interval = channel->readAhead().frameInterval();
    }
    // The picture on screen, unless a seek has moved the clock away from it and its new picture
    // is not drawn yet: the step then starts from the clock.
    const int64_t now = clock_.now();
    int64_t shown = channel->lastTimestamp();
    if (shown < 0 || std::llabs(shown - now) > 2 * int64_t(std::max(interval, 1)))
        shown = now;
    // Half a frame past the neighbouring picture, so that uneven frame times still land on it.
    int64_t target = direction > 0 ? shown + interval + interval / 2 : shown - interval / 2;
    const Moment moment = playbackMoment();
    target = std::max(target, moment.timestamp - moment.offsetMs);
    if (direction > 0 && readMode() == speedsteps::ReadMode::Frames) {
        // The next pictures are read ahead already: the clock moves on to them.
        clock_.moveTo(target);
        wakeChannels();
    } else {
        seekToMoment(target);
    }
}

void QVideoPanel::restartChannels(int64_t moment)
{
    const auto mode = readMode();
    for (QVideoWidget* widget : qAsConst(videoList)) {
        if (!widget->readAhead().isOpen())
            continue;
        widget->restartDecoding();
        widget->readAhead().restart(mode, moment);
    }
    wakeEvent.set();
}

void QVideoPanel::wakeChannels()
{
    for (QVideoWidget* widget : qAsConst(videoList))
        widget->wake();
    wakeEvent.set();
}

// ---- the moment being played ----

QVideoPanel::Moment QVideoPanel::playbackMoment() const
{
    Moment moment;
    int64_t origin = 0;
    QDateTime start;
    {
        std::lock_guard<std::mutex> guard(momentLock);
        if (!originKnown_)
            return moment;
        origin = originTimestamp_;
        start = originDateTime_;
    }
    moment.open = true;
    moment.timestamp = clock_.now();
    moment.offsetMs = moment.timestamp - origin;
    moment.dateTime = start.addMSecs(moment.offsetMs);
    return moment;
}

bool QVideoPanel::endedAtOnce() const
{
    return std::llabs(clock_.now() - segmentStart_) < kEndsAtOnceMs;
}
