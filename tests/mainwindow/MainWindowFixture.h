// What the main-window tests share: the application with SDL, one sample card written once per
// run, the expectations each recording of the card gives, a window that imports a folder through
// the real import dialog, and helpers that answer modal dialogs and popups while they run.
#pragma once

#include "app/QMainFrame.h"
#include "support/WaitFor.h"
#include "tools/samplegen/SampleCard.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class QDiskVideo;
class QTimer;
class QVideoListWidget;
class QWidget;

namespace mwtest {

// The sample card of this run, written once into a temporary folder.
struct SampleCard {
    QTemporaryDir dir;
    std::vector<samplegen::RecordingPlan> plans;

    QString path() const { return dir.path(); }
    // The days of the card in date order.
    std::vector<QDate> days() const;
    // The recordings of a day in start order.
    std::vector<const samplegen::RecordingPlan*> plansOf(const QDate& day) const;
    const samplegen::RecordingPlan* damagedPlan() const;
};
SampleCard& sampleCard();

// Rows a recording gets in the alarm list once its information is known.
int expectedAlarmRows(const samplegen::RecordingPlan& plan);
// The length the information pass reads: files that hold every channel measure it from the first
// to the last second of their index, per-channel files keep the stored number of seconds.
int expectedLength(const samplegen::RecordingPlan& plan);
// "h:mm:ss" of a number of seconds, as the length column shows it.
QString lengthText(int seconds);
QString startTextOf(const samplegen::RecordingPlan& plan);

using testsupport::waitFor;

// Calls handle with the active modal dialog or popup every few milliseconds until handle returns
// true (it recognised the widget and answered it). The returned timer may be stopped early.
QTimer* answerNextDialog(const std::function<bool(QWidget*)>& handle);

// Whether the row shows the recording's length and channel count.
bool rowShows(QVideoListWidget* table, int row, const QString& length, int channels);

// Points the map providers at a local address where nothing listens: the map page of a test
// window reaches for nothing outside this machine (it shows its notice instead).
void keepMapOnThisMachine();

// Opens a main window as a user sees it: sound off, the map kept on this machine, the window's
// start-up settings applied with its import memory in memoryFile, maximised by the window manager.
void openMaximisedWindow(std::unique_ptr<QMainFrame>& frame, const QString& memoryFile);

// A shown main window (the window's own start-up settings applied).
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Imports the folder through the import dialog with "all time" ticked.
    void importThroughDialog(const QString& folder);
    // Waits until every row of the shown day (the card's day) shows its information: its length
    // and channel count, or, for the damaged recording, its flag as a fix file.
    void waitForInformation(const QDate& day);
    QVideoListWidget* allFiles() const;
    QVideoListWidget* alarmFiles() const;

    std::unique_ptr<QMainFrame> frame_;
    QTemporaryDir memory_;  // holds the INI file where the window keeps its last import
};

// Empty when the widget's text (a label's, a button's or a check box's) fits the room its style
// leaves for it; else what is clipped and by how much.
QString clippedText(const QWidget* widget);

}  // namespace mwtest
