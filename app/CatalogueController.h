// The catalogue behind the main window: the import of a card (from the import dialog, the recent
// cards, a dropped folder or the last session), the days it holds with the day shown on the
// calendar and in the date menu, the lists of all and of alarm recordings, and the background
// workers that read the recordings' information and repair the damaged ones the user picks.
// It drives the window's widgets but is none itself; the window asks it to stop playback and
// to show what changed through its signals.
#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/FileInfoWorkers.h"
#include "catalogue/SearchCondition.h"

#include <QObject>
#include <QSet>
#include <QString>

struct MainFrameUi;
class QAction;
class QDayVideo;
class QDiskVideo;
class QMenu;
class QPoint;
class QVideoListWidget;
class QWidget;

class CatalogueController : public QObject {
    Q_OBJECT

public:
    // The widgets are the window's, which outlives the controller's use of them; memoryFile is
    // the window's INI file of the last import, read each time it is needed.
    CatalogueController(const MainFrameUi& ui, QWidget* window, const QString& memoryFile);
    ~CatalogueController() override;

    // Where an import comes from. A card the user opens in the window (the import dialog, the
    // recent cards, a dropped folder) is remembered among the recent cards and, shown when the
    // window closes, reopened at the next start; a folder named on the command line is the
    // caller's to name again, and the start-up reopening says what fails in the status line
    // instead of a message box.
    enum class ImportOrigin { Window, CommandLine, Reopening };
    // Replaces the catalogue with what a search under the condition finds and shows its latest
    // day. A search that finds nothing, or is cancelled, keeps the card loaded; false then.
    bool importFolder(const SearchCondition& condition, ImportOrigin origin = ImportOrigin::Window);
    // Searches the folder whole, as a card picked from the recent cards or dropped.
    bool importCard(const QString& folder);
    // The import dialog, starting from the choices of the last import.
    void importFromDialog();
    // Imports the card shown when the player was last closed, with its day, tab and row.
    void reopenLastCard();
    // Keeps the card, day, tab and row shown for the next start.
    void rememberShownCard();
    // Empties the catalogue: workers and playback stop, the lists and the calendar empty.
    void clear();

    // Shows the day's recordings in the lists (null empties them) and restarts the workers.
    void showDay(QDayVideo* day);
    // The date menu of the day button, rebuilt and shown below it.
    void popUpDateMenu();
    // The day of a date menu entry is selected on the calendar.
    void chooseDayOf(QAction* entry);
    // The calendar's selection changed: its day is shown, an unmarked date changes nothing.
    void showSelectedDate();
    // The tab shown picks the list that the playback controls work on.
    void showTab(int index);
    // The recent cards, in the menu given.
    void fillRecentMenu(QMenu* menu);

    const DayList& days() const { return days_; }
    QDayVideo* shownDay() const { return shownDay_; }
    QVideoListWidget* currentList() const { return currentList_; }
    FileInfoWorkers* workers() const { return workers_; }
    const SearchCondition& searchCondition() const { return searchCondition_; }
    // Whether the information pass has flagged the recording as damaged (offered for repair).
    bool isFlagged(QDiskVideo* video) const { return flagged_.contains(video); }

    // What the workers and the export report, shown in the lists.
    void showFileInfo(QDiskVideo* video);
    void showFixedFile(QDiskVideo* video);
    void flagFixFile(QDiskVideo* video, bool flagged);
    void showRepairFailed(const QString& reason);

    // The context menu of a row of table flagged as damaged: repair a copy (beside the files, or
    // in a folder), or the original files.
    void showFileContext(QVideoListWidget* table, const QPoint& pos);
    // Asks to copy the recording's files into "Repaired" folders beside them and rebuild the
    // copies (a folder is asked for where the card cannot be written); on yes, queues it.
    void repairCopy(QDiskVideo* video);
    // The same into a folder the user picks (remembered for the next time).
    void repairInFolder(QDiskVideo* video);
    // Asks, saying that the files on the card will be changed, and rebuilds them in place.
    void repairOriginal(QDiskVideo* video);

signals:
    // Playback must stop now (before the recordings it plays change or go).
    void eventPlaybackMustStop();
    // The lists show another day (or none).
    void eventDayShown();
    // A recording of the day shown has new information in the lists.
    void eventFileInfoShown(QDiskVideo* video);
    // A line for the status line.
    void eventStatus(const QString& text);

private:
    void markDays();
    void queueShownDay();
    void addAlarmRows(const QList<QDiskVideo*>& videos);
    void rebuildDateMenu();
    void keepShownDaySelected();
    void refreshRows(QDiskVideo* video);
    QString damagedTip(const QDiskVideo* video) const;
    bool confirmRepairCopy(QDiskVideo* video, const QStringList& copies);
    void startRepair(QDiskVideo* video, const FileInfoWorkers::RepairPlace& place);

    const MainFrameUi& ui_;
    QWidget* window_;                          // the parent of the dialogs and menus
    const QString& memoryFile_;                // the window's importMemoryFile
    DayList days_;                             // owned
    QDayVideo* shownDay_ = nullptr;            // the day shown, owned by days_
    QVideoListWidget* currentList_ = nullptr;  // the list of the tab shown
    SearchCondition searchCondition_;          // the condition of the last import
    QSet<QDiskVideo*> flagged_;                // recordings the information pass reported as damaged
    FileInfoWorkers* workers_ = nullptr;       // owned (child): the information and repair workers
    QMenu* dateMenu_ = nullptr;                // the day button's menu, made on first use
    bool rememberCard_ = false;                // the card loaded is one to reopen at the next start
};
