// QVideoPanel: layout, channel selection, start and stop of playback, speed, GPS, and the two
// playback threads.
#include "playback/QVideoPanel.h"

#include "app/core/AppSettings.h"
#include "catalogue/QDiskVideo.h"
#include "playback/AudioOutput.h"
#include "playback/QVideoWidget.h"
#include "playback/ReadPacing.h"
#include "playback/RenderLock.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>

namespace {
// How long an idle playback thread sleeps before it looks again.
constexpr uint32_t kIdlePollMs = 1;
constexpr int kMaxChannels = 8;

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
    resetPlaybackState();
    initControl();
    initForm();
    showAllVideo();
    decoderStates = std::make_unique<AudioDecoderStates>();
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
    selectChannel(0);
}

void QVideoPanel::maximise(QVideoWidget* widget)
{
    videoMax = true;
    hideAllVideo();
    gridLayout->addWidget(widget, 0, 0);
    widget->show();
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

// ---- channel selection ----

void QVideoPanel::chooseFrameTimes(QVideoWidget*& candidate)
{
    candidate = nullptr;
    for (QVideoWidget* widget : qAsConst(videoList)) {
        QFileReader* reader = widget->reader();
        if (!reader)
            continue;
        const int interval = reader->frameInterval();
        const int rate = reader->frameRate();
        if (!candidate)
            candidate = widget;
        if (minFrameInterval == 0 || minFrameInterval > interval) {
            minFrameInterval = interval;
            candidate = widget;
        }
        if (maxFrameRate == 0 || maxFrameRate < rate)
            maxFrameRate = rate;
    }
}

void QVideoPanel::selectChannel(int i)
{
    QVideoWidget* selected = videoWidget(i);
    if (!selected)
        return;
    currentWidget = selected;
    for (QVideoWidget* widget : qAsConst(videoList)) {
        const bool wasSelected = widget->isSelected.exchange(false);
        widget->isMaster = false;
        if (wasSelected && widget != selected)
            widget->update();
    }
    selected->isSelected = true;
    selected->update();

    QFileReader* reader = selected->reader();
    bool masterByAudio = false;
    if (appSettings().Audio && reader && reader->hasAudio()) {
        audioChannel = selected->index();
        audioType = reader->audioType();
        selected->isMaster = true;
        masterByAudio = true;
        if (playState != Paused && speed == 0)
            startAudioOutput();
    } else {
        audioChannel = -1;
        stopAudioOutput();
    }
    QVideoWidget* candidate = nullptr;
    chooseFrameTimes(candidate);
    if (!masterByAudio && candidate)
        candidate->isMaster = true;
}

// ---- audio output ----

void QVideoPanel::startAudioOutput()
{
    if (audioOutput_ && !audioOutput_->isPlaying())
        audioOutput_->startOutput();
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

bool QVideoPanel::startPlayback(QDayVideo* day, QDiskVideo* recording)
{
    // A paused playback still has its threads: stop it as well as a running one.
    if (playState != Stopped)
        stopPlayback();
    if (!day || !recording)
        return false;
    ensureSdlVideo();
    recordingChannels = channelCountOf(*recording);
    int opened = 0;
    for (int i = 0; i < kMaxChannels && i < videoList.size() && i < recordingChannels; ++i) {
        if (videoList.at(i)->openChannel(recording->reader(i)))
            ++opened;
    }
    currentDay = day;
    currentRecording = recording;
    QVideoWidget* selected = currentWidget.load();
    selectChannel(selected ? selected->index() : 0);
    setSpeed(speed);

    selected = currentWidget.load();
    audioOutput_ = createAudioOutput();
    const uint32_t block = selected && selected->doubleAudioBlock ? AudioOutput::kDoubleBlock
                                                                  : AudioOutput::kSingleBlock;
    if (!audioOutput_ || !audioOutput_->createOutput(uintptr_t(winId()), block)) {
        // No sound device: playback goes on silent until the program ends.
        appSettings().Audio = false;
        audioOutput_.reset();
    }
    // Without a single channel that opened there is nothing to pace or to end.
    if (opened == 0 || !startThreads()) {
        closeAllChannels();
        if (audioOutput_)
            audioOutput_->closeOutput();
        audioOutput_.reset();
        resetPlaybackState();
        qDebug("StartWorkThread failed!!!");
        return false;
    }
    playState = Playing;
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
    QVideoWidget* selected = currentWidget.load();
    if (appSettings().Audio && speed == 0 && selected && selected->reader() &&
        selected->reader()->hasAudio())
        startAudioOutput();
    return true;
}

void QVideoPanel::closeAllChannels()
{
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
    playClock = 1;
    audioChannel = -1;
    audioType = 0;
    playState = Stopped;
    minFrameInterval = 0;
    maxFrameRate = 0;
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
}

// ---- speed ----

void QVideoPanel::setSpeed(int step)
{
    if (!currentDay || !currentRecording || !pacing::isAcceptedSpeed(step))
        return;
    QFileReader* first = currentRecording->reader(0);
    const int v = pacing::playableSpeed(step, first && first->indexEntryCount() > 0);
    speed = v;
    keyFramesOnly = pacing::isKeyFramesOnly(v);
    if (v != 0) {
        stopAudioOutput();
        drainAudioQueue();
    } else if (audioChannel >= 0 && playState != Paused) {
        startAudioOutput();
    }
}

// ---- GPS ----

void QVideoPanel::handleGpsFrame(const QMemUnit& unit)
{
    bool filled = false;
    {
        std::lock_guard<std::mutex> guard(gpsLock);
        filled = fillLatestFix(unit, gpsFix);
    }
    if (filled)
        emit eventUpdateGpsData();
}

GpsLatestFix QVideoPanel::latestFix() const
{
    std::lock_guard<std::mutex> guard(gpsLock);
    return gpsFix;
}

// ---- queues and steps ----

void QVideoPanel::queueAudio(std::unique_ptr<QMemUnit> unit)
{
    std::lock_guard<std::mutex> guard(audioLock);
    audioQueue.push_back(unit.release());
}

int QVideoPanel::queuedAudioFrames() const
{
    std::lock_guard<std::mutex> guard(audioLock);
    return int(audioQueue.size());
}

void QVideoPanel::drainAudioQueue()
{
    std::lock_guard<std::mutex> guard(audioLock);
    for (QMemUnit* unit : audioQueue)
        delete unit;
    audioQueue.clear();
}

bool QVideoPanel::stepAllChannels()
{
    if (!currentDay)
        return true;
    std::lock_guard<std::mutex> guard(panelLock);
    int failed = 0;
    for (QVideoWidget* widget : qAsConst(videoList)) {
        if (widget->reader() && !widget->readStep(false))
            ++failed;
    }
    return failed == 0;
}

bool QVideoPanel::fastStep(bool forward)
{
    if (!currentDay)
        return true;
    const bool keyFrames = keyFramesOnly;
    std::lock_guard<std::mutex> guard(panelLock);
    int failed = 0;
    for (QVideoWidget* widget : qAsConst(videoList)) {
        if (!widget->reader())
            continue;
        const bool ok = forward ? widget->readForward(keyFrames) : widget->readBackward();
        if (!ok)
            ++failed;
    }
    return failed == 0;
}

bool QVideoPanel::audioDrivesPace() const
{
    QVideoWidget* selected = currentWidget.load();
    return appSettings().Audio && audioOutput_ && speed == 0 && selected && selected->reader() &&
           selected->reader()->hasAudio();
}

// ---- the playback threads ----

uint32_t QVideoPanel::ReadDataProc()
{
    pacing::StepDeadline deadline;
    deadline.restart(pacing::StepDeadline::Clock::now());
    while (!stopRequested) {
        if (audioDrivesPace() || playState == Paused) {
            wakeEvent.wait(kIdlePollMs);
            deadline.restart(pacing::StepDeadline::Clock::now());
            continue;
        }
        const int stepSpeed = speed;
        bool stepped = true;
        if (stepSpeed > 0)
            stepped = fastStep(true);
        else if (stepSpeed < 0)
            stepped = fastStep(false);
        else
            stepped = stepAllChannels();
        const int wait =
            pacing::waitAfterStep(stepSpeed, keyFramesOnly, minFrameInterval, maxFrameRate);
        drainAudioQueue();
        if (!stepped)
            break;
        wakeEvent.wait(deadline.advance(wait, pacing::StepDeadline::Clock::now()));
    }
    // Ended by itself (a channel's file ended): the main window moves on.
    if (!stopRequested && !audioDrivesPace())
        emit eventVideoPlayOver();
    readThreadRunning = false;
    return 0;
}

uint32_t QVideoPanel::AudioProc()
{
    while (!stopRequested) {
        QVideoWidget* selected = currentWidget.load();
        const bool audioPlays = speed == 0 && appSettings().Audio && audioOutput_ && selected &&
                                selected->reader() && selected->reader()->hasAudio() &&
                                playState != Paused;
        if (!audioPlays) {
            sleepMilliseconds(kIdlePollMs);
            continue;
        }
        std::unique_ptr<QMemUnit> unit;
        {
            std::lock_guard<std::mutex> guard(audioLock);
            if (!audioQueue.empty()) {
                unit.reset(audioQueue.front());
                audioQueue.pop_front();
            }
        }
        if (unit) {
            uint32_t blocks = audioOutput_->playAudioUnit(*unit, *decoderStates, audioType);
            unit.reset();
            // One notification per block the frame filled (at least one), so that frames longer
            // than a block do not run ahead of the sound card; a stop or pause ends the wait.
            do {
                audioOutput_->event().wait(AutoResetEvent::kInfinite);
            } while (--blocks > 0 && audioOutput_->isPlaying() && !stopRequested);
        } else if (!stepAllChannels()) {
            break;
        }
    }
    if (audioOutput_) {
        audioOutput_->stopOutput();
        audioOutput_->event().set();
    }
    if (!stopRequested && audioDrivesPace())
        emit eventVideoPlayOver();
    audioThreadRunning = false;
    return 0;
}
