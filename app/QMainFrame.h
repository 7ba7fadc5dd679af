// The player's main window: the catalogue of the last import shown one day at a time beside the
// calendar, the multi-channel video panel with the map pane, the playback controls, and the
// background workers that read file information and repair damaged indexes.
#pragma once

#include "app/MainFrameUi.h"
#include "catalogue/Catalogue.h"
#include "catalogue/FileInfoWorkers.h"
#include "catalogue/SearchCondition.h"
#include "map/core/GpsMapScripts.h"
#include "widgets/TimeLineTime.h"

#include <QMainWindow>
#include <QSet>
#include <QString>

enum class PlaybackAction;
class QAction;
class QDateTime;
class QImage;
class QDayVideo;
class GpsReadout;
class QLabel;
class QMapBaiDu;
class QWebView;
class RouteOnMap;
class DaySpeedsReader;
struct GpsFix;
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

    // Where an import comes from. A card the user opens in the window (the import dialog, the
    // recent cards, a dropped folder) is remembered among the recent cards and, shown when the
    // window closes, reopened at the next start; a folder named on the command line is the
    // caller's to name again, and the start-up reopening says what fails in the status line
    // instead of a message box.
    enum class ImportOrigin { Window, CommandLine, Reopening };
    // Replaces the catalogue with what a search under the condition finds and shows its latest
    // day. A search that finds nothing, or is cancelled, keeps the card loaded; false then.
    bool importFolder(const SearchCondition& condition, ImportOrigin origin = ImportOrigin::Window);
    // Imports the card shown when the player was last closed, with its day, tab and row.
    void reopenLastCard();
    // Shows the day's recordings in the lists (null empties them) and restarts the workers.
    void showDay(QDayVideo* day);

    const DayList& days() const { return dayList; }
    QDayVideo* shownDay() const { return selectedDay; }
    QVideoListWidget* currentFileList() const { return currentList; }
    const MainFrameUi& form() const { return ui; }
    FileInfoWorkers* fileInfoWorkers() const { return workers; }
    // Whether the information pass has flagged the recording as damaged (offered for repair).
    bool isFlaggedFixFile(QDiskVideo* video) const { return flaggedFixFiles.contains(video); }
    QString markerName() const { return markerName_; }
    // Whether the enlarged view (video area without the top bar and the lists) is on.
    bool isVideoEnlarged() const { return fullScreen; }
    // The full-screen view: the video panel alone on the whole screen (F11, left with F11 or Esc).
    void setFullScreenView(bool on);
    bool isFullScreenView() const { return fullScreenView_; }

    // The INI file that keeps the choices of the last import and the folder of the last snapshot:
    // the settings file unless a caller (a test) names another.
    QString importMemoryFile;
    int mapType = 0;  // from the settings at start-up: 0 = BaiDu, 2 = OpenStreetMap, else Google

    // The map pane: the browser view, and the line that tells when the map cannot be shown.
    QWebView* mapView() const { return webView; }
    QLabel* mapNotice() const { return lblMapNotice; }
    QMapBaiDu* mapPage() const { return mapBaiDu; }
    // The GPS readout above the map, and the route of the recording playing.
    GpsReadout* gpsReadout() const { return gpsReadout_; }
    RouteOnMap* routeOnMap() const { return routeOnMap_; }
    // The map type of the page shown: mapType, or OpenStreetMap (2) in its place once the
    // provider's map could not be reached.
    int mapTypeShown() const;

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
    void clearCatalogue();
    void markDays();
    void queueShownDay();
    void addAlarmRows(const QList<QDiskVideo*>& videos);
    void rebuildDateMenu();
    void rebuildRecentMenu();
    void rememberShownCard();
    void keepShownDaySelected();
    void refreshRows(QDiskVideo* video);
    void flagFixFile(QDiskVideo* video, bool flagged);
    QString damagedTip(const QDiskVideo* video) const;
    bool confirmRepairCopy(QDiskVideo* video, const QStringList& copies);
    void startRepair(QDiskVideo* video, const FileInfoWorkers::RepairPlace& place);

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
    void loadDaySpeeds();
    void showSpeedUnit();
    void watchTimeLineSize(QObject* watched, QEvent* event);
    void showPlayingMoment(int seconds, bool reveal);
    QDiskVideo* findDayMoment(int secondOfDay);
    QDiskVideo* nextRecordingAfter(int secondOfDay) const;
    void playDayRecording(QDiskVideo* video, int seconds);

    // The map pane (MainFrameMap.cpp).
    void setupMap();
    void runMapScript(const QString& js);
    void clearMap();
    void loadMapPage();
    void applyMapSettings();
    void checkMapApi();
    void onMapApiMissing();
    void redrawGps();
    void showMapNotice(const char* key, const char* defaultText, bool aboveMap = false);
    void setupRoute();
    void showRouteOfPlaying();
    void showRouteMoment(int64_t timestamp);
    void showCarAt(const GpsFix& fix, int64_t timestamp);

    MainFrameUi ui;
    DayList dayList;                   // owned
    QDayVideo* selectedDay = nullptr;  // the day shown, owned by dayList
    QVideoListWidget* currentList = nullptr;
    QString markerName_;
    QTimer* progressTimer = nullptr;
    FileInfoWorkers* workers = nullptr;  // the information and repair workers with their queues
    QMenu* mainMenu = nullptr;
    QMenu* dateMenu = nullptr;
    QMenu* recentMenu_ = nullptr;  // the cards imported lately, in mainMenu
    bool rememberCard_ = false;    // the card loaded is one to reopen at the next start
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
    SearchCondition searchCondition;        // the condition of the last import
    QSet<QDiskVideo*> flaggedFixFiles;      // recordings the information pass reported as damaged
    QAction* timeLineEntry = nullptr;       // the "Time line" check entry of mainMenu
    QTimer* dayTimeLineRefresh_ = nullptr;  // redraws the day time line once after a burst of reports
    bool fitDayPending_ = false;            // the day shown is fitted once the time line has a width
    bool dayTimeLineStale_ = false;         // the hidden time line does not show the day shown
    DaySpeedsReader* daySpeeds_ = nullptr;  // owned (child): the speeds of the day for the graph

    // The map pane.
    QMapBaiDu* mapBaiDu = nullptr;  // owned (child)
    QWebView* webView = nullptr;    // owned; its widget belongs to widMaps
    QLabel* lblMapNotice = nullptr;
    QTimer* mapApiTimer = nullptr;      // how long the page may take to reach its map provider
    bool mapsLoaded = false;            // the first show has loaded the page
    bool mapApiReady = false;           // the page has its map library
    bool mapFellBack = false;           // the provider was not reached: OpenStreetMap is shown
    int mapPageLoads = 0;               // pages loaded so far; tells a stale library check
    QStringList shownFixScripts;        // the scripts of the fix shown last
    GpsTrack gpsTrack;                  // the track of the recording playing (GpsOrbit)
    int64_t lastFixTimestamp_ = -1;     // the recording's moment of the fix shown last
    GpsReadout* gpsReadout_ = nullptr;  // child of widMaps
    RouteOnMap* routeOnMap_ = nullptr;  // owned (child)
};
