// The main window: construction (connections, sprite buttons, menus, texts), the import of a
// folder, the day shown with its calendar and date menu, and the background information and
// repair workers with the repair of damaged recordings that the user asks for.
#include "app/QMainFrame.h"

#include "app/QDlgAbout.h"
#include "app/QDlgOption.h"
#include "app/SpriteButton.h"
#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "catalogue/FileInfoPass.h"
#include "catalogue/FileInfoWorkers.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/ImportChoices.h"
#include "catalogue/ui/QCalendarWidgetEx.h"
#include "catalogue/ui/QDlgImport.h"
#include "catalogue/ui/QDlgWait.h"
#include "catalogue/ui/QSliderEx.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "export/ui/QDlgConvert.h"
#include "map/QWebView.h"
#include "platform/FileNames.h"
#include "platform/NativeWindows.h"
#include "playback/QVideoPanel.h"
#include "widgets/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

namespace {

constexpr int kInitialWidth = 1163;
constexpr int kInitialHeight = 768;
constexpr int kMinimumWidth = 1024;
// Below the 768 lines of a 1366 x 768 screen, so that the maximised window with its title bar
// (and any panel) still fits there.
constexpr int kMinimumHeight = 600;
constexpr int kAlarmTabIndex = 1;
constexpr int kDragSeekIntervalMs = 100;
constexpr int kLengthColumn = 2;
const char* const kForm = "FORM_MAIN";
const char* const kDayFormat = "yyyy-MM-dd";

QString mainText(const char* key, const char* defaultText)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(defaultText), kForm);
}

// The override cursor of a step that may take a while, restored when the step ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

struct SpriteSpec {
    QPushButton* MainFrameUi::*button;
    const char* path;
};

const SpriteSpec kSprites[] = {
    {&MainFrameUi::btnPrev, ":/image/btn_prev.png"},
    {&MainFrameUi::btnPlay, ":/image/btn_play.png"},
    {&MainFrameUi::btnPause, ":/image/btn_pause.png"},
    {&MainFrameUi::btnStop, ":/image/btn_stop.png"},
    {&MainFrameUi::btnNext, ":/image/btn_next.png"},
    {&MainFrameUi::btnCapture, ":/image/btn_capture.png"},
    {&MainFrameUi::btnFullScr, ":/image/btn_fullscr.png"},
    {&MainFrameUi::btnMenus, ":/image/btn_option.png"},
    {&MainFrameUi::btnPrevFrame, ":/image/btn_frameprev.png"},
    {&MainFrameUi::btnNextFrame, ":/image/btn_framenext.png"},
};

// The tool tips of the buttons that show a picture or a sign instead of a word (form "FORM_TIPS").
struct TipSpec {
    QPushButton* MainFrameUi::*button;
    const char* key;
    const char* english;
};

const TipSpec kTips[] = {
    {&MainFrameUi::btnPrev, "TIP_PREV", "Previous recording (Up)"},
    {&MainFrameUi::btnPlay, "TIP_PLAY", "Play (Space)"},
    {&MainFrameUi::btnPause, "TIP_PAUSE", "Pause (Space)"},
    {&MainFrameUi::btnStop, "TIP_STOP", "Stop"},
    {&MainFrameUi::btnNext, "TIP_NEXT", "Next recording (Down)"},
    {&MainFrameUi::btnCapture, "TIP_CAPTURE", "Save a snapshot of the selected channel"},
    {&MainFrameUi::btnFullScr, "TIP_FULLSCR", "Enlarge the video area"},
    {&MainFrameUi::btnMenus, "TIP_MENUS", "Menu"},
    {&MainFrameUi::btnSpeedDown, "TIP_SPEEDDOWN", "Slower or backwards (Left)"},
    {&MainFrameUi::btnSpeedNormal, "TIP_SPEEDNORMAL", "Normal speed"},
    {&MainFrameUi::btnSpeedUp, "TIP_SPEEDUP", "Faster (Right)"},
};

}  // namespace

QMainFrame::QMainFrame(QWidget* parent) : QMainWindow(parent), importMemoryFile(settingsFilePath())
{
    setupWindow();
    progressTimer = new QTimer(this);
    dragSeekTimer_ = new QTimer(this);
    dragSeekTimer_->setSingleShot(true);
    dragSeekTimer_->setInterval(kDragSeekIntervalMs);
    dayTimeLineRefresh_ = new QTimer(this);
    dayTimeLineRefresh_->setSingleShot(true);
    setupMap();
    workers = new FileInfoWorkers(this);
    connectSignals();
    ui.widTimeLineBK->hide();
    ui.sldSound->setRange(0, 100);
    ui.sldSound->setValue(100);
    styleSpriteButtons();
    currentList = ui.tblAllFiles;
    // The playback keys: one filter on the application sees the key presses of every widget.
    qApp->installEventFilter(this);
    ui.tblAllFiles->setFocus();
    const QStringList headers{"Idx", "Time", "Len", "Info"};
    ui.tblAllFiles->setColumns(headers, {40, 165, 70, 55});
    ui.tblAlarmFiles->setColumns(headers, {40, 165, 70, 55});
    setupMenus();
    applyLanguage();
    setupDayTimeLine();
    setAcceptDrops(true);
}

QMainFrame::~QMainFrame()
{
    stopWorkers();
    stopAll();
    clearCatalogue();
    delete webView;
}

// The decode threads draw into the channels' native windows: they end before the window is
// hidden, whoever closes it (the user, the desktop, a termination signal).
void QMainFrame::closeEvent(QCloseEvent* event)
{
    rememberShownCard();
    stopWorkers();
    stopAll();
    QMainWindow::closeEvent(event);
}

void QMainFrame::setupWindow()
{
    setObjectName(QStringLiteral("QMainFrame"));
    ui.setupUi(this);
    resize(kInitialWidth, kInitialHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setWindowTitle(QStringLiteral("VexaPlayerV6"));
    for (QLabel* label : {ui.valBeginTime, ui.valCurrentTime, ui.valEndTime})
        label->setText(QStringLiteral("00:00:00"));
    ui.btnSpeedDown->setText(QStringLiteral("<"));
    ui.btnSpeedNormal->setText(QStringLiteral("0"));
    ui.btnSpeedUp->setText(QStringLiteral(">"));
}

void QMainFrame::connectSignals()
{
    connect(progressTimer, &QTimer::timeout, this, &QMainFrame::onEvent_UpdateProgress);
    connect(dayTimeLineRefresh_, &QTimer::timeout, this, &QMainFrame::refreshDayTimeLine);
    connect(new NativeWindowWatch(this), &NativeWindowWatch::windowDestroyed, this,
            &QMainFrame::onEvent_NativeWindowDestroyed, Qt::QueuedConnection);
    connect(ui.btnImportVideo, &QPushButton::clicked, this, &QMainFrame::onClick_ImportVideo);
    connect(ui.btnCapture, &QPushButton::clicked, this, &QMainFrame::onClick_Capture);
    connect(ui.btnFullScr, &QPushButton::clicked, this, &QMainFrame::onClick_FullScr);
    connect(ui.btnSpeedUp, &QPushButton::clicked, this, &QMainFrame::onClick_SpeedUp);
    connect(ui.btnSpeedDown, &QPushButton::clicked, this, &QMainFrame::onClick_SpeedDown);
    connect(ui.btnSpeedNormal, &QPushButton::clicked, this, &QMainFrame::onClick_SpeedNormal);
    connect(ui.btnPlay, &QPushButton::clicked, this, &QMainFrame::onClick_PlayFile);
    connect(ui.btnPause, &QPushButton::clicked, this, &QMainFrame::onClick_PauseFile);
    connect(ui.btnStop, &QPushButton::clicked, this, &QMainFrame::onClick_StopFile);
    connect(ui.btnPrev, &QPushButton::clicked, this, &QMainFrame::onClick_PrevFile);
    connect(ui.btnNext, &QPushButton::clicked, this, &QMainFrame::onClick_NextFile);
    connect(ui.btnPrevFrame, &QPushButton::clicked, this, &QMainFrame::onClick_PrevFrame);
    connect(ui.btnNextFrame, &QPushButton::clicked, this, &QMainFrame::onClick_NextFrame);
    for (QVideoListWidget* table : {ui.tblAllFiles, ui.tblAlarmFiles}) {
        connect(table, &QTableWidget::cellDoubleClicked, this, &QMainFrame::onDblClick_AllFiles);
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(table, &QWidget::customContextMenuRequested, this, &QMainFrame::onMenu_FileContext);
    }
    connect(ui.widVideoPanel, &QVideoPanel::eventVideoPlayOver, this, &QMainFrame::onEvent_VideoPlayOver);
    connect(ui.widVideoPanel, &QVideoPanel::eventPlaybackStarted, this, &QMainFrame::onEvent_PlaybackStarted);
    connect(ui.widVideoPanel, &QVideoPanel::eventPlaybackFailed, this, &QMainFrame::onEvent_PlaybackFailed);
    connect(ui.widVideoPanel, &QVideoPanel::eventMomentMoved, this, &QMainFrame::onEvent_UpdateProgress);
    connect(ui.widVideoPanel, &QVideoPanel::eventKeyFramesFound, this, &QMainFrame::onEvent_KeyFramesFound);
    // A double click on a cell shows the panel alone on the whole screen, as F11 does.
    ui.widVideoPanel->setDoubleClickAsksFullScreen(true);
    connect(ui.widVideoPanel, &QVideoPanel::eventFullScreenAsked, this, &QMainFrame::onDblClick_Video);
    connect(ui.widCalendar, &QCalendarWidget::selectionChanged, this,
            &QMainFrame::onChanged_CalendarSelection);
    connect(ui.tabFiles, &QTabWidget::currentChanged, this, &QMainFrame::onEvent_FileTabChanged);
    // The workers report on this thread; their reports become the window's own signals.
    connect(workers, &FileInfoWorkers::eventFixedFile, this, &QMainFrame::eventFixedFile);
    connect(workers, &FileInfoWorkers::eventAddFixFile, this, &QMainFrame::eventAddFixFile);
    connect(workers, &FileInfoWorkers::eventRepairFailed, this, &QMainFrame::onEvent_RepairFailed);
    connect(workers, &FileInfoWorkers::eventUpdateFileInfo, this, &QMainFrame::eventUpdateFileInfo);
    connect(this, &QMainFrame::eventFixedFile, this, &QMainFrame::onEvent_FixedFile);
    connect(this, &QMainFrame::eventAddFixFile, this, &QMainFrame::onEvent_AddFixFile);
    connect(this, &QMainFrame::eventUpdateFileInfo, this, &QMainFrame::onEvent_UpdateFileInfo);
    connect(ui.sldMain, &QSliderEx::eventSliderPos, this, &QMainFrame::onEvent_SliderMainPos);
    connect(ui.sldMain, &QSliderEx::eventSliderDrag, this, &QMainFrame::onEvent_SliderDrag);
    connect(dragSeekTimer_, &QTimer::timeout, this, &QMainFrame::onTimer_DragSeek);
    connect(ui.sldSound, &QSlider::valueChanged, this, &QMainFrame::onEvent_SliderSoundPos);
}

void QMainFrame::styleSpriteButtons()
{
    for (const SpriteSpec& sprite : kSprites)
        styleSpriteButton(ui.*sprite.button, QString::fromLatin1(sprite.path));
}

// The main menu: Convert AVI, Options, (the time line's entry, added with it), then the recent
// cards and Help with Keys and About.
void QMainFrame::setupMenus()
{
    mainMenu = new QMenu(this);
    mainMenu->setObjectName(QStringLiteral("mainMenu"));
    QAction* convert = mainMenu->addAction(QStringLiteral("Convert AVI"), this, &QMainFrame::onMenu_Convert);
    convert->setObjectName(QStringLiteral("actConvert"));
    QAction* option = mainMenu->addAction(QStringLiteral("Option"), this, &QMainFrame::onMenu_Option);
    option->setObjectName(QStringLiteral("actOption"));
    mainMenu->addSeparator();
    recentMenu_ = mainMenu->addMenu(QStringLiteral("Recent cards"));
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &QMainFrame::rebuildRecentMenu);
    rebuildRecentMenu();
    mainMenu->addSeparator();
    helpMenu_ = mainMenu->addMenu(QStringLiteral("Help"));
    helpMenu_->setObjectName(QStringLiteral("helpMenu"));
    QAction* keys = helpMenu_->addAction(QStringLiteral("Keys"), this, &QMainFrame::onMenu_Keys);
    keys->setObjectName(QStringLiteral("actKeys"));
    QAction* about = helpMenu_->addAction(QStringLiteral("About"), this, &QMainFrame::onMenu_About);
    about->setObjectName(QStringLiteral("actAbout"));
    ui.btnMenus->setMenu(mainMenu);
}

void QMainFrame::applyLanguage()
{
    ui.btnImportVideo->setText(mainText("BTN_IMPORTLOC", "Import Local"));
    ui.btnVideoDate->setText(mainText("BTN_SELECTDAY", "Select Day"));
    ui.tabFiles->setTabText(0, mainText("TAB_ALLFILES", "All Files"));
    ui.tabFiles->setTabText(kAlarmTabIndex, mainText("TAB_ALMFILES", "Alarm Files"));
    mainText("TAB_FIXFILES", "Fix Files");  // looked up like the others; no tab shows it
    const QStringList headers{mainText("TITLE_INDEX", "Idx"), mainText("TITLE_TIME", "Time"),
                              mainText("TITLE_LENS", "Lens"), mainText("TITLE_INFO", "Info")};
    ui.tblAllFiles->setHeaderLabels(headers);
    ui.tblAlarmFiles->setHeaderLabels(headers);
    ui.lblVolume->setText(mainText("STATIC_SOUND", "Volumn"));
    ui.lblSpeed->setText(mainText("STATIC_SPEED", "Speed"));
    ui.btnPrevFrame->setToolTip(QUiLanguage::instance()->text(
        "TIP_PREVFRAME", QStringLiteral("Previous frame (,)"), "FORM_FRAMESTEP"));
    ui.btnNextFrame->setToolTip(
        QUiLanguage::instance()->text("TIP_NEXTFRAME", QStringLiteral("Next frame (.)"), "FORM_FRAMESTEP"));
    mainMenu->findChild<QAction*>(QStringLiteral("actConvert"))
        ->setText(mainText("MENU_CONVERT", "Convert AVI"));
    mainMenu->findChild<QAction*>(QStringLiteral("actOption"))->setText(mainText("MENU_OPTION", "Option"));
    recentMenu_->setTitle(mainText("MENU_RECENT", "Recent cards"));
    helpMenu_->setTitle(mainText("MENU_HELP", "Help"));
    helpMenu_->findChild<QAction*>(QStringLiteral("actKeys"))->setText(mainText("MENU_KEYS", "Keys"));
    helpMenu_->findChild<QAction*>(QStringLiteral("actAbout"))->setText(mainText("MENU_ABOUT", "About"));
    for (const TipSpec& tip : kTips)
        (ui.*tip.button)
            ->setToolTip(QUiLanguage::instance()->text(tip.key, QString::fromUtf8(tip.english), "FORM_TIPS"));
}

void QMainFrame::applyStartupSettings()
{
    mapType = appSettings().MapName;
    if (!appSettings().ShowMap)
        ui.widMaps->hide();
    applyTimeLineSetting();
}

void QMainFrame::showStartupNotices(const QStringList& notices)
{
    showStatus(notices.join(QLatin1Char(' ')));
}

// ---- workers ----

void QMainFrame::startWorkers()
{
    workers->startWorkers();
}

void QMainFrame::stopWorkers()
{
    workers->stopWorkers();
}

// ---- import ----

// The dialog starts from the choices of the last import, in the folder of the card shown (which
// may have come from the command line, the recent cards or a drop); they are kept again once
// confirmed.
void QMainFrame::onClick_ImportVideo()
{
    SearchCondition condition = rememberedImport(importMemoryFile);
    if (!dayList.isEmpty() && !searchCondition.path.isEmpty())
        condition.path = searchCondition.path;
    QDlgImport dialog(&condition, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    rememberImport(importMemoryFile, condition);
    importFolder(condition);
}

// The search fills a catalogue of its own: only a search that found recordings replaces the card
// loaded. A folder that cannot be searched, a cancelled search and one that found nothing leave
// the card, its lists and its playback as they were; a search that found nothing says where and
// when it looked and which days the folder does hold.
bool QMainFrame::importFolder(const SearchCondition& condition, ImportOrigin origin)
{
    const bool quiet = origin == ImportOrigin::Reopening;
    if (!canSearchFolder(condition.path)) {
        if (!quiet)
            showMessage(this, QMessageBox::Warning, importTitle(), folderErrorText(condition.path),
                        "importFolderError");
        return false;
    }
    SearchCondition searched = condition;
    DayList found;
    bool cancelled = false;
    QDate firstHeld;
    QDate lastHeld;
    {
        QDlgWait wait(&searched, &found, this);
        wait.setWindowModality(Qt::ApplicationModal);
        wait.exec();
        cancelled = wait.wasCancelled();
        firstHeld = wait.firstDateHeld();
        lastHeld = wait.lastDateHeld();
        for (const QString& folder : wait.skippedFolders())
            qWarning("Folder skipped, it could not be read: %s", qUtf8Printable(readableFileName(folder)));
    }
    if (cancelled || found.isEmpty()) {
        deleteDays(found);
        if (!cancelled && !quiet)
            showMessage(this, QMessageBox::Information, importTitle(),
                        nothingFoundText(searched, firstHeld, lastHeld), "importNothingFound");
        return false;
    }
    clearCatalogue();
    searchCondition = searched;
    dayList = found;
    sortDays(dayList);
    markDays();
    showDay(dayList.last());
    rememberCard_ = origin != ImportOrigin::CommandLine;
    if (rememberCard_)
        rememberRecentCard(importMemoryFile, searched.path);
    return true;
}

// Stops the workers and playback and empties the lists before the days they point into are
// deleted.
void QMainFrame::clearCatalogue()
{
    stopWorkers();
    workers->clearInfoQueue();
    workers->clearRepairQueue();
    stopAll();
    if (selectedDay)
        selectedDay->closeAll();
    selectedDay = nullptr;
    flaggedFixFiles.clear();
    ui.tblAllFiles->clearVideos();
    ui.tblAlarmFiles->clearVideos();
    deleteDays(dayList);
    // The marks of an earlier card would lead to days that no longer exist.
    ui.widCalendar->clearMarks();
    ui.widCalendar->setShownDate(QDate());
    if (dateMenu)
        dateMenu->clear();
    ui.btnVideoDate->setText(mainText("BTN_SELECTDAY", "Select Day"));
}

void QMainFrame::markDays()
{
    for (const QDayVideo* day : qAsConst(dayList))
        ui.widCalendar->markDate(day->date);
}

// ---- the day shown ----

void QMainFrame::showDay(QDayVideo* day)
{
    WaitCursor wait;
    stopAll();
    stopWorkers();
    ui.tblAllFiles->clearVideos();
    ui.tblAlarmFiles->clearVideos();
    workers->clearInfoQueue();
    if (day != selectedDay) {
        if (selectedDay)
            selectedDay->closeAll();
        selectedDay = day;
    }
    if (day)
        queueShownDay();
    ui.tblAllFiles->setCurrentCell(0, kLengthColumn);
    ui.tblAlarmFiles->setCurrentCell(0, kLengthColumn);
    rebuildDateMenu();
    if (selectedDay) {
        ui.btnVideoDate->setText(selectedDay->date.toString(QLatin1String(kDayFormat)));
        // The calendar selects the day shown (quietly: the selection is not a new choice), so
        // that choosing it again from the date menu changes nothing.
        const QSignalBlocker quiet(ui.widCalendar);
        ui.widCalendar->setSelectedDate(selectedDay->date);
        ui.widCalendar->setCurrentPage(selectedDay->date.year(), selectedDay->date.month());
    }
    ui.widCalendar->setShownDate(selectedDay ? selectedDay->date : QDate());
    showDayOnTimeLine();
    startWorkers();
}

// Lists the shown day's recordings in start order and queues those of unknown or implausible
// length for the information pass. Alarm recordings whose information is known already go to the
// alarm list at once; the others get there when their information arrives. Recordings found
// damaged before keep their mark until the pass reports them again.
void QMainFrame::queueShownDay()
{
    selectedDay->sortByStart();
    ui.tblAllFiles->addVideos(selectedDay->videos);
    QList<QDiskVideo*> known;
    for (QDiskVideo* video : qAsConst(selectedDay->videos)) {
        if (isFixFile(video)) {
            if (flaggedFixFiles.contains(video))
                ui.tblAllFiles->setDamaged(video, true, damagedTip(video));
            continue;
        }
        known.append(video);
        // Repaired while another day was shown: no longer offered for repair.
        flaggedFixFiles.remove(video);
    }
    addAlarmRows(known);
    workers->queueFixFiles(selectedDay->videos);
}

void QMainFrame::rebuildDateMenu()
{
    if (!dateMenu) {
        dateMenu = new QMenu(this);
        dateMenu->setObjectName(QStringLiteral("dateMenu"));
        ui.btnVideoDate->setMenu(dateMenu);
    }
    dateMenu->clear();
    for (QDayVideo* day : qAsConst(dayList)) {
        QAction* entry = dateMenu->addAction(day->date.toString(QLatin1String(kDayFormat)));
        entry->setCheckable(true);
        entry->setChecked(day == selectedDay);
        entry->setData(QVariant::fromValue(static_cast<void*>(day)));
        connect(entry, &QAction::triggered, this, &QMainFrame::onMenu_VideoDate);
    }
}

void QMainFrame::onClick_VideoDate()
{
    rebuildDateMenu();
    dateMenu->popup(mapToGlobal(ui.btnVideoDate->geometry().bottomRight()));
}

void QMainFrame::onMenu_VideoDate()
{
    auto* entry = qobject_cast<QAction*>(sender());
    if (!entry)
        return;
    auto* day = static_cast<QDayVideo*>(entry->data().value<void*>());
    if (!day || !dayList.contains(day))
        return;
    // The entry of the day shown stays checked when it is chosen again.
    if (day == selectedDay)
        entry->setChecked(true);
    ui.widCalendar->setSelectedDate(day->date);
}

void QMainFrame::onChanged_CalendarSelection()
{
    const QDate date = ui.widCalendar->selectedDate();
    if (!ui.widCalendar->hasMark(date)) {
        keepShownDaySelected();
        return;
    }
    for (QDayVideo* day : qAsConst(dayList)) {
        if (day->date == date) {
            showDay(day);
            return;
        }
    }
}

// A day without recordings shows nothing, so the calendar's highlight goes back to the day the
// lists show, on the page the user turned to.
void QMainFrame::keepShownDaySelected()
{
    if (!selectedDay)
        return;
    const int year = ui.widCalendar->yearShown();
    const int month = ui.widCalendar->monthShown();
    const QSignalBlocker quiet(ui.widCalendar);
    ui.widCalendar->setSelectedDate(selectedDay->date);
    ui.widCalendar->setCurrentPage(year, month);
}

void QMainFrame::onEvent_FileTabChanged(int index)
{
    currentList = index == kAlarmTabIndex ? ui.tblAlarmFiles : ui.tblAllFiles;
    // The list of the tab shown takes the focus that the hidden one had.
    if (ui.tabFiles->isVisible())
        currentList->setFocus();
}

// ---- menus ----

void QMainFrame::onClick_Menus()
{
    mainMenu->popup(QCursor::pos());
}

// The export reads the day through readers of its own and leaves the catalogue to this thread:
// playback is paused rather than stopped while the dialog is open, and goes on when it closes.
// The information and repair workers wait meanwhile (the dialog reads what it needs with
// workers of its own, and a repair must not rewrite a file the export reads); what the dialog
// reads is shown in the lists as it arrives.
void QMainFrame::onMenu_Convert()
{
    if (!selectedDay)
        return;
    const bool wasPlaying = ui.widVideoPanel->playState.load() == QVideoPanel::Playing;
    if (wasPlaying)
        onClick_PauseFile();
    stopWorkers();
    {
        QDlgConvert dialog(selectedDay, this);
        connect(&dialog, &QDlgConvert::eventUpdateFileInfo, this, &QMainFrame::onEvent_UpdateFileInfo);
        dialog.exec();
    }
    startWorkers();
    if (wasPlaying && ui.widVideoPanel->playState.load() == QVideoPanel::Paused)
        onClick_PlayFile();
}

void QMainFrame::onMenu_Option()
{
    QDlgOption dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        applyMapSettings();
        showSpeedUnit();
    }
}

void QMainFrame::onMenu_About()
{
    QDlgAbout dialog(this);
    dialog.exec();
}

// ---- file information and repair ----

void QMainFrame::refreshRows(QDiskVideo* video)
{
    ui.tblAllFiles->refreshVideo(video);
    ui.tblAlarmFiles->refreshVideo(video);
}

// The rows of a recording show its new information at once: its length, its channels, and in the
// information column an alarm found in its file. The workers report only recordings of the day
// shown: a stop (before another day is shown or the catalogue changes) drops the reports still on
// their way.
void QMainFrame::onEvent_UpdateFileInfo(QDiskVideo* video)
{
    if (!selectedDay || video->day != selectedDay)
        return;
    ui.tblAllFiles->refreshVideo(video);
    // A recording reported again (after a repair) is listed once.
    if (ui.tblAlarmFiles->listsVideo(video))
        ui.tblAlarmFiles->refreshVideo(video);
    else
        addAlarmRows({video});
    if (!isFixFile(video))
        flagFixFile(video, false);
    refreshPlayingLength(video);
    scheduleDayTimeLineRefresh();
}

// An alarm recording gets one row for each of its alarm records when those made it an alarm (each
// row showing its record's time and type), else a single row. The alarm list selects its first
// row once it has one, as the list of all recordings does, so that Play works there.
void QMainFrame::addAlarmRows(const QList<QDiskVideo*>& videos)
{
    QList<QVideoListWidget::Row> rows;
    for (QDiskVideo* video : videos) {
        const int count = alarmListRows(video);
        const bool perRecord = !video->multiFile;
        for (int i = 0; i < count; ++i)
            rows.append(QVideoListWidget::Row{video, perRecord ? i : -1});
    }
    ui.tblAlarmFiles->addRows(rows);
    if (ui.tblAlarmFiles->rowCount() > 0 && ui.tblAlarmFiles->currentRow() < 0)
        ui.tblAlarmFiles->setCurrentCell(0, kLengthColumn);
}

void QMainFrame::onEvent_AddFixFile(QDiskVideo* video)
{
    flagFixFile(video, true);
}

// A recording flagged as damaged is offered for repair and marked so in the lists.
void QMainFrame::flagFixFile(QDiskVideo* video, bool flagged)
{
    if (flagged)
        flaggedFixFiles.insert(video);
    else
        flaggedFixFiles.remove(video);
    const QString tip = flagged ? damagedTip(video) : QString();
    ui.tblAllFiles->setDamaged(video, flagged, tip);
    ui.tblAlarmFiles->setDamaged(video, flagged, tip);
}

// What the damaged mark's tool tip says: what the repair can do, and why no reader accepted the
// file when that is known.
QString QMainFrame::damagedTip(const QDiskVideo* video) const
{
    QString tip =
        QUiLanguage::instance()
            ->text("TIP_DAMAGED",
                   QStringLiteral("The length of this recording could not be read: its index is damaged. "
                                  "\"%1\" in the row's context menu can rebuild it."),
                   "FORM_LIST")
            .arg(mainText("MENU_REPAIR_COPY", "Repair a copy"));
    if (!video->unreadableReason.isEmpty())
        tip += QStringLiteral("\n") +
            QUiLanguage::instance()
                ->text("TIP_REASON", QStringLiteral("Reason: %1"), "FORM_LIST")
                .arg(video->unreadableReason);
    if (!video->repairNote.isEmpty())
        tip += QStringLiteral("\n") +
            QUiLanguage::instance()
                ->text("TIP_REPAIRED", QStringLiteral("Repair: %1"), "FORM_LIST")
                .arg(video->repairNote);
    return tip;
}

// The repair worker has rebuilt the files and read the recording's length again: the readers
// opened before the repair know the old index, so they are closed (unless the recording plays),
// and the recording goes through the information pass once more, which refreshes its rows.
void QMainFrame::onEvent_FixedFile(QDiskVideo* video)
{
    if (!selectedDay || video->day != selectedDay)
        return;
    if (ui.widVideoPanel->playingRecording() != video)
        video->closeReaders();
    if (!isFixFile(video))
        flagFixFile(video, false);
    refreshRows(video);
    workers->queueInfo(video);
}

void QMainFrame::onEvent_RepairFailed(QDiskVideo*, const QString& reason)
{
    showMessage(this, QMessageBox::Warning, mainText("MENU_REPAIR", "Repair index"),
                mainText("MESSAGE_REPAIR_FAILED", "The index could not be rebuilt.") +
                    QStringLiteral("\n\n") + reason,
                "repairFailed");
}

// Another X client (a crashing desktop, a tool) destroyed the window: nothing of the player can be
// seen or reached any more, so it ends as if it had been closed (playback and the workers stop
// first). The channels stopped drawing when their own windows went, just before.
void QMainFrame::onEvent_NativeWindowDestroyed(quintptr window)
{
    if (window == internalWinId())
        close();
}
