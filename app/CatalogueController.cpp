// The catalogue behind the main window: the import of a folder, the day shown with its calendar,
// date menu and lists, and the reports of the background information and repair workers.
#include "app/CatalogueController.h"

#include "app/MainFrameUi.h"
#include "base/QUiLanguage.h"
#include "catalogue/FileInfoPass.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/ImportChoices.h"
#include "catalogue/ui/QCalendarWidgetEx.h"
#include "catalogue/ui/QDlgImport.h"
#include "catalogue/ui/QDlgWait.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "platform/FileNames.h"
#include "playback/QVideoPanel.h"
#include "widgets/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

constexpr int kAlarmTabIndex = 1;
constexpr int kLengthColumn = 2;
const char* const kDayFormat = "yyyy-MM-dd";

QString mainText(const char* key, const char* defaultText)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(defaultText), "FORM_MAIN");
}

// The override cursor of a step that may take a while, restored when the step ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CatalogueController::CatalogueController(const MainFrameUi& ui, QWidget* window, const QString& memoryFile)
    : QObject(window), ui_(ui), window_(window), memoryFile_(memoryFile), currentList_(ui.tblAllFiles)
{
    workers_ = new FileInfoWorkers(this);
}

// The window empties the catalogue while its widgets are there (clear); what is left is let go.
CatalogueController::~CatalogueController()
{
    workers_->stopWorkers();
    deleteDays(days_);
}

// ---- import ----

// The dialog starts from the choices of the last import, in the folder of the card shown (which
// may have come from the command line, the recent cards or a drop); they are kept again once
// confirmed.
void CatalogueController::importFromDialog()
{
    SearchCondition condition = rememberedImport(memoryFile_);
    if (!days_.isEmpty() && !searchCondition_.path.isEmpty())
        condition.path = searchCondition_.path;
    QDlgImport dialog(&condition, window_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    rememberImport(memoryFile_, condition);
    importFolder(condition);
}

// The search fills a catalogue of its own: only a search that found recordings replaces the card
// loaded. A folder that cannot be searched, a cancelled search and one that found nothing leave
// the card, its lists and its playback as they were; a search that found nothing says where and
// when it looked and which days the folder does hold.
bool CatalogueController::importFolder(const SearchCondition& condition, ImportOrigin origin)
{
    const bool quiet = origin == ImportOrigin::Reopening;
    if (!canSearchFolder(condition.path)) {
        if (!quiet)
            showMessage(window_, QMessageBox::Warning, importTitle(), folderErrorText(condition.path),
                        "importFolderError");
        return false;
    }
    SearchCondition searched = condition;
    DayList found;
    bool cancelled = false;
    QDate firstHeld;
    QDate lastHeld;
    {
        QDlgWait wait(&searched, &found, window_);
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
            showMessage(window_, QMessageBox::Information, importTitle(),
                        nothingFoundText(searched, firstHeld, lastHeld), "importNothingFound");
        return false;
    }
    clear();
    searchCondition_ = searched;
    days_ = found;
    sortDays(days_);
    markDays();
    showDay(days_.last());
    rememberCard_ = origin != ImportOrigin::CommandLine;
    if (rememberCard_)
        rememberRecentCard(memoryFile_, searched.path);
    return true;
}

// Stops the workers and playback and empties the lists before the days they point into are
// deleted.
void CatalogueController::clear()
{
    workers_->stopWorkers();
    workers_->clearInfoQueue();
    workers_->clearRepairQueue();
    emit eventPlaybackMustStop();
    if (shownDay_)
        shownDay_->closeAll();
    shownDay_ = nullptr;
    flagged_.clear();
    ui_.tblAllFiles->clearVideos();
    ui_.tblAlarmFiles->clearVideos();
    deleteDays(days_);
    // The marks of an earlier card would lead to days that no longer exist.
    ui_.widCalendar->clearMarks();
    ui_.widCalendar->setShownDate(QDate());
    if (dateMenu_)
        dateMenu_->clear();
    ui_.btnVideoDate->setText(mainText("BTN_SELECTDAY", "Select Day"));
}

void CatalogueController::markDays()
{
    for (const QDayVideo* day : qAsConst(days_))
        ui_.widCalendar->markDate(day->date);
}

// ---- the day shown ----

void CatalogueController::showDay(QDayVideo* day)
{
    WaitCursor wait;
    emit eventPlaybackMustStop();
    workers_->stopWorkers();
    ui_.tblAllFiles->clearVideos();
    ui_.tblAlarmFiles->clearVideos();
    workers_->clearInfoQueue();
    if (day != shownDay_) {
        if (shownDay_)
            shownDay_->closeAll();
        shownDay_ = day;
    }
    if (day)
        queueShownDay();
    ui_.tblAllFiles->setCurrentCell(0, kLengthColumn);
    ui_.tblAlarmFiles->setCurrentCell(0, kLengthColumn);
    rebuildDateMenu();
    if (shownDay_) {
        ui_.btnVideoDate->setText(shownDay_->date.toString(QLatin1String(kDayFormat)));
        // The calendar selects the day shown (quietly: the selection is not a new choice), so
        // that choosing it again from the date menu changes nothing.
        const QSignalBlocker quiet(ui_.widCalendar);
        ui_.widCalendar->setSelectedDate(shownDay_->date);
        ui_.widCalendar->setCurrentPage(shownDay_->date.year(), shownDay_->date.month());
    }
    ui_.widCalendar->setShownDate(shownDay_ ? shownDay_->date : QDate());
    emit eventDayShown();
    workers_->startWorkers();
}

// Lists the shown day's recordings in start order and queues those of unknown or implausible
// length for the information pass. Alarm recordings whose information is known already go to the
// alarm list at once; the others get there when their information arrives. Recordings found
// damaged before keep their mark until the pass reports them again.
void CatalogueController::queueShownDay()
{
    shownDay_->sortByStart();
    ui_.tblAllFiles->addVideos(shownDay_->videos);
    QList<QDiskVideo*> known;
    for (QDiskVideo* video : qAsConst(shownDay_->videos)) {
        if (isFixFile(video)) {
            if (flagged_.contains(video))
                ui_.tblAllFiles->setDamaged(video, true, damagedTip(video));
            continue;
        }
        known.append(video);
        // Repaired while another day was shown: no longer offered for repair.
        flagged_.remove(video);
    }
    addAlarmRows(known);
    workers_->queueFixFiles(shownDay_->videos);
}

void CatalogueController::rebuildDateMenu()
{
    if (!dateMenu_) {
        dateMenu_ = new QMenu(window_);
        dateMenu_->setObjectName(QStringLiteral("dateMenu"));
        ui_.btnVideoDate->setMenu(dateMenu_);
    }
    dateMenu_->clear();
    for (QDayVideo* day : qAsConst(days_)) {
        QAction* entry = dateMenu_->addAction(day->date.toString(QLatin1String(kDayFormat)));
        entry->setCheckable(true);
        entry->setChecked(day == shownDay_);
        entry->setData(QVariant::fromValue(static_cast<void*>(day)));
        connect(entry, &QAction::triggered, this, [this, entry] { chooseDayOf(entry); });
    }
}

void CatalogueController::popUpDateMenu()
{
    rebuildDateMenu();
    dateMenu_->popup(window_->mapToGlobal(ui_.btnVideoDate->geometry().bottomRight()));
}

void CatalogueController::chooseDayOf(QAction* entry)
{
    if (!entry)
        return;
    auto* day = static_cast<QDayVideo*>(entry->data().value<void*>());
    if (!day || !days_.contains(day))
        return;
    // The entry of the day shown stays checked when it is chosen again.
    if (day == shownDay_)
        entry->setChecked(true);
    ui_.widCalendar->setSelectedDate(day->date);
}

void CatalogueController::showSelectedDate()
{
    const QDate date = ui_.widCalendar->selectedDate();
    if (!ui_.widCalendar->hasMark(date)) {
        keepShownDaySelected();
        return;
    }
    for (QDayVideo* day : qAsConst(days_)) {
        if (day->date == date) {
            showDay(day);
            return;
        }
    }
}

// A day without recordings shows nothing, so the calendar's highlight goes back to the day the
// lists show, on the page the user turned to.
void CatalogueController::keepShownDaySelected()
{
    if (!shownDay_)
        return;
    const int year = ui_.widCalendar->yearShown();
    const int month = ui_.widCalendar->monthShown();
    const QSignalBlocker quiet(ui_.widCalendar);
    ui_.widCalendar->setSelectedDate(shownDay_->date);
    ui_.widCalendar->setCurrentPage(year, month);
}

void CatalogueController::showTab(int index)
{
    currentList_ = index == kAlarmTabIndex ? ui_.tblAlarmFiles : ui_.tblAllFiles;
    // The list of the tab shown takes the focus that the hidden one had.
    if (ui_.tabFiles->isVisible())
        currentList_->setFocus();
}

// ---- file information ----

void CatalogueController::refreshRows(QDiskVideo* video)
{
    ui_.tblAllFiles->refreshVideo(video);
    ui_.tblAlarmFiles->refreshVideo(video);
}

// The rows of a recording show its new information at once: its length, its channels, and in the
// information column an alarm found in its file. The workers report only recordings of the day
// shown: a stop (before another day is shown or the catalogue changes) drops the reports still on
// their way.
void CatalogueController::showFileInfo(QDiskVideo* video)
{
    if (!shownDay_ || video->day != shownDay_)
        return;
    ui_.tblAllFiles->refreshVideo(video);
    // A recording reported again (after a repair) is listed once.
    if (ui_.tblAlarmFiles->listsVideo(video))
        ui_.tblAlarmFiles->refreshVideo(video);
    else
        addAlarmRows({video});
    if (!isFixFile(video))
        flagFixFile(video, false);
    emit eventFileInfoShown(video);
}

// An alarm recording gets one row for each of its alarm records when those made it an alarm (each
// row showing its record's time and type), else a single row. The alarm list selects its first
// row once it has one, as the list of all recordings does, so that Play works there.
void CatalogueController::addAlarmRows(const QList<QDiskVideo*>& videos)
{
    QList<QVideoListWidget::Row> rows;
    for (QDiskVideo* video : videos) {
        const int count = alarmListRows(video);
        const bool perRecord = !video->multiFile;
        for (int i = 0; i < count; ++i)
            rows.append(QVideoListWidget::Row{video, perRecord ? i : -1});
    }
    ui_.tblAlarmFiles->addRows(rows);
    if (ui_.tblAlarmFiles->rowCount() > 0 && ui_.tblAlarmFiles->currentRow() < 0)
        ui_.tblAlarmFiles->setCurrentCell(0, kLengthColumn);
}

// A recording flagged as damaged is offered for repair and marked so in the lists.
void CatalogueController::flagFixFile(QDiskVideo* video, bool flagged)
{
    if (flagged)
        flagged_.insert(video);
    else
        flagged_.remove(video);
    const QString tip = flagged ? damagedTip(video) : QString();
    ui_.tblAllFiles->setDamaged(video, flagged, tip);
    ui_.tblAlarmFiles->setDamaged(video, flagged, tip);
}

// What the damaged mark's tool tip says: what the repair can do, and why no reader accepted the
// file when that is known.
QString CatalogueController::damagedTip(const QDiskVideo* video) const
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
void CatalogueController::showFixedFile(QDiskVideo* video)
{
    if (!shownDay_ || video->day != shownDay_)
        return;
    if (ui_.widVideoPanel->playingRecording() != video)
        video->closeReaders();
    if (!isFixFile(video))
        flagFixFile(video, false);
    refreshRows(video);
    workers_->queueInfo(video);
}

void CatalogueController::showRepairFailed(const QString& reason)
{
    showMessage(window_, QMessageBox::Warning, mainText("MENU_REPAIR", "Repair index"),
                mainText("MESSAGE_REPAIR_FAILED", "The index could not be rebuilt.") +
                    QStringLiteral("\n\n") + reason,
                "repairFailed");
}
