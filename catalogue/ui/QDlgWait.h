// The search progress dialog: a small frameless window that shows the path being looked at while
// its QSearchThread walks the import's folder into the catalogue, and that closes by itself when
// the walk ends. Cancel (or Escape) stops the walk; what was found until then stays.
//
// Use: build it with the filled condition and the (emptied) catalogue, then exec(); exec starts
// the search thread and returns when the walk has ended or was cancelled.
#pragma once

#include "catalogue/CardWalk.h"
#include "catalogue/Catalogue.h"
#include "catalogue/SearchCondition.h"
#include "catalogue/ui/QSearchThread.h"
#include "widgets/QDialogEx.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

class QDlgWait : public QDialogEx {
    Q_OBJECT

public:
    QDlgWait(SearchCondition* condition, DayList* dayList, QWidget* parent = nullptr);
    ~QDlgWait() override;

    // Starts the search thread (once) and runs the dialog modally.
    int exec() override;
    // Starts the search thread unless it was started already.
    void startSearch();
    // Stops the walk, waits for the thread and closes the dialog.
    void reject() override;

    // The walk over one folder and everything below it (runs on the search thread).
    bool searchFolder(const QString& path);
    QDiskVideo* findVideoByStart(const QDateTime& start) const;
    QDayVideo* findDay(const QDate& date) const;

    const SearchCondition& condition() const { return *searchCondition_; }
    bool isFinished() const { return walk_.finished(); }
    void setFinished() { walk_.setFinished(true); }
    bool isStopRequested() const { return walk_.stopRequested(); }
    // Whether the dialog closed before the walk had ended by itself (Cancel, Escape).
    bool wasCancelled() const { return !endedByItself_; }
    // The folders the walk could not read (after the search).
    QStringList skippedFolders() const { return walk_.skippedFolders(); }
    // The first and last days of the recordings the folder holds, in the window or not (after the
    // search; invalid when it holds none).
    QDate firstDateHeld() const { return walk_.firstDateHeld(); }
    QDate lastDateHeld() const { return walk_.lastDateHeld(); }

signals:
    void updateFileInfo(const QString& strFile);
    void searchFinished();

public slots:
    void onClick_Cancel();
    void onEvent_UpdateFileInfo(const QString& strFile);
    void onEvent_SearchFinished();

private:
    void setupUi();
    void applyLanguage();
    void stopSearch();

    bool endedByItself_ = false;  // the walk reported its end before the dialog closed
    bool closed_ = false;         // the dialog was closed (cancelled, or at the walk's end)
    QGridLayout* gridLayout = nullptr;
    QLabel* valProgress = nullptr;
    QLabel* lblProgress = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer_ = nullptr;
    QPushButton* btnCancel = nullptr;

    SearchCondition* searchCondition_;  // not owned
    DayList* dayList;                   // the main window's catalogue; not owned
    CardWalk walk_;                     // holds the stop flag and the finished flag
    QSearchThread thread_;
    bool started_ = false;  // GUI thread only
};
