// The main window's day time line: its entry in the main menu (remembered in the settings file),
// the bands of the day shown, the marker that follows playback, and playing the moment the user
// presses or drags the marker to.
#include "app/QMainFrame.h"

#include "app/QDlgOption.h"
#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "playback/QVideoPanel.h"
#include "widgets/QDayTimeLine.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kLastSecondOfDay = 24 * 3600 - 1;
constexpr int kSeparatorEntry = 2;  // the time line entry goes before the first separator
constexpr int kAllFilesTab = 0;
// While the information pass reports a big day, the time line is redrawn at most once per this
// many milliseconds per thousand recordings of the day (so a small day still redraws on the next
// pass of the event loop), and at most once per kMaxRefreshDelayMs.
constexpr int kRefreshDelayPerThousandMs = 1;
constexpr int kMaxRefreshDelayMs = 250;

}  // namespace

void QMainFrame::setupDayTimeLine()
{
    timeLineEntry_ = new QAction(
        QUiLanguage::instance()->text("MENU_TIMELINE", QStringLiteral("Time line"), "FORM_TIMELINE"),
        mainMenu);
    timeLineEntry_->setObjectName(QStringLiteral("actTimeLine"));
    timeLineEntry_->setCheckable(true);
    mainMenu->insertAction(mainMenu->actions().value(kSeparatorEntry), timeLineEntry_);
    connect(timeLineEntry_, &QAction::triggered, this, &QMainFrame::onMenu_TimeLine);
    // Queued: the ruler stores the marker's new time after it has told it, and the moment that
    // then plays moves the marker again.
    connect(ui.widTimeLine, &QTimeLineEx::timeLineChanged, this, &QMainFrame::onEvent_TimeLineChanged,
            Qt::QueuedConnection);
    connect(ui.widTimeLine, &QDayTimeLine::rowsChanged, this, &QMainFrame::fitTimeLineHeight);
    fitTimeLineHeight();
}

void QMainFrame::applyTimeLineSetting()
{
    const bool shown = appSettings().TimeLine;
    timeLineEntry_->setChecked(shown);
    showTimeLine(shown);
}

void QMainFrame::onMenu_TimeLine(bool shown)
{
    showTimeLine(shown);
    appSettings().TimeLine = shown;
    if (!saveTimeLineSetting())
        reportSettingsNotSaved(this);
}

namespace {

// The alarms of a recording as the time line draws them: each alarm record from its second to the
// recording's end, or the whole recording for a file set whose name marks it as an alarm (its
// alarm code as the type).
QVector<DayAlarm> dayAlarmsOf(const QDiskVideo& video, int start, int end)
{
    QVector<DayAlarm> alarms;
    if (!video.isAlarm())
        return alarms;
    if (video.multiFile) {
        alarms.append({start, end, video.alarmCode.toInt()});
        return alarms;
    }
    for (const AlarmRecord& record : video.alarms) {
        const int second = int(record.values[1]);
        if (record.values[1] >= uint32_t(kLastSecondOfDay + 1))
            continue;
        alarms.append({std::max(start, second), std::max(second + 1, end), int(record.values[0])});
    }
    return alarms;
}

}  // namespace

// A hidden time line is not kept up to date (a day of tens of thousands of recordings makes its
// bands a task): shown again, it catches up with the day and with what plays.
void QMainFrame::showTimeLine(bool shown)
{
    ui.widTimeLineBK->setVisible(shown);
    if (!shown || !dayTimeLineStale_)
        return;
    showDayOnTimeLine();
    if (ui.widVideoPanel->isRecordingOpen())
        showPlayingMoment(playingSeconds(), true);
}

bool QMainFrame::isTimeLineShown() const
{
    return !ui.widTimeLineBK->isHidden();
}

// The information pass reports recordings one by one, often hundreds in one pass of the event
// loop: the time line takes them in one redraw a little later, not one redraw of the whole day
// per report.
void QMainFrame::scheduleDayTimeLineRefresh()
{
    if (!isTimeLineShown()) {
        dayTimeLineStale_ = true;
        return;
    }
    if (dayTimeLineRefresh_->isActive())
        return;
    const int recordings = shownDay() ? int(shownDay()->videos.size()) : 0;
    dayTimeLineRefresh_->start(std::min(kMaxRefreshDelayMs, recordings / 1000 * kRefreshDelayPerThousandMs));
}

// One band per recording of the day shown with a known start, from its start to its end as far as
// its length is known, over the rows of its channels, with its alarms.
void QMainFrame::refreshDayTimeLine()
{
    if (!isTimeLineShown()) {
        dayTimeLineStale_ = true;
        return;
    }
    dayTimeLineStale_ = false;
    QVector<DayBand> bands;
    if (shownDay()) {
        for (const QDiskVideo* video : qAsConst(shownDay()->videos)) {
            if (!video->start.isValid())
                continue;
            DayBand band;
            band.startSecond = video->startSecond();
            band.endSecond = band.startSecond + std::max(0, video->durationSeconds);
            band.alarm = video->isAlarm();
            band.channels = std::max(1, video->channelCount());
            band.alarms = dayAlarmsOf(*video, band.startSecond, band.endSecond);
            bands.append(band);
        }
    }
    ui.widTimeLine->setBands(bands);
}

// A day shown while the strip was hidden (or not laid out yet) is fitted once it has a width.
void QMainFrame::watchTimeLineSize(QObject* watched, QEvent* event)
{
    if (!fitDayPending_ || watched != ui.widTimeLine || event->type() != QEvent::Resize ||
        ui.widTimeLine->width() <= 0)
        return;
    fitDayPending_ = false;
    ui.widTimeLine->fitDay();
}

// The strip is as high as its rows need: a day of one camera leaves the room to the video.
void QMainFrame::fitTimeLineHeight()
{
    const int margins =
        ui.gridLayout_4->contentsMargins().top() + ui.gridLayout_4->contentsMargins().bottom();
    ui.widTimeLineBK->setFixedHeight(ui.widTimeLine->neededHeight() + margins +
                                     2 * ui.widTimeLineBK->frameWidth());
}

// A new day opens on all its recordings, with the marker on the first one's start.
void QMainFrame::showDayOnTimeLine()
{
    refreshDayTimeLine();
    if (dayTimeLineStale_)
        return;
    const QVector<DayBand>& bands = ui.widTimeLine->bands();
    const TimeLineTime first = QDayTimeLine::momentOf(bands.isEmpty() ? 0 : bands.first().startSecond);
    ui.widTimeLine->placeMarker(first);
    ui.widTimeLine->fitDay();
    fitDayPending_ = ui.widTimeLine->width() <= 0 || !ui.widTimeLine->isVisible();
}

void QMainFrame::showPlayingMoment(int seconds, bool reveal)
{
    const QDiskVideo* video =
        ui.widVideoPanel->isRecordingOpen() ? ui.widVideoPanel->playingRecording() : nullptr;
    if (!video || video->day != shownDay() || !video->start.isValid())
        return;
    ui.widTimeLine->showMoment(QDayTimeLine::momentOf(video->startSecond() + seconds), reveal);
}

// The day's moment search: the recording that covers the second (playback reads it itself).
QDiskVideo* QMainFrame::findDayMoment(int secondOfDay)
{
    return shownDay()->recordingAt(secondOfDay);
}

QDiskVideo* QMainFrame::nextRecordingAfter(int secondOfDay) const
{
    for (QDiskVideo* video : qAsConst(shownDay()->videos)) {
        if (video->start.isValid() && video->startSecond() > secondOfDay)
            return video;
    }
    return nullptr;
}

// The user pressed the ruler or dragged the marker: the recording that holds the moment plays
// from that second; a moment between recordings plays the next recording from its start.
void QMainFrame::onEvent_TimeLineChanged(TimeLineTime time)
{
    if (!shownDay())
        return;
    const int second = int(std::clamp<qint64>(QDayTimeLine::secondOf(time), 0, kLastSecondOfDay));
    QDiskVideo* video = findDayMoment(second);
    int seconds = video ? second - video->startSecond() : 0;
    if (!video)
        video = nextRecordingAfter(second);
    if (!video) {
        // Nothing recorded from there on: the marker goes back to what plays.
        showPlayingMoment(playingSeconds(), false);
        return;
    }
    QVideoPanel* panel = ui.widVideoPanel;
    if (!panel->isRecordingOpen() || panel->playingRecording() != video) {
        playDayRecording(video, seconds);
        return;
    }
    onEvent_SliderMainPos(seconds);
    // A paused recording plays on from the moment chosen.
    if (panel->playState.load() == QVideoPanel::Paused)
        onClick_PlayFile();
}

// Plays the recording from its row (in the all-files list when the list in use does not hold it)
// and moves it to the second.
void QMainFrame::playDayRecording(QDiskVideo* video, int seconds)
{
    if (currentFileList()->rowOfVideo(video) < 0)
        ui.tabFiles->setCurrentIndex(kAllFilesTab);
    const int row = currentFileList()->rowOfVideo(video);
    if (row < 0)
        return;
    stopAll();
    selectRow(row);
    playSelected();
    if (seconds > 0 && ui.widVideoPanel->playingRecording() == video)
        onEvent_SliderMainPos(seconds);
}
