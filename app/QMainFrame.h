// The player's main window: the catalogue of the last import shown one day at a time beside the
// calendar, the multi-channel video panel with the map pane, and the playback controls. The map
// pane and the catalogue (import, days, lists, information and repair workers) are classes of
// their own; the window lays them out and wires them to the panel and the controls.
#pragma once

#include "app/CatalogueController.h"
#include "app/MainFrameUi.h"
#include "catalogue/Catalogue.h"
#include "catalogue/SearchCondition.h"
#include "widgets/TimeLineTime.h"

#include <QMainWindow>
#include <QString>

enum class PlaybackAction;
class QAction;
class QDateTime;
class QImage;
class QDayVideo;
class QDiskVideo;
class QMenu;
class QTimer;
class QVideoListWidget;

class QMainFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit QMainFrame(QWidget* parent = nullptr);
    ~QMainFrame() override;

    // Takes the map type from the settings and hides the map pane when ShowMap is off.
    void applyStartupSettings();
    // Shows what of the settings and the language file could not be used (one line each) in the
    // status line, until a playback says something else there.
    void showStartupNotices(const QStringList& notices);
    // The stop routine: ends playback and puts the playback controls into their idle state.
    void stopAll();
    // Stops the background workers that read file information and repair indexes.
    void stopWorkers();
    void startWorkers();

    // Where an import comes from (CatalogueController::ImportOrigin).
    using ImportOrigin = CatalogueController::ImportOrigin;
    // Replaces the catalogue with what a search under the condition finds and shows its latest
    // day. A search that finds nothing, or is cancelled, keeps the card loaded; false then.
    bool importFolder(const SearchCondition& condition, ImportOrigin origin = ImportOrigin::Window);
    // Imports the card shown when the player was last closed, with its day, tab and row.
    void reopenLastCard();
    // Shows the day's recordings in the lists (null empties them) and restarts the workers.
    void showDay(QDayVideo* day);

    const DayList& days() const { return catalogue_->days(); }
    QDayVideo* shownDay() const { return catalogue_->shownDay(); }
    QVideoListWidget* currentFileList() const { return catalogue_->currentList(); }
    const MainFrameUi& form() const { return ui; }
    FileInfoWorkers* fileInfoWorkers() const { return catalogue_->workers(); }
    // Whether the information pass has flagged the recording as damaged (offered for repair).
    bool isFlaggedFixFile(QDiskVideo* video) const { return catalogue_->isFlagged(video); }
    QString markerName() const { return ui.widMaps->markerName(); }
    // Whether the enlarged view (video area without the top bar and the lists) is on.
    bool isVideoEnlarged() const { return fullScreen; }
    // The full-screen view: the video panel alone on the whole screen (F11, left with F11 or Esc).
    void setFullScreenView(bool on);
    bool isFullScreenView() const { return fullScreenView_; }

    // The INI file that keeps the choices of the last import and the folder of the last snapshot:
    // the settings file unless a caller (a test) names another.
    QString importMemoryFile;

    // The map pane beside the video: the page, its notice, the GPS readout and the route.
    MapPane* mapPane() const { return ui.widMaps; }

signals:
    void eventFixedFile(QDiskVideo* video);
    void eventAddFixFile(QDiskVideo* video);
    void eventUpdateFileInfo(QDiskVideo* video);

public slots:
    void onTimer_LoadMaps();
    void onEvent_UpdateGpsData();
    void onClick_ImportVideo();
    void onClick_VideoDate();
    void onClick_Menus();
    void onClick_SpeedUp();
    void onClick_SpeedDown();
    void onClick_SpeedNormal();
    void onClick_PrevFrame();
    void onClick_NextFrame();
    void onClick_PlayFile();
    void onClick_PauseFile();
    void onClick_StopFile();
    void onClick_PrevFile();
    void onClick_NextFile();
    void onClick_Capture();
    void onClick_FullScr();
    void onDblClick_AllFiles(int row, int column);
    // A cell of the panel was double-clicked (its channel selected): the full-screen view is
    // shown, or left.
    void onDblClick_Video();
    void onChanged_CalendarSelection();
    void onEvent_FileTabChanged(int index);
    void onEvent_UpdateProgress();
    void onEvent_FixedFile(QDiskVideo* video);
    void onEvent_AddFixFile(QDiskVideo* video);
    // A repair failed: says so in a message box, with the file and the reason.
    void onEvent_RepairFailed(QDiskVideo* video, const QString& reason);
    void onEvent_UpdateFileInfo(QDiskVideo* video);
    void onEvent_SliderMainPos(int value);
    // The slider dragged to another second, the button still held.
    void onEvent_SliderDrag(int value);
    void onTimer_DragSeek();
    void onEvent_SliderSoundPos();
    void onEvent_VideoPlayOver();
    // The channels of the recording asked for opened (or none could be).
    void onEvent_PlaybackStarted();
    void onEvent_PlaybackFailed();
    // The recording playing had no usable index; its key frames are found, and it can be sought.
    void onEvent_KeyFramesFound();
    // A native window was destroyed from outside; when it is this window, the player ends.
    void onEvent_NativeWindowDestroyed(quintptr window);
    void onMenu_Convert();
    void onMenu_Option();
    void onMenu_About();
    // The Keys window: every key of the window and what it does.
    void onMenu_Keys();
    void onMenu_VideoDate();
    // The context menu of a recording row flagged as damaged: repair a copy (beside the files, or
    // in a folder), or the original files.
    void onMenu_FileContext(const QPoint& pos);
    // Asks to copy the recording's files into "Repaired" folders beside them and rebuild the
    // copies (a folder is asked for where the card cannot be written); on yes, queues it.
    void onMenu_Repair(QDiskVideo* video);
    // The same into a folder the user picks (remembered for the next time).
    void onMenu_RepairInFolder(QDiskVideo* video);
    // Asks, saying that the files on the card will be changed, and rebuilds them in place.
    void onMenu_RepairOriginal(QDiskVideo* video);
    // The day time line: shown or hidden from the main menu; a moment chosen on it plays.
    void onMenu_TimeLine(bool shown);
    void onEvent_TimeLineChanged(TimeLineTime time);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Closing is always accepted; playback and the workers stop before the window goes away,
    // and the card, day and row shown are kept for the next start.
    void closeEvent(QCloseEvent* event) override;
    // A folder dragged from a file manager onto the window is imported whole.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setupWindow();
    void connectSignals();
    void styleSpriteButtons();
    void setupMenus();
    void applyLanguage();
    void showFileInfo(QDiskVideo* video);

    // Playback control flow.
    void playSelected();
    void updateSpeedText();
    void updateCurrentTime(const QDateTime& moment);
    void showPlaybackMoment();
    void showPlayingLength(QDiskVideo* video);
    void refreshPlayingLength(QDiskVideo* video);
    void setSpeedStep(int step);
    void showPlayingControls();
    void showPausedControls();
    // The status line in the top bar (empty: nothing to say).
    void showStatus(const QString& text);
    void enableFrameSteps(bool enabled);
    void stepFrame(int direction);
    void selectRow(int row);
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    bool runKeyAction(PlaybackAction action);
    bool runMoveAction(PlaybackAction action);
    void seekPlayingTo(int second);
    void toggleMute();
    bool leaveEnlargedView();
    bool isPlaybackKeyFor(QObject* watched) const;
    void saveSnapshotAs(const QImage& picture, const QString& offeredName);
    // The second of the recording being played that the progress shows (0 when none plays).
    int playingSeconds() const;

    // The day time line.
    void setupDayTimeLine();
    void applyTimeLineSetting();
    void showTimeLine(bool shown);
    bool isTimeLineShown() const;
    void scheduleDayTimeLineRefresh();
    void refreshDayTimeLine();
    void showDayOnTimeLine();
    void fitTimeLineHeight();
    void watchTimeLineSize(QObject* watched, QEvent* event);
    void showPlayingMoment(int seconds, bool reveal);
    QDiskVideo* findDayMoment(int secondOfDay);
    QDiskVideo* nextRecordingAfter(int secondOfDay) const;
    void playDayRecording(QDiskVideo* video, int seconds);

    MainFrameUi ui;
    CatalogueController* catalogue_ = nullptr;  // owned (child): import, days, lists, workers
    QTimer* progressTimer = nullptr;
    QMenu* mainMenu = nullptr;
    QMenu* recentMenu_ = nullptr;  // the cards imported lately, in mainMenu
    QMenu* helpMenu_ = nullptr;    // Keys and About, in mainMenu
    bool fullScreen = false;
    bool fullScreenView_ = false;
    // What the full-screen view hid, and the window's state before it, to come back to.
    QList<QWidget*> hiddenForFullScreen_;
    Qt::WindowStates stateBeforeFullScreen_;
    QList<QMargins> marginsBeforeFullScreen_;
    int volumeBeforeMute_ = 100;            // the volume that sound on goes back to
    QTimer* dragSeekTimer_ = nullptr;       // spaces the seeks of a slider drag
    int dragTarget_ = 0;                    // the second the slider was dragged to last
    int dragSought_ = -1;                   // the second the drag sought last
    QAction* timeLineEntry_ = nullptr;      // the "Time line" check entry of mainMenu
    QTimer* dayTimeLineRefresh_ = nullptr;  // redraws the day time line once after a burst of reports
    bool fitDayPending_ = false;            // the day shown is fitted once the time line has a width
    bool dayTimeLineStale_ = false;         // the hidden time line does not show the day shown
};
