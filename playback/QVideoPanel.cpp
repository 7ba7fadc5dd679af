// QVideoPanel: layout, channel selection, and the forwarding of playback to the session.
#include "playback/QVideoPanel.h"

#include "platform/NativeWindows.h"
#include "playback/QVideoWidget.h"
#include "playback/SdlChannelView.h"

#include <QEvent>
#include <QGridLayout>

#include <vector>

QVideoPanel::QVideoPanel(QWidget* parent) : QWidget(parent)
{
    SdlChannelView::prepareHints();
    initControl();
    initForm();
    showAllVideo();
    connect(&session_, &PlaybackSession::eventStarted, this, &QVideoPanel::onStarted);
    connect(&session_, &PlaybackSession::eventStartFailed, this, [this] {
        onStopped();
        emit eventPlaybackFailed();
    });
    connect(&session_, &PlaybackSession::eventVideoPlayOver, this, [this] { emit eventVideoPlayOver(); });
    connect(&session_, &PlaybackSession::eventUpdateGpsData, this, [this] { emit eventUpdateGpsData(); });
    connect(&session_, &PlaybackSession::eventMomentMoved, this, [this] { emit eventMomentMoved(); });
    connect(&session_, &PlaybackSession::eventKeyFramesFound, this, [this] { emit eventKeyFramesFound(); });
    // Told at once (a direct connection: it only sets a flag), so that the drawing thread stops
    // drawing into a window that is gone before anything else happens.
    connect(new NativeWindowWatch(this), &NativeWindowWatch::windowDestroyed, this,
            &QVideoPanel::onNativeWindowDestroyed);
}

QVideoPanel::~QVideoPanel()
{
    session_.stop();
    // The cells are destroyed after the session, as children of this widget.
    for (QVideoWidget* widget : qAsConst(videoList_))
        widget->leavePanel();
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
        videoList_.append(widget);
    }
}

void QVideoPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The channels' SDL objects are made now, so that the first playback draws at once.
    session_.prepare();
}

QVideoWidget* QVideoPanel::videoWidget(int i) const
{
    return i >= 0 && i < videoList_.size() ? videoList_.at(i) : nullptr;
}

void QVideoPanel::hideAllVideo()
{
    for (QVideoWidget* widget : qAsConst(videoList_)) {
        gridLayout->removeWidget(widget);
        widget->hide();
    }
}

void QVideoPanel::changeVideo(int index, int n)
{
    int row = 0;
    int column = 0;
    int placed = 0;
    for (int i = index; i < videoList_.size() && placed < n * n; ++i, ++placed) {
        gridLayout->addWidget(videoList_.at(i), row, column);
        videoList_.at(i)->show();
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
    // Stopped, a cell keeps its channel's last picture while the layout shows it; a channel laid
    // out away forgets it, so that it is black when a later layout shows it again.
    if (!isRecordingOpen()) {
        for (QVideoWidget* widget : qAsConst(videoList_)) {
            if (widget->isHidden())
                session_.drawing().clear(widget->index());
        }
    }
    if (!isVisible())
        return;
    gridLayout->activate();
    for (QVideoWidget* widget : qAsConst(videoList_)) {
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
    auto* widget = qobject_cast<QVideoWidget*>(watched);
    if (event->type() == QEvent::MouseButtonDblClick && widget && videoList_.contains(widget)) {
        if (doubleClickAsksFullScreen_) {
            selectChannel(widget->index());
            emit eventFullScreenAsked();
        } else if (videoMax) {
            showAllVideo();
        } else {
            maximise(widget);
        }
        widget->setFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void QVideoPanel::onNativeWindowDestroyed(quintptr window)
{
    session_.drawing().surfaceDestroyed(uintptr_t(window));
}

// ---- channel selection ----

void QVideoPanel::selectChannel(int i)
{
    QVideoWidget* selected = videoWidget(i);
    if (!selected)
        return;
    current_ = selected;
    for (QVideoWidget* widget : qAsConst(videoList_)) {
        if (widget->isSelected && widget != selected) {
            widget->isSelected = false;
            widget->update();
        }
    }
    selected->isSelected = true;
    selected->update();
    session_.selectChannel(i);
}

// ---- playback ----

bool QVideoPanel::startPlayback(QDayVideo* day, QDiskVideo* recording)
{
    if (isRecordingOpen())
        stopPlayback();
    for (QVideoWidget* widget : qAsConst(videoList_)) {
        widget->prepareForPlayback();
        widget->tellSurface();
    }
    if (session_.start(day, recording) != 0)
        return true;
    onStopped();
    return false;
}

void QVideoPanel::onStarted(int)
{
    // Only SDL draws into the surfaces of the channels that play.
    for (QVideoWidget* widget : qAsConst(videoList_))
        widget->setPlaying(widget->isOpen);
    // The channel selected before stays so if the recording has it; else the first is selected.
    const QVideoWidget* selected = currentWidget.load();
    if (!selected || !selected->reader())
        selectChannel(0);
    emit eventPlaybackStarted();
}

void QVideoPanel::stopPlayback()
{
    if (!isRecordingOpen())
        return;
    // The channels that played keep their last picture on screen: SDL alone draws there still.
    std::vector<bool> played;
    for (QVideoWidget* widget : qAsConst(videoList_))
        played.push_back(widget->isOpen);
    session_.stop();
    for (int i = 0; i < videoList_.size(); ++i) {
        if (!played[size_t(i)])
            videoList_.at(i)->setPlaying(false);
    }
}

void QVideoPanel::onStopped()
{
    for (QVideoWidget* widget : qAsConst(videoList_))
        widget->setPlaying(false);
}

void QVideoPanel::setSpeed(int step)
{
    session_.setSpeed(step);
}

void QVideoPanel::pause()
{
    session_.pause();
}

void QVideoPanel::resume()
{
    session_.resume();
}

void QVideoPanel::seekToSecond(int second)
{
    session_.seekToSecond(second);
}

void QVideoPanel::seekToMoment(int64_t moment)
{
    session_.seekToMoment(moment);
}

void QVideoPanel::stepFrame(int direction)
{
    session_.stepFrame(direction);
}
