// The widget tree of the main window: every widget and layout with its object name, size limits
// and place, built in one go by setupUi.
#pragma once

#include "app/MapPane.h"

class QCalendarWidgetEx;
class QDayTimeLine;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QPushButton;
class QSlider;
class QSliderEx;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class QVideoListWidget;
class QVideoPanel;
class QWidget;

// Each pointer stays null until setupUi runs. The widgets then belong to their Qt parents, ending
// at the window, so this struct deletes nothing and its pointers dangle once the window is gone.
struct MainFrameUi {
    // Builds the tree into the window and makes it the window's central widget.
    void setupUi(QMainWindow* window);

    QWidget* centralwidget = nullptr;
    QGridLayout* gridLayout = nullptr;

    QFrame* widTop = nullptr;
    QHBoxLayout* layoutTop = nullptr;
    QPushButton* btnImportVideo = nullptr;
    QPushButton* btnVideoDate = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnMenus = nullptr;

    QWidget* wndClient = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;

    // Kept between 360 and 370 pixels wide, so nearly all the width the window gains goes to the
    // right-hand column.
    QWidget* widLeft = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* widCalBK = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QCalendarWidgetEx* widCalendar = nullptr;
    QFrame* widListBK = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    // Tabs are added with empty titles, all files at index 0 and alarm files at index 1.
    QTabWidget* tabFiles = nullptr;
    QWidget* tabAllFiles = nullptr;
    QVideoListWidget* tblAllFiles = nullptr;
    QWidget* tabAlarmFiles = nullptr;
    QVideoListWidget* tblAlarmFiles = nullptr;

    // The right-hand column; its layout stacks video, controls and time line in the order their
    // setup methods run.
    QWidget* widget = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* widVideosBK = nullptr;
    QGridLayout* gridLayout_7 = nullptr;
    QSplitter* sptVMaps = nullptr;
    QVideoPanel* widVideoPanel = nullptr;
    // Takes widVideoPanel in its constructor and keeps the pointer, so the panel has to be created
    // first.
    MapPane* widMaps = nullptr;

    QFrame* widControl = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrevFrame = nullptr;
    QPushButton* btnNextFrame = nullptr;
    QWidget* widget_6 = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QWidget* widget_7 = nullptr;
    QGridLayout* gridLayout_9 = nullptr;
    QSliderEx* sldMain = nullptr;
    QWidget* widget_8 = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QLabel* valBeginTime = nullptr;
    QLabel* valCurrentTime = nullptr;
    QLabel* valEndTime = nullptr;
    QPushButton* btnCapture = nullptr;
    QPushButton* btnFullScr = nullptr;
    // Two rows share the fixed 80-pixel bar: 4-pixel margins and a 4-pixel gap leave at most 68,
    // about 34 each.
    QWidget* widget_3 = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QWidget* widVolume = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QLabel* lblVolume = nullptr;
    // Runs from 0 to 100 and starts at 100.
    QSlider* sldSound = nullptr;
    QWidget* widSpeed = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QLabel* lblSpeed = nullptr;
    QPushButton* btnSpeedDown = nullptr;
    QPushButton* btnSpeedNormal = nullptr;
    QPushButton* btnSpeedUp = nullptr;

    QFrame* widTimeLineBK = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QDayTimeLine* widTimeLine = nullptr;

private:
    // Order matters: setupTop needs centralwidget, setupLeft needs wndClient, and the rest need
    // widget and verticalLayout_3.
    void setupTop();
    void setupLeft();
    void setupVideoArea();
    void setupControls();
    // Called from within setupControls, as is setupVolumeAndSpeed: each appends to
    // horizontalLayout_3, so the moment of the call fixes its place in the bar.
    void setupTimeAndSlider();
    void setupVolumeAndSpeed();
    void setupTimeLine();
};
