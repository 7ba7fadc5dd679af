// The main window's playback control flow: play, pause, resume and stop, previous and next, the
// end of a recording, speed steps, frame steps, the one-second progress, seeking with the slider,
// volume, snapshots, the enlarged view and the keys.
#include "app/QMainFrame.h"

#include "app/PlaybackKeys.h"
#include "app/QDlgKeys.h"
#include "base/QUiLanguage.h"
#include "catalogue/FileInfoPass.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QSliderEx.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "playback/SpeedSteps.h"
#include "reader/QFileReader.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDebug>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

// The time label and the slider follow the clock five times a second, so that they never lag the
// pictures by more than a fifth of a second, however fast playback runs.
constexpr int kProgressIntervalMs = 200;
constexpr int kLengthColumn = 2;
constexpr int kKeySeekSeconds = 10;
const char* const kUserProperty = "user";
const char* const kClockFormat = "hh:mm:ss";
const char* const kZeroClock = "00:00:00";
const char* const kUnknownClock = "--:--:--";

// The layout for a recording of that many channels: one, four or nine cells.
QString layoutFor(int channels)
{
    if (channels <= 1)
        return QStringLiteral("1_1");
    if (channels <= 4)
        return QStringLiteral("1_4");
    return QStringLiteral("1_9");
}

int channelsOf(const QDiskVideo& video)
{
    if (video.multiFile)
        return video.filePaths.size();
    // Before the information pass has read the count, the open readers tell it.
    return video.channels > 0 ? video.channels : video.readers.size();
}

QString playbackText(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), "FORM_PLAYBACK");
}

// What the status line says about a recording whose files went away or changed.
QString lostFilesText(QVideoPanel::EndReason reason)
{
    if (reason == QVideoPanel::EndReason::FileChanged)
        return playbackText("STATUS_FILE_CHANGED",
                            "Playback stopped: the recording's file was changed or cut.");
    return playbackText("STATUS_FILE_GONE", "Recording gone: the card was removed or the file deleted.");
}

bool isLostFiles(QVideoPanel::EndReason reason)
{
    return reason == QVideoPanel::EndReason::FileGone || reason == QVideoPanel::EndReason::FileChanged;
}

// What the status line says when the card failed while a recording played, with the system's text.
QString readErrorText(const QString& error)
{
    return playbackText("STATUS_READ_ERROR", "cannot read the card: %1").arg(error);
}

}  // namespace

// ---- start and stop ----

void QMainFrame::playSelected()
{
    const int row = currentFileList()->currentVideoRow();
    if (row < 0)
        return;
    QDiskVideo* video = currentFileList()->videoAt(row);
    if (!video)
        return;
    // A card pulled out or a file deleted since the import: there is nothing to play, and the
    // recording's readers, still open on it, are let go. The status line says why.
    if (video->isMissingFiles()) {
        video->closeReaders();
        showStatus(lostFilesText(QVideoPanel::EndReason::FileGone));
        return;
    }
    QVideoPanel* panel = ui.widVideoPanel;
    panel->videoType = layoutFor(channelsOf(*video));
    panel->showAllVideo();
    // The channels open on the panel's reading thread: the rest follows when they have
    // (onEvent_PlaybackStarted), or the controls go back to stopped (onEvent_PlaybackFailed).
    if (!panel->startPlayback(shownDay(), video)) {
        qDebug("Play file failed!\r\n");
        return;
    }
    ui.sldMain->setProperty(kUserProperty, QVariant::fromValue(video));
    showPlayingLength(video);
    ui.valBeginTime->setText(video->startText());
    updateSpeedText();
    onEvent_SliderSoundPos();
    showPlayingControls();
    showStatus(QString());
    ui.widMaps->startRecording();
    showPlayingMoment(0, true);
}

// The channels of the recording opened: the layout follows the channels it really has (the
// information pass may not have read their count yet), the length the first reader gives (for a
// recording not read yet or damaged), and the marker takes the vehicle's name.
void QMainFrame::onEvent_PlaybackStarted()
{
    QVideoPanel* panel = ui.widVideoPanel;
    QDiskVideo* video = panel->playingRecording();
    if (!video)
        return;
    const QString layout = layoutFor(panel->recordingChannels);
    if (layout != panel->videoType) {
        panel->videoType = layout;
        panel->showAllVideo();
    }
    showPlayingLength(video);
    QVideoWidget* current = panel->currentWidget.load();
    if (!current)
        ui.widMaps->setMarkerName(QStringLiteral("Car"));
    else
        ui.widMaps->setMarkerName(current->reader() ? current->reader()->name() : QString());
    showPlaybackMoment();
    ui.widMaps->showRouteOfPlaying();
}

// No channel of the recording could be opened: nothing plays.
void QMainFrame::onEvent_PlaybackFailed()
{
    qDebug("Play file failed!\r\n");
    stopAll();
}

// A damaged recording's key frames are found: the slider spans the length they give and seeks.
void QMainFrame::onEvent_KeyFramesFound()
{
    auto* video = ui.sldMain->property(kUserProperty).value<QDiskVideo*>();
    if (video && video == ui.widVideoPanel->session().recording())
        showPlayingLength(video);
}

// The slider spans the recording's length and the end time shows where it ends: the length the
// information pass read, or, while that has not come, the one the recording's first reader gives.
// A damaged recording's length is not known until the playback has found its key frames (the
// length they span): till then the slider has nothing to show or seek through and the end reads
// unknown, while the current time still follows what plays.
void QMainFrame::showPlayingLength(QDiskVideo* video)
{
    int seconds = video->durationSeconds;
    if (isFixFile(video)) {
        const QVideoPanel* panel = ui.widVideoPanel;
        seconds = panel->isPlaybackStarted() ? panel->session().started().firstDuration : 0;
        if (seconds < kMinPlausibleSeconds || seconds > kMaxPlausibleSeconds)
            seconds = 0;
    }
    ui.sldMain->setRange(0, seconds);
    ui.valEndTime->setText(seconds > 0 ? video->start.addSecs(seconds).toString(QLatin1String(kClockFormat))
                                       : QLatin1String(kUnknownClock));
    if (ui.widVideoPanel->playState.load() != QVideoPanel::Stopped)
        ui.sldMain->setEnabled(seconds > 0);
    // A damaged index gives nothing to seek by: the slider says what makes it work.
    ui.sldMain->setToolTip(seconds > 0
                               ? QString()
                               : playbackText("TIP_REPAIR_TO_SEEK",
                                              "Repair to seek: the index of this recording is damaged "
                                              "(\"%1\" in the row's context menu).")
                                     .arg(QUiLanguage::instance()->text(
                                         "MENU_REPAIR_COPY", QStringLiteral("Repair a copy"), "FORM_MAIN")));
}

// The information pass has read the length of the recording playing.
void QMainFrame::refreshPlayingLength(QDiskVideo* video)
{
    if (ui.sldMain->property(kUserProperty).value<QDiskVideo*>() == video)
        showPlayingLength(video);
}

void QMainFrame::stopAll()
{
    progressTimer->stop();
    ui.widVideoPanel->stopPlayback();
    ui.btnPlay->show();
    ui.btnPause->hide();
    ui.btnStop->setEnabled(false);
    enableFrameSteps(false);
    ui.sldMain->setValue(0);
    ui.sldMain->setEnabled(false);
    ui.sldMain->setToolTip(QString());
    ui.sldMain->setProperty(kUserProperty, QVariant());
    for (QLabel* label : {ui.valBeginTime, ui.valCurrentTime, ui.valEndTime})
        label->setText(QLatin1String(kZeroClock));
    updateSpeedText();
    ui.widMaps->clear();
}

void QMainFrame::showStatus(const QString& text)
{
    ui.lblStatus->setText(text);
    ui.lblStatus->setToolTip(text);
}

void QMainFrame::showPlayingControls()
{
    ui.btnPause->show();
    ui.btnPlay->hide();
    ui.sldMain->setEnabled(ui.sldMain->maximum() > 0);
    progressTimer->start(kProgressIntervalMs);
    ui.btnStop->setEnabled(true);
    enableFrameSteps(true);
}

// Paused, the slider still seeks: the picture of the second chosen is shown at once.
void QMainFrame::showPausedControls()
{
    ui.btnPlay->show();
    ui.btnPause->hide();
    ui.sldMain->setEnabled(ui.sldMain->maximum() > 0);
    progressTimer->stop();
    enableFrameSteps(true);
    showPlaybackMoment();
}

// Frame steps work while a recording is open: a step while playing pauses first.
void QMainFrame::enableFrameSteps(bool enabled)
{
    ui.btnPrevFrame->setEnabled(enabled);
    ui.btnNextFrame->setEnabled(enabled);
}

// ---- the buttons ----

void QMainFrame::onClick_PlayFile()
{
    QVideoPanel* panel = ui.widVideoPanel;
    const int state = panel->playState.load();
    if (state == QVideoPanel::Stopped) {
        playSelected();
        return;
    }
    if (state != QVideoPanel::Paused)
        return;
    panel->resume();
    showPlayingControls();
    showPlaybackMoment();
}

void QMainFrame::onClick_PauseFile()
{
    QVideoPanel* panel = ui.widVideoPanel;
    if (panel->playState.load() != QVideoPanel::Playing)
        return;
    panel->pause();
    showPausedControls();
}

void QMainFrame::onClick_StopFile()
{
    stopAll();
}

void QMainFrame::selectRow(int row)
{
    currentFileList()->setCurrentCell(row, kLengthColumn);
}

void QMainFrame::onClick_PrevFile()
{
    const int row = currentFileList()->currentVideoRow();
    if (row < 1)
        return;
    stopAll();
    selectRow(row - 1);
    playSelected();
}

void QMainFrame::onClick_NextFile()
{
    stopAll();
    const int row = currentFileList()->currentVideoRow();
    if (row >= currentFileList()->rowCount() - 1)
        return;
    selectRow(row + 1);
    playSelected();
}

void QMainFrame::onDblClick_AllFiles(int, int)
{
    if (currentFileList()->rowCount() < 1)
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    stopAll();
    playSelected();
    QApplication::restoreOverrideCursor();
}

// The recording ended by itself: the next row plays, the last row stays stopped. Only the playback
// that plays now reports (the panel drops what an earlier one reported late), so a stop the window
// asked for is never followed by a move to the next row. Backward play that reached the start
// stops there, and a recording that ended at once (nothing to play) does not move on, so that rows
// that cannot play are not run through one after the other. A recording whose files went away or
// changed while it played stops with a word in the status line; its own readers, which read what
// the files no longer are, are let go (which also frees a card that was pulled out). A card that
// could not be read stops playback with the system's word for it, and the row shows the error.
void QMainFrame::onEvent_VideoPlayOver()
{
    QVideoPanel* panel = ui.widVideoPanel;
    const QVideoPanel::EndReason reason = panel->endReason();
    QDiskVideo* played = panel->playingRecording();
    const QString error = panel->endText();
    const bool moveOn = !panel->endedAtStart() && !panel->endedAtOnce();
    stopAll();
    if (isLostFiles(reason)) {
        if (played)
            played->closeReaders();
        showStatus(lostFilesText(reason));
        return;
    }
    if (reason == QVideoPanel::EndReason::ReadError) {
        showStatus(readErrorText(error));
        if (played) {
            ui.tblAllFiles->setReadError(played, error);
            ui.tblAlarmFiles->setReadError(played, error);
        }
        return;
    }
    if (!moveOn)
        return;
    const int row = currentFileList()->currentVideoRow();
    if (row < 0 || row >= currentFileList()->rowCount() - 1)
        return;
    selectRow(row + 1);
    playSelected();
}

// ---- speed ----

void QMainFrame::setSpeedStep(int step)
{
    ui.widVideoPanel->setSpeed(step);
    updateSpeedText();
    showPlaybackMoment();
}

void QMainFrame::onClick_SpeedUp()
{
    setSpeedStep(speedsteps::faster(ui.widVideoPanel->speed.load()));
}

void QMainFrame::onClick_SpeedDown()
{
    setSpeedStep(speedsteps::slower(ui.widVideoPanel->speed.load()));
}

void QMainFrame::onClick_SpeedNormal()
{
    setSpeedStep(0);
}

void QMainFrame::updateSpeedText()
{
    ui.btnSpeedNormal->setText(speedsteps::text(ui.widVideoPanel->speed.load()));
}

// ---- frame steps ----

// A step pauses playback; the moment moves once the step has found its frame (eventMomentMoved).
void QMainFrame::onClick_PrevFrame()
{
    stepFrame(-1);
}

void QMainFrame::onClick_NextFrame()
{
    stepFrame(1);
}

void QMainFrame::stepFrame(int direction)
{
    QVideoPanel* panel = ui.widVideoPanel;
    if (!panel->isPlaybackStarted())
        return;
    const bool wasPlaying = panel->playState.load() == QVideoPanel::Playing;
    panel->stepFrame(direction);
    if (wasPlaying)
        showPausedControls();
}

// ---- progress and seeking ----

// The position of playback as the progress slider and the day time line's marker show it: the
// second of the recording the panel's clock is at.
int QMainFrame::playingSeconds() const
{
    return ui.widVideoPanel->playbackMoment().seconds();
}

void QMainFrame::onEvent_UpdateProgress()
{
    showPlaybackMoment();
}

// The slider and the current time follow the moment the panel plays. While the user holds the
// slider, it stays where the mouse puts it.
void QMainFrame::showPlaybackMoment()
{
    const QVideoPanel::Moment moment = ui.widVideoPanel->playbackMoment();
    if (!moment.open)
        return;
    if (!ui.sldMain->pressed)
        ui.sldMain->setValue(moment.seconds());
    updateCurrentTime(moment.dateTime);
    showPlayingMoment(moment.seconds(), false);
    ui.widMaps->showMoment(moment.timestamp);
}

void QMainFrame::updateCurrentTime(const QDateTime& moment)
{
    if (!ui.sldMain->property(kUserProperty).value<QDiskVideo*>())
        return;
    ui.valCurrentTime->setText(moment.toString(QLatin1String(kClockFormat)));
}

// Every channel moves to the second and shows its picture there at once; playback goes on from
// the new place.
void QMainFrame::onEvent_SliderMainPos(int value)
{
    QVideoPanel* panel = ui.widVideoPanel;
    if (!panel->isRecordingOpen())
        return;
    qDebug("SetFilePOS: %d", value);
    panel->seekToSecond(value);
    ui.sldMain->setValue(value);
    ui.widMaps->breakTrack();
    showPlaybackMoment();
    showPlayingMoment(value, true);
}

// While the user drags the slider, the pictures follow: a seek at once, then at most one per
// interval to the latest place dragged to; the release seeks to the final place.
void QMainFrame::onEvent_SliderDrag(int value)
{
    dragTarget_ = value;
    if (dragSeekTimer_->isActive())
        return;
    dragSought_ = value;
    onEvent_SliderMainPos(value);
    dragSeekTimer_->start();
}

void QMainFrame::onTimer_DragSeek()
{
    if (!ui.sldMain->pressed || dragTarget_ == dragSought_)
        return;
    dragSought_ = dragTarget_;
    onEvent_SliderMainPos(dragTarget_);
    dragSeekTimer_->start();
}

void QMainFrame::onEvent_SliderSoundPos()
{
    ui.widVideoPanel->setVolume(ui.sldSound->value());
}

// ---- enlarged view ----

void QMainFrame::onClick_FullScr()
{
    fullScreen = !fullScreen;
    ui.widTop->setVisible(!fullScreen);
    ui.widLeft->setVisible(!fullScreen);
}

// Esc leaves the full-screen view, else the enlarged view (the selected channel stays selected);
// with neither shown the key is not the window's.
bool QMainFrame::leaveEnlargedView()
{
    if (fullScreenView_) {
        setFullScreenView(false);
        return true;
    }
    if (fullScreen) {
        onClick_FullScr();
        return true;
    }
    return false;
}

// ---- keys ----

// The window's keys, looked up in the key table (PlaybackKeys.h) that the Keys window lists.
bool QMainFrame::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const PlaybackKey* entry = findPlaybackKey(key, modifiers);
    return entry && runKeyAction(entry->action);
}

// Space plays the selected row when nothing plays, pauses when playing and resumes when paused;
// Enter plays the selected row as a double-click does (and passes on when no row is selected).
bool QMainFrame::runKeyAction(PlaybackAction action)
{
    switch (action) {
    case PlaybackAction::PlayRow:
        if (currentFileList()->currentVideoRow() < 0)
            return false;
        onDblClick_AllFiles(currentFileList()->currentVideoRow(), kLengthColumn);
        return true;
    case PlaybackAction::PlayPause:
        if (ui.widVideoPanel->playState.load() == QVideoPanel::Playing)
            onClick_PauseFile();
        else
            onClick_PlayFile();
        return true;
    case PlaybackAction::SlowerOrBack:
        onClick_SpeedDown();
        return true;
    case PlaybackAction::Faster:
        onClick_SpeedUp();
        return true;
    case PlaybackAction::NormalSpeed:
        onClick_SpeedNormal();
        return true;
    default:
        return runMoveAction(action);
    }
}

// The keys that move through the recording, the list and the sound.
bool QMainFrame::runMoveAction(PlaybackAction action)
{
    switch (action) {
    case PlaybackAction::BackTen:
        seekPlayingTo(playingSeconds() - kKeySeekSeconds);
        return true;
    case PlaybackAction::ForwardTen:
        seekPlayingTo(playingSeconds() + kKeySeekSeconds);
        return true;
    case PlaybackAction::ToStart:
        seekPlayingTo(0);
        return true;
    case PlaybackAction::ToEnd:
        seekPlayingTo(ui.sldMain->maximum());
        return true;
    case PlaybackAction::PreviousRow:
        onClick_PrevFile();
        return true;
    case PlaybackAction::NextRow:
        onClick_NextFile();
        return true;
    case PlaybackAction::PreviousFrame:
        onClick_PrevFrame();
        return true;
    case PlaybackAction::NextFrame:
        onClick_NextFrame();
        return true;
    case PlaybackAction::Mute:
        toggleMute();
        return true;
    case PlaybackAction::FullScreen:
        setFullScreenView(!fullScreenView_);
        return true;
    case PlaybackAction::LeaveFullScreen:
        return leaveEnlargedView();
    default:
        return false;
    }
}

// A second of the recording open (playing or paused), kept within its known length; nothing
// while none is open or its length is unknown.
void QMainFrame::seekPlayingTo(int second)
{
    if (!ui.widVideoPanel->isRecordingOpen() || ui.sldMain->maximum() <= 0)
        return;
    onEvent_SliderMainPos(std::clamp(second, 0, ui.sldMain->maximum()));
}

// Sound off keeps the volume it had; sound on goes back to it.
void QMainFrame::toggleMute()
{
    const int volume = ui.sldSound->value();
    if (volume > 0) {
        volumeBeforeMute_ = volume;
        ui.sldSound->setValue(0);
        return;
    }
    ui.sldSound->setValue(volumeBeforeMute_ > 0 ? volumeBeforeMute_ : ui.sldSound->maximum());
}

void QMainFrame::onMenu_Keys()
{
    QDlgKeys dialog(this);
    dialog.exec();
}

namespace {

// Widgets that type with the keys the window uses for playback: they keep them.
bool takesTypedKeys(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

}  // namespace

// The window watches every key press of the application (it filters the application object),
// so the playback keys work whichever of its widgets has the focus: the lists, the calendar, a
// slider, the video panel. A text field with the focus keeps its keys, and an open menu or
// dialog gets them, since their widgets are not the window's.
bool QMainFrame::isPlaybackKeyFor(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || QApplication::activePopupWidget())
        return false;
    return !takesTypedKeys(QApplication::focusWidget());
}

bool QMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    watchTimeLineSize(watched, event);
    if (event->type() == QEvent::KeyPress && isPlaybackKeyFor(watched)) {
        const auto* press = static_cast<QKeyEvent*>(event);
        if (handleKey(press->key(), press->modifiers()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
