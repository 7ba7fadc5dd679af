// The main window's widget tree: top bar, calendar and recording lists on the left, the video
// panel and map pane with the playback controls on the right, and the day time line below them.
#include "app/MainFrameUi.h"

#include "catalogue/ui/QCalendarWidgetEx.h"
#include "catalogue/ui/QSliderEx.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "playback/QVideoPanel.h"
#include "widgets/GrooveClick.h"
#include "widgets/QDayTimeLine.h"

#include <QAbstractSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTopHeight = 40;
constexpr int kImportMinWidth = 200;
constexpr int kImportMaxWidth = 210;
constexpr int kTopButtonHeight = 34;
constexpr int kDateButtonWidth = 130;
constexpr int kMenuButtonSize = 34;
constexpr int kClientMinHeight = 24;
// Room for the recording lists' four columns in every language, with a vertical scroll bar.
constexpr int kLeftMinWidth = 360;
constexpr int kLeftMaxWidth = 370;
constexpr int kCalendarHeight = 240;
constexpr int kMapsMinWidth = 230;
constexpr int kControlHeight = 80;
constexpr int kControlButtonSize = 28;
constexpr int kTimeRowHeight = 16;
constexpr int kTimeLabelWidth = 80;
constexpr int kSoundSpeedWidth = 150;
constexpr int kCaptionWidth = 50;
constexpr int kCaptionPoints = 9;
constexpr int kRowGap = 4;
constexpr int kSpeedButtonWidth = 28;

template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QFrame* newFrame(const char* name, QWidget* parent)
{
    QFrame* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// A grid layout without spacing or margins, the form every holder of one widget uses.
QGridLayout* newTightGrid(const char* name, QWidget* parent)
{
    QGridLayout* layout = named(new QGridLayout(parent), name);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QPushButton* newControlButton(const char* name, QWidget* parent)
{
    QPushButton* button = named(new QPushButton(parent), name);
    button->setFixedSize(kControlButtonSize, kControlButtonSize);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* newTimeLabel(const char* name, QWidget* parent)
{
    QLabel* label = named(new QLabel(parent), name);
    label->setFixedWidth(kTimeLabelWidth);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The captions beside the volume slider and the speed buttons: 50 pixels wide, in a smaller
// font so that words like "Volume" fit.
QLabel* newCaption(const char* name, QWidget* parent)
{
    QLabel* label = named(new QLabel(parent), name);
    label->setFixedWidth(kCaptionWidth);
    QFont font = label->font();
    font.setPointSize(kCaptionPoints);
    label->setFont(font);
    return label;
}

QVideoListWidget* newFileTable(const char* tabName, const char* layoutName, const char* tableName,
                               QTabWidget* tabs, QWidget** tab)
{
    *tab = named(new QWidget(tabs), tabName);
    QGridLayout* layout = newTightGrid(layoutName, *tab);
    QVideoListWidget* table = named(new QVideoListWidget(*tab), tableName);
    table->setDropIndicatorShown(false);
    layout->addWidget(table, 0, 0);
    return table;
}

}  // namespace

void MainFrameUi::setupUi(QMainWindow* window)
{
    centralwidget = named(new QWidget(window), "centralwidget");
    gridLayout = named(new QGridLayout(centralwidget), "gridLayout");
    gridLayout->setSpacing(3);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    setupTop();
    wndClient = named(new QWidget(centralwidget), "wndClient");
    wndClient->setMinimumHeight(kClientMinHeight);
    horizontalLayout_2 = named(new QHBoxLayout(wndClient), "horizontalLayout_2");
    setupLeft();
    widget = named(new QWidget(wndClient), "widget");
    verticalLayout_3 = named(new QVBoxLayout(widget), "verticalLayout_3");
    setupVideoArea();
    setupControls();
    setupTimeLine();
    horizontalLayout_2->addWidget(widLeft);
    horizontalLayout_2->addWidget(widget);
    gridLayout->addWidget(widTop, 0, 0);
    gridLayout->addWidget(wndClient, 1, 0);
    window->setCentralWidget(centralwidget);
}

void MainFrameUi::setupTop()
{
    widTop = newFrame("widTop", centralwidget);
    widTop->setFixedHeight(kTopHeight);
    layoutTop = named(new QHBoxLayout(widTop), "layoutTop");
    layoutTop->setContentsMargins(2, 2, 2, 2);
    btnImportVideo = named(new QPushButton(widTop), "btnImportVideo");
    btnImportVideo->setMinimumSize(kImportMinWidth, kTopButtonHeight);
    btnImportVideo->setMaximumSize(kImportMaxWidth, kTopButtonHeight);
    btnVideoDate = named(new QPushButton(widTop), "btnVideoDate");
    btnVideoDate->setFixedSize(kDateButtonWidth, kTopButtonHeight);
    btnMenus = named(new QPushButton(widTop), "btnMenus");
    btnMenus->setFixedSize(kMenuButtonSize, kMenuButtonSize);
    // The top bar is for the mouse: the keys stay with the lists and the playback.
    for (QPushButton* button : {btnImportVideo, btnVideoDate, btnMenus})
        button->setFocusPolicy(Qt::NoFocus);
    // The status line fills the room between the date and the menu: it says why the last
    // playback ended or could not start, and from the start what of the settings or the
    // language file could not be used. Its text never widens the window.
    lblStatus = named(new QLabel(widTop), "lblStatus");
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblStatus->setStyleSheet(QStringLiteral("QLabel{color:#FFB74D;padding-left:12px;}"));
    layoutTop->addWidget(btnImportVideo);
    layoutTop->addWidget(btnVideoDate);
    layoutTop->addWidget(lblStatus, 1);
    layoutTop->addWidget(btnMenus);
}

void MainFrameUi::setupLeft()
{
    widLeft = named(new QWidget(wndClient), "widLeft");
    widLeft->setMinimumWidth(kLeftMinWidth);
    widLeft->setMaximumWidth(kLeftMaxWidth);
    verticalLayout_2 = named(new QVBoxLayout(widLeft), "verticalLayout_2");
    // The calendar and the lists take the whole width: the recording lists need all of it.
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    widCalBK = newFrame("widCalBK", widLeft);
    widCalBK->setFixedHeight(kCalendarHeight);
    gridLayout_3 = newTightGrid("gridLayout_3", widCalBK);
    widCalendar = named(new QCalendarWidgetEx(widCalBK), "widCalendar");
    widCalendar->setFocusPolicy(Qt::NoFocus);
    // Its day grid and month buttons too; the year field still takes the focus when opened.
    for (QWidget* part : widCalendar->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractSpinBox*>(part))
            part->setFocusPolicy(Qt::NoFocus);
    }
    gridLayout_3->addWidget(widCalendar, 0, 0);

    widListBK = newFrame("widListBK", widLeft);
    gridLayout_2 = newTightGrid("gridLayout_2", widListBK);
    tabFiles = named(new QTabWidget(widListBK), "tabFiles");
    tblAllFiles = newFileTable("tabAllFiles", "gridLayout_5", "tblAllFiles", tabFiles, &tabAllFiles);
    tblAlarmFiles = newFileTable("tabAlarmFiles", "gridLayout_6", "tblAlarmFiles", tabFiles, &tabAlarmFiles);
    tabFiles->addTab(tabAllFiles, QString());
    tabFiles->addTab(tabAlarmFiles, QString());
    gridLayout_2->addWidget(tabFiles, 0, 0);

    verticalLayout_2->addWidget(widCalBK);
    verticalLayout_2->addWidget(widListBK);
}

void MainFrameUi::setupVideoArea()
{
    widVideosBK = newFrame("widVideosBK", widget);
    gridLayout_7 = newTightGrid("gridLayout_7", widVideosBK);
    sptVMaps = named(new QSplitter(Qt::Horizontal, widVideosBK), "sptVMaps");
    widVideoPanel = named(new QVideoPanel(sptVMaps), "widVideoPanel");
    widVideoPanel->setFocusPolicy(Qt::StrongFocus);
    widMaps = named(new MapPane(widVideoPanel, sptVMaps), "widMaps");
    widMaps->setMinimumWidth(kMapsMinWidth);
    sptVMaps->addWidget(widVideoPanel);
    sptVMaps->addWidget(widMaps);
    // The video takes what the window gains; the map keeps its share.
    sptVMaps->setStretchFactor(0, 1);
    sptVMaps->setStretchFactor(1, 0);
    gridLayout_7->addWidget(sptVMaps, 0, 0);
    verticalLayout_3->addWidget(widVideosBK);
}

void MainFrameUi::setupControls()
{
    widControl = newFrame("widControl", widget);
    widControl->setFixedHeight(kControlHeight);
    horizontalLayout_3 = named(new QHBoxLayout(widControl), "horizontalLayout_3");
    horizontalLayout_3->setContentsMargins(10, 0, 10, 0);
    btnPrev = newControlButton("btnPrev", widControl);
    btnPlay = newControlButton("btnPlay", widControl);
    btnPause = newControlButton("btnPause", widControl);
    btnStop = newControlButton("btnStop", widControl);
    btnNext = newControlButton("btnNext", widControl);
    // Frame steps while paused, beside the playback buttons.
    btnPrevFrame = newControlButton("btnPrevFrame", widControl);
    btnNextFrame = newControlButton("btnNextFrame", widControl);
    for (QPushButton* button : {btnPrev, btnPlay, btnPause, btnStop, btnNext, btnPrevFrame, btnNextFrame})
        horizontalLayout_3->addWidget(button);
    setupTimeAndSlider();
    btnCapture = newControlButton("btnCapture", widControl);
    btnFullScr = newControlButton("btnFullScr", widControl);
    horizontalLayout_3->addWidget(btnCapture);
    horizontalLayout_3->addWidget(btnFullScr);
    setupVolumeAndSpeed();
    verticalLayout_3->addWidget(widControl);
}

void MainFrameUi::setupTimeAndSlider()
{
    widget_6 = named(new QWidget(widControl), "widget_6");
    verticalLayout_5 = named(new QVBoxLayout(widget_6), "verticalLayout_5");
    widget_7 = named(new QWidget(widget_6), "widget_7");
    gridLayout_9 = named(new QGridLayout(widget_7), "gridLayout_9");
    gridLayout_9->setContentsMargins(5, 8, 5, 0);
    sldMain = named(new QSliderEx(Qt::Horizontal, widget_7), "sldMain");
    gridLayout_9->addWidget(sldMain, 0, 0);

    widget_8 = named(new QWidget(widget_6), "widget_8");
    widget_8->setFixedHeight(kTimeRowHeight);
    horizontalLayout_6 = named(new QHBoxLayout(widget_8), "horizontalLayout_6");
    horizontalLayout_6->setContentsMargins(5, 0, 5, 0);
    valBeginTime = newTimeLabel("valBeginTime", widget_8);
    valCurrentTime = newTimeLabel("valCurrentTime", widget_8);
    valEndTime = newTimeLabel("valEndTime", widget_8);
    horizontalLayout_6->addWidget(valBeginTime);
    horizontalLayout_6->addStretch();
    horizontalLayout_6->addWidget(valCurrentTime);
    horizontalLayout_6->addStretch();
    horizontalLayout_6->addWidget(valEndTime);

    verticalLayout_5->addWidget(widget_7);
    verticalLayout_5->addWidget(widget_8);
    horizontalLayout_3->addWidget(widget_6);
}

void MainFrameUi::setupVolumeAndSpeed()
{
    widget_3 = named(new QWidget(widControl), "widget_3");
    widget_3->setFixedWidth(kSoundSpeedWidth);
    verticalLayout_4 = named(new QVBoxLayout(widget_3), "verticalLayout_4");
    // Two rows in the 80-pixel control bar: no room for the default margins.
    verticalLayout_4->setContentsMargins(0, kRowGap, 0, kRowGap);
    verticalLayout_4->setSpacing(kRowGap);

    widVolume = named(new QWidget(widget_3), "widVolume");
    horizontalLayout_4 = named(new QHBoxLayout(widVolume), "horizontalLayout_4");
    horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
    lblVolume = newCaption("lblVolume", widVolume);
    sldSound = named(new QSlider(Qt::Horizontal, widVolume), "sldSound");
    sldSound->setRange(0, 100);
    sldSound->setValue(100);
    GrooveClick::install(sldSound);
    horizontalLayout_4->addWidget(lblVolume);
    horizontalLayout_4->addWidget(sldSound);

    widSpeed = named(new QWidget(widget_3), "widSpeed");
    horizontalLayout_5 = named(new QHBoxLayout(widSpeed), "horizontalLayout_5");
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    lblSpeed = newCaption("lblSpeed", widSpeed);
    btnSpeedDown = named(new QPushButton(widSpeed), "btnSpeedDown");
    btnSpeedNormal = named(new QPushButton(widSpeed), "btnSpeedNormal");
    btnSpeedUp = named(new QPushButton(widSpeed), "btnSpeedUp");
    horizontalLayout_5->addWidget(lblSpeed);
    for (QPushButton* button : {btnSpeedDown, btnSpeedNormal, btnSpeedUp}) {
        button->setFixedWidth(kSpeedButtonWidth);
        button->setFocusPolicy(Qt::NoFocus);
        horizontalLayout_5->addWidget(button);
    }

    verticalLayout_4->addWidget(widVolume);
    verticalLayout_4->addWidget(widSpeed);
    horizontalLayout_3->addWidget(widget_3);
}

// The zoomable time line, as the day time line of the day shown; its frame is shown from the
// main menu, as high as the day's rows need (the main window sets it).
void MainFrameUi::setupTimeLine()
{
    widTimeLineBK = newFrame("widTimeLineBK", widget);
    gridLayout_4 = named(new QGridLayout(widTimeLineBK), "gridLayout_4");
    gridLayout_4->setContentsMargins(1, 1, 1, 1);
    widTimeLine = named(new QDayTimeLine(widTimeLineBK), "widTimeLine");
    gridLayout_4->addWidget(widTimeLine, 0, 0);
    verticalLayout_3->addWidget(widTimeLineBK);
}
