// The main window: construction (connections, sprite buttons, menus, texts), the map pane's and
// the catalogue's slots, which their classes answer, and the menus that open dialogs.
#include "app/QMainFrame.h"

#include "app/CatalogueController.h"
#include "app/QDlgAbout.h"
#include "app/QDlgOption.h"
#include "app/SpriteButton.h"
#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "catalogue/FileInfoWorkers.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QCalendarWidgetEx.h"
#include "catalogue/ui/QSliderEx.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "export/ui/QDlgConvert.h"
#include "platform/NativeWindows.h"
#include "playback/QVideoPanel.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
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
constexpr int kLoadMapsDelayMs = 100;
const char* const kForm = "FORM_MAIN";

QString mainText(const char* key, const char* defaultText)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(defaultText), kForm);
}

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
    catalogue_ = new CatalogueController(ui, this, importMemoryFile);
    connectSignals();
    ui.widTimeLineBK->hide();
    ui.sldSound->setRange(0, 100);
    ui.sldSound->setValue(100);
    styleSpriteButtons();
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
    catalogue_->clear();
}

// The decode threads draw into the channels' native windows: they end before the window is
// hidden, whoever closes it (the user, the desktop, a termination signal).
void QMainFrame::closeEvent(QCloseEvent* event)
{
    catalogue_->rememberShownCard();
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
    connect(ui.widVideoPanel, &QVideoPanel::eventUpdateGpsData, this, &QMainFrame::onEvent_UpdateGpsData);
    connect(ui.widMaps, &MapPane::eventSeekRequested, this, [this](int second) { seekPlayingTo(second); });
    // A double click on a cell shows the panel alone on the whole screen, as F11 does.
    ui.widVideoPanel->setDoubleClickAsksFullScreen(true);
    connect(ui.widVideoPanel, &QVideoPanel::eventFullScreenAsked, this, &QMainFrame::onDblClick_Video);
    connect(ui.widCalendar, &QCalendarWidget::selectionChanged, this,
            &QMainFrame::onChanged_CalendarSelection);
    connect(ui.tabFiles, &QTabWidget::currentChanged, this, &QMainFrame::onEvent_FileTabChanged);
    // The workers report on this thread; their reports become the window's own signals.
    FileInfoWorkers* workers = catalogue_->workers();
    connect(workers, &FileInfoWorkers::eventFixedFile, this, &QMainFrame::eventFixedFile);
    connect(workers, &FileInfoWorkers::eventAddFixFile, this, &QMainFrame::eventAddFixFile);
    connect(workers, &FileInfoWorkers::eventRepairFailed, this, &QMainFrame::onEvent_RepairFailed);
    connect(workers, &FileInfoWorkers::eventUpdateFileInfo, this, &QMainFrame::eventUpdateFileInfo);
    connect(catalogue_, &CatalogueController::eventPlaybackMustStop, this, &QMainFrame::stopAll);
    connect(catalogue_, &CatalogueController::eventDayShown, this, &QMainFrame::showDayOnTimeLine);
    connect(catalogue_, &CatalogueController::eventFileInfoShown, this, &QMainFrame::showFileInfo);
    connect(catalogue_, &CatalogueController::eventStatus, this, &QMainFrame::showStatus);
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
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { catalogue_->fillRecentMenu(recentMenu_); });
    catalogue_->fillRecentMenu(recentMenu_);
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
    ui.widMaps->applyStartupSettings();
    applyTimeLineSetting();
}

void QMainFrame::showStartupNotices(const QStringList& notices)
{
    showStatus(notices.join(QLatin1Char(' ')));
}

// ---- the map pane ----

// The page loads a moment after the window first shows, so that the window is drawn first.
void QMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (ui.widMaps->takeFirstShow())
        QTimer::singleShot(kLoadMapsDelayMs, this, &QMainFrame::onTimer_LoadMaps);
}

void QMainFrame::onTimer_LoadMaps()
{
    ui.widMaps->loadMaps();
}

void QMainFrame::onEvent_UpdateGpsData()
{
    ui.widMaps->showLatestFix();
}

// ---- the catalogue ----

void QMainFrame::startWorkers()
{
    catalogue_->workers()->startWorkers();
}

void QMainFrame::stopWorkers()
{
    catalogue_->workers()->stopWorkers();
}

bool QMainFrame::importFolder(const SearchCondition& condition, ImportOrigin origin)
{
    return catalogue_->importFolder(condition, origin);
}

void QMainFrame::reopenLastCard()
{
    catalogue_->reopenLastCard();
}

void QMainFrame::showDay(QDayVideo* day)
{
    catalogue_->showDay(day);
}

void QMainFrame::onClick_ImportVideo()
{
    catalogue_->importFromDialog();
}

void QMainFrame::onClick_VideoDate()
{
    catalogue_->popUpDateMenu();
}

void QMainFrame::onMenu_VideoDate()
{
    catalogue_->chooseDayOf(qobject_cast<QAction*>(sender()));
}

void QMainFrame::onChanged_CalendarSelection()
{
    catalogue_->showSelectedDate();
}

void QMainFrame::onEvent_FileTabChanged(int index)
{
    catalogue_->showTab(index);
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
    QDayVideo* day = catalogue_->shownDay();
    if (!day)
        return;
    const bool wasPlaying = ui.widVideoPanel->playState.load() == QVideoPanel::Playing;
    if (wasPlaying)
        onClick_PauseFile();
    stopWorkers();
    {
        QDlgConvert dialog(day, this);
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
    if (dialog.exec() == QDialog::Accepted)
        ui.widMaps->applySettings();
}

void QMainFrame::onMenu_About()
{
    QDlgAbout dialog(this);
    dialog.exec();
}

// ---- file information and repair ----

void QMainFrame::onEvent_UpdateFileInfo(QDiskVideo* video)
{
    catalogue_->showFileInfo(video);
}

// The information shown may change the length of the recording playing and the day's time line.
void QMainFrame::showFileInfo(QDiskVideo* video)
{
    refreshPlayingLength(video);
    scheduleDayTimeLineRefresh();
}

void QMainFrame::onEvent_AddFixFile(QDiskVideo* video)
{
    catalogue_->flagFixFile(video, true);
}

void QMainFrame::onEvent_FixedFile(QDiskVideo* video)
{
    catalogue_->showFixedFile(video);
}

void QMainFrame::onEvent_RepairFailed(QDiskVideo*, const QString& reason)
{
    catalogue_->showRepairFailed(reason);
}

void QMainFrame::onMenu_FileContext(const QPoint& pos)
{
    catalogue_->showFileContext(qobject_cast<QVideoListWidget*>(sender()), pos);
}

void QMainFrame::onMenu_Repair(QDiskVideo* video)
{
    catalogue_->repairCopy(video);
}

void QMainFrame::onMenu_RepairInFolder(QDiskVideo* video)
{
    catalogue_->repairInFolder(video);
}

void QMainFrame::onMenu_RepairOriginal(QDiskVideo* video)
{
    catalogue_->repairOriginal(video);
}

// Another X client (a crashing desktop, a tool) destroyed the window: nothing of the player can be
// seen or reached any more, so it ends as if it had been closed (playback and the workers stop
// first). The channels stopped drawing when their own windows went, just before.
void QMainFrame::onEvent_NativeWindowDestroyed(quintptr window)
{
    if (window == internalWinId())
        close();
}
