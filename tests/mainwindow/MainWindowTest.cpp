// The main window on the sample card: the import marks the card's days and shows the latest,
// every day lists its recordings with their information and its alarm recordings, the date menu
// and the calendar switch days, the map pane follows ShowMap, the command line names the folder
// to open, "Repair index" rebuilds a damaged recording only after the user confirmed it, and the
// import names what it could not search or did not find and remembers its last choices.
#include "MainWindowFixture.h"

#include "app/CommandLine.h"
#include "base/AppSettings.h"
#include "catalogue/FileInfoWorkers.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/ImportChoices.h"
#include "catalogue/ui/QCalendarWidgetEx.h"
#include "catalogue/ui/QDlgImport.h"
#include "catalogue/ui/QDlgWait.h"
#include "catalogue/ui/QSliderEx.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "playback/QVideoPanel.h"
#include "reader/QFileReader.h"
#include "tools/recwriter/RecordingWriter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace mwtest {
namespace {

QString dayText(const QDate& day)
{
    return day.toString("yyyy-MM-dd");
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

// Copies the files of one folder of the card into target.
bool copyFolder(const QString& source, const QString& target)
{
    if (!QDir().mkpath(target))
        return false;
    for (const QFileInfo& file : QDir(source).entryInfoList(QDir::Files)) {
        if (!QFile::copy(file.filePath(), target + "/" + file.fileName()))
            return false;
    }
    return true;
}

class MainWindowCatalogueTest : public MainWindowTest {
protected:
    void showDayByCalendar(const QDate& day)
    {
        frame_->form().widCalendar->setSelectedDate(day);
        ASSERT_TRUE(frame_->shownDay());
        ASSERT_EQ(frame_->shownDay()->date, day);
    }

    // The start times the table shows, row by row.
    QStringList startTexts(const QVideoListWidget* table) const
    {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts << table->videoAt(row)->startText();
        return texts;
    }

    QStringList expectedStarts(const QDate& day) const
    {
        QStringList texts;
        for (const samplegen::RecordingPlan* plan : sampleCard().plansOf(day))
            texts << startTextOf(*plan);
        return texts;
    }

    // The information column of each row.
    static QStringList infoTexts(const QVideoListWidget* table)
    {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts << table->item(row, 3)->text();
        return texts;
    }

    // What the information column of the list of all recordings reads for a day's recordings.
    static QStringList expectedInfo(const QDate& day)
    {
        QStringList texts;
        for (const samplegen::RecordingPlan* plan : sampleCard().plansOf(day))
            texts << (plan->damaged ? "Damaged" : expectedAlarmRows(*plan) > 0 ? "Alarm" : "Normal");
        return texts;
    }

    // The alarm list's rows: a single file's alarm records each with its own time and type, one
    // "Alarm" row for a file set.
    static QStringList expectedAlarmInfo(const QDate& day)
    {
        QStringList texts;
        for (const samplegen::RecordingPlan* plan : sampleCard().plansOf(day)) {
            const int rows = expectedAlarmRows(*plan);
            if (rows > 0 && !plan->alarms.empty()) {
                for (const recwriter::AlarmRecord& record : plan->alarms)
                    texts << QTime(0, 0).addSecs(int(record.value2)).toString("hh:mm:ss") + "\n" +
                            QString("Type %1").arg(record.value1);
            } else if (rows > 0) {
                texts << "Alarm";
            }
        }
        return texts;
    }

    int expectedAlarmRowsOf(const QDate& day) const
    {
        int rows = 0;
        for (const samplegen::RecordingPlan* plan : sampleCard().plansOf(day))
            rows += expectedAlarmRows(*plan);
        return rows;
    }

    // Imports a copy of the sample card's folder that holds its damaged recording into `copy`,
    // waits for the information pass and gives the recording's row in the all-files list.
    void importDamagedCopy(const QTemporaryDir& copy, int* row)
    {
        SampleCard& card = sampleCard();
        const samplegen::RecordingPlan* damaged = card.damagedPlan();
        ASSERT_TRUE(damaged);
        ASSERT_TRUE(copy.isValid());
        ASSERT_TRUE(copyFolder(card.path() + "/" + damaged->folder, copy.path() + "/" + damaged->folder));
        importThroughDialog(copy.path());
        waitForInformation(damaged->start.date());
        const auto plans = card.plansOf(damaged->start.date());
        *row = int(std::find(plans.begin(), plans.end(), damaged) - plans.begin());
    }

    // Opens the context menu of the row and, when it offers the action named, triggers it; false
    // when no menu was shown.
    bool triggerRowMenu(QVideoListWidget* table, int row, QString* actionText,
                        const char* action = "actRepair")
    {
        bool shown = false;
        QTimer* answer = answerNextDialog([&](QWidget* widget) {
            auto* menu = qobject_cast<QMenu*>(widget);
            if (!menu)
                return false;
            shown = true;
            QAction* repair = menu->findChild<QAction*>(action);
            *actionText = repair ? repair->text() : QString();
            menu->close();
            if (repair)
                repair->trigger();
            return true;
        });
        table->scrollToItem(table->item(row, 0));
        const QPoint place = table->visualItemRect(table->item(row, 2)).center();
        emit table->customContextMenuRequested(place);
        if (!shown)
            delete answer;
        return shown;
    }

    // Answers the next message box with the button, keeping its text.
    void answerQuestion(QMessageBox::StandardButton button, QString* question)
    {
        answerNextDialog([question, button](QWidget* shown) {
            auto* box = qobject_cast<QMessageBox*>(shown);
            if (!box)
                return false;
            *question = box->text();
            box->button(button)->click();
            return true;
        });
    }

    // Every file of the recording reads its repaired index and the plan's length.
    void expectRepaired(const QStringList& files, const samplegen::RecordingPlan& plan)
    {
        for (const QString& path : files) {
            std::unique_ptr<QFileReader> reader(createFileReader(path, 0, false));
            ASSERT_TRUE(reader) << path.toStdString();
            EXPECT_GT(reader->indexEntryCount(), 0) << path.toStdString();
            EXPECT_EQ(reader->duration(), expectedLength(plan));
        }
    }
};

TEST_F(MainWindowCatalogueTest, ImportMarksTheCardsDaysAndShowsTheLatest)
{
    SampleCard& card = sampleCard();
    importThroughDialog(card.path());

    const std::vector<QDate> days = card.days();
    ASSERT_EQ(frame_->days().size(), static_cast<int>(days.size()));
    QCalendarWidgetEx* calendar = frame_->form().widCalendar;
    for (const QDate& day : days)
        EXPECT_TRUE(calendar->hasMark(day)) << dayText(day).toStdString();
    EXPECT_EQ(calendar->markedDates.size(), static_cast<int>(days.size()));
    EXPECT_FALSE(calendar->hasMark(days.front().addDays(-1)));

    const QDate latest = days.back();
    ASSERT_TRUE(frame_->shownDay());
    EXPECT_EQ(frame_->shownDay()->date, latest);
    EXPECT_EQ(frame_->form().btnVideoDate->text(), dayText(latest));
    EXPECT_EQ(calendar->selectedDate(), latest);
    EXPECT_EQ(calendar->yearShown(), latest.year());
    EXPECT_EQ(calendar->monthShown(), latest.month());
    EXPECT_EQ(startTexts(allFiles()), expectedStarts(latest));
    EXPECT_EQ(allFiles()->currentRow(), 0);
    EXPECT_EQ(allFiles()->item(0, 0)->text(), "1");
}

TEST_F(MainWindowCatalogueTest, EveryDayListsItsRecordingsInformationAndAlarms)
{
    SampleCard& card = sampleCard();
    importThroughDialog(card.path());
    for (const QDate& day : card.days()) {
        SCOPED_TRACE(dayText(day).toStdString());
        showDayByCalendar(day);
        EXPECT_EQ(startTexts(allFiles()), expectedStarts(day));
        waitForInformation(day);
        EXPECT_EQ(alarmFiles()->rowCount(), expectedAlarmRowsOf(day));
        for (int row = 0; row < alarmFiles()->rowCount(); ++row)
            EXPECT_TRUE(alarmFiles()->videoAt(row)->isAlarm());
        // The information column follows the information as it arrives.
        EXPECT_EQ(infoTexts(allFiles()), expectedInfo(day));
        EXPECT_EQ(infoTexts(alarmFiles()), expectedAlarmInfo(day));
        // As in the list of all recordings, the first alarm row is selected for Play.
        EXPECT_EQ(alarmFiles()->currentRow(), alarmFiles()->rowCount() > 0 ? 0 : -1);
    }

    // A day shown again lists the alarm recordings whose information was read before.
    const QDate withAlarms = card.days().front();
    showDayByCalendar(withAlarms);
    EXPECT_EQ(alarmFiles()->rowCount(), expectedAlarmRowsOf(withAlarms));
    EXPECT_GT(alarmFiles()->rowCount(), 0) << "the card should hold an alarm recording on its first day";
    EXPECT_EQ(infoTexts(alarmFiles()), expectedAlarmInfo(withAlarms));
    const QStringList alarms = infoTexts(alarmFiles());
    EXPECT_EQ(QSet<QString>(alarms.begin(), alarms.end()).size(), alarms.size()) << "alarm rows alike";
    EXPECT_EQ(alarmFiles()->currentRow(), 0);
}

// The alarm list's first row is selected once its rows arrive: Play on the alarm tab plays it.
TEST_F(MainWindowCatalogueTest, PlayOnTheAlarmTabPlaysTheFirstAlarmRow)
{
    importThroughDialog(sampleCard().path());
    const QDate withAlarms = sampleCard().days().front();
    showDayByCalendar(withAlarms);
    waitForInformation(withAlarms);
    ASSERT_GT(alarmFiles()->rowCount(), 0);
    frame_->form().tabFiles->setCurrentIndex(1);
    frame_->onClick_PlayFile();
    QVideoPanel* panel = frame_->form().widVideoPanel;
    EXPECT_EQ(panel->playState.load(), QVideoPanel::Playing);
    EXPECT_EQ(panel->playingRecording(), alarmFiles()->videoAt(0));
    frame_->onClick_StopFile();
}

// A file that no reader accepts, named as a recording: damaged, and the tool tip says why.
TEST_F(MainWindowCatalogueTest, UnreadableRecordingIsMarkedDamagedWithTheReadersReason)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path() + "/H264_20261214_100000_N0_01.264";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    QString refusal;
    ASSERT_EQ(createFileReader(path, 0, false, &refusal), nullptr);
    ASSERT_FALSE(refusal.isEmpty());

    importThroughDialog(folder.path());
    ASSERT_EQ(allFiles()->rowCount(), 1);
    ASSERT_TRUE(waitFor([&] { return frame_->isFlaggedFixFile(allFiles()->videoAt(0)); }));
    const QTableWidgetItem* info = allFiles()->item(0, 3);
    EXPECT_EQ(info->text(), "Damaged");
    EXPECT_TRUE(info->toolTip().contains("\"Repair a copy\"")) << info->toolTip().toStdString();
    EXPECT_TRUE(info->toolTip().contains(refusal)) << info->toolTip().toStdString();
}

TEST_F(MainWindowCatalogueTest, DateMenuAndCalendarSwitchDaysAndUnmarkedDatesDoNothing)
{
    SampleCard& card = sampleCard();
    importThroughDialog(card.path());
    const std::vector<QDate> days = card.days();

    QMenu* dateMenu = frame_->findChild<QMenu*>("dateMenu");
    ASSERT_TRUE(dateMenu);
    ASSERT_EQ(dateMenu->actions().size(), static_cast<int>(days.size()));
    for (size_t i = 0; i < days.size(); ++i) {
        QAction* entry = dateMenu->actions().at(int(i));
        EXPECT_EQ(entry->text(), dayText(days[i]));
        EXPECT_EQ(entry->isChecked(), days[i] == days.back());
    }

    // The day already shown, chosen again: nothing changes and its entry stays checked.
    QDayVideo* latest = frame_->shownDay();
    allFiles()->setCurrentCell(1, 2);
    dateMenu->actions().back()->trigger();
    EXPECT_EQ(frame_->shownDay(), latest);
    EXPECT_EQ(allFiles()->currentRow(), 1) << "the day was shown again";
    EXPECT_TRUE(dateMenu->actions().back()->isChecked());

    dateMenu->actions().front()->trigger();
    ASSERT_TRUE(frame_->shownDay());
    EXPECT_EQ(frame_->shownDay()->date, days.front());
    EXPECT_EQ(frame_->form().btnVideoDate->text(), dayText(days.front()));
    EXPECT_EQ(startTexts(allFiles()), expectedStarts(days.front()));
    EXPECT_TRUE(frame_->findChild<QMenu*>("dateMenu")->actions().front()->isChecked());

    showDayByCalendar(days[1]);
    EXPECT_EQ(startTexts(allFiles()), expectedStarts(days[1]));

    EXPECT_EQ(frame_->form().widCalendar->shownDate(), days[1]);

    // An unmarked date shows nothing, and the highlight stays on the day shown.
    QDayVideo* before = frame_->shownDay();
    const int rows = allFiles()->rowCount();
    frame_->form().widCalendar->setSelectedDate(days.back().addDays(3));
    EXPECT_EQ(frame_->shownDay(), before);
    EXPECT_EQ(allFiles()->rowCount(), rows);
    EXPECT_EQ(frame_->form().btnVideoDate->text(), dayText(days[1]));
    EXPECT_EQ(frame_->form().widCalendar->selectedDate(), days[1]);
    EXPECT_EQ(frame_->form().widCalendar->shownDate(), days[1]);
}

// Cancels the search dialog when the walk first reports a path, so the cancel always comes before
// the walk has ended (its end is reported after its first path).
class CancelAtFirstReport : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* wait = qobject_cast<QDlgWait*>(watched);
        if (!wait || event->type() != QEvent::MetaCall)
            return false;
        qApp->removeEventFilter(this);
        wait->reject();
        return true;
    }
};

// Cancelling the import dialog, or the search it started, leaves the card, its day and its
// playback as they were.
TEST_F(MainWindowCatalogueTest, CancelledImportKeepsTheCatalogue)
{
    importThroughDialog(sampleCard().path());
    QDayVideo* shown = frame_->shownDay();
    const int days = frame_->days().size();
    answerNextDialog([](QWidget* shownWidget) {
        auto* dialog = qobject_cast<QDialog*>(shownWidget);
        if (!dialog)
            return false;
        dialog->reject();
        return true;
    });
    frame_->onClick_ImportVideo();
    EXPECT_EQ(frame_->days().size(), days);
    EXPECT_EQ(frame_->shownDay(), shown);

    allFiles()->setCurrentCell(0, 2);
    frame_->onDblClick_AllFiles(0, 2);
    ASSERT_EQ(frame_->form().widVideoPanel->playState.load(), QVideoPanel::Playing);
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    for (const QDate& day : sampleCard().days()) {
        const QString folder = day.toString("yyyyMMdd");
        ASSERT_TRUE(copyFolder(sampleCard().path() + "/" + folder, other.path() + "/" + folder));
    }
    CancelAtFirstReport cancel;
    qApp->installEventFilter(&cancel);
    SearchCondition condition;
    condition.path = other.path();
    condition.allTime = true;
    EXPECT_FALSE(frame_->importFolder(condition));
    qApp->removeEventFilter(&cancel);
    EXPECT_EQ(frame_->days().size(), days);
    EXPECT_EQ(frame_->shownDay(), shown);
    EXPECT_EQ(allFiles()->videoAt(0)->firstFile().left(sampleCard().path().size()), sampleCard().path());
    EXPECT_EQ(frame_->form().widVideoPanel->playState.load(), QVideoPanel::Playing);
    frame_->onClick_StopFile();
}

TEST_F(MainWindowCatalogueTest, MapPaneFollowsTheShowMapSetting)
{
    EXPECT_TRUE(frame_->form().widMaps->isVisible());
    QMainFrame hidden;
    appSettings().ShowMap = false;
    hidden.applyStartupSettings();
    appSettings().ShowMap = true;
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    EXPECT_FALSE(hidden.form().widMaps->isVisible());
    EXPECT_TRUE(hidden.form().widVideoPanel->isVisible());
    EXPECT_EQ(hidden.form().sptVMaps->indexOf(hidden.form().widVideoPanel), 0);
}

// The card is evidence: "Repair a copy" copies the damaged recording's files into a "Repaired"
// folder beside them and rebuilds the copies, which the catalogue plays from then on (and finds
// again in place of the originals at the next import). The originals keep their checksums.
TEST_F(MainWindowCatalogueTest, RepairWorksOnACopyAndLeavesTheCardAsItWas)
{
    QTemporaryDir copy;
    int damagedRow = -1;
    ASSERT_NO_FATAL_FAILURE(importDamagedCopy(copy, &damagedRow));
    const samplegen::RecordingPlan* damaged = sampleCard().damagedPlan();
    const int healthyRow = damagedRow == 0 ? 1 : 0;
    QDiskVideo* video = allFiles()->videoAt(damagedRow);
    ASSERT_TRUE(frame_->isFlaggedFixFile(video));
    EXPECT_EQ(allFiles()->item(damagedRow, 2)->text(), lengthText(0));
    EXPECT_EQ(allFiles()->item(damagedRow, 3)->text(), "Damaged");
    EXPECT_TRUE(allFiles()->item(damagedRow, 3)->toolTip().contains("\"Repair a copy\""));
    EXPECT_FALSE(allFiles()->item(healthyRow, 3)->toolTip().contains("Repair"));
    const QStringList originals = video->files();
    std::map<QString, QByteArray> before;
    for (const QString& path : originals)
        before[path] = fileHash(path);

    // A healthy recording offers no repair.
    QString offered;
    EXPECT_FALSE(triggerRowMenu(allFiles(), healthyRow, &offered));

    // The question names every file and every copy; "No" makes nothing.
    QString question;
    answerQuestion(QMessageBox::No, &question);
    ASSERT_TRUE(triggerRowMenu(allFiles(), damagedRow, &offered));
    EXPECT_EQ(offered, "Repair a copy");
    QStringList copies;
    for (const QString& path : originals) {
        const QString copyPath = QFileInfo(path).path() + "/Repaired/" + QFileInfo(path).fileName();
        copies << copyPath;
        EXPECT_TRUE(question.contains(QDir::toNativeSeparators(path))) << path.toStdString();
        EXPECT_TRUE(question.contains(QDir::toNativeSeparators(copyPath))) << question.toStdString();
    }
    EXPECT_TRUE(question.contains("The files on the card stay as they are")) << question.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copies.first()).path())) << "a folder made without a yes";
    EXPECT_EQ(frame_->fileInfoWorkers()->repairQueueSize(), 0);

    answerQuestion(QMessageBox::Yes, &question);
    ASSERT_TRUE(triggerRowMenu(allFiles(), damagedRow, &offered));
    ASSERT_TRUE(waitFor([&] {
        return allFiles()->item(damagedRow, 2)->text() == lengthText(expectedLength(*damaged));
    })) << "the repaired recording's row does not show its length";
    EXPECT_FALSE(frame_->isFlaggedFixFile(video));
    EXPECT_EQ(allFiles()->item(damagedRow, 3)->text(), "Normal");
    for (const QString& path : originals)
        EXPECT_EQ(fileHash(path), before[path]) << "the original was changed: " << path.toStdString();
    EXPECT_EQ(video->files(), copies) << "the catalogue does not play the repaired copies";
    ASSERT_NO_FATAL_FAILURE(expectRepaired(copies, *damaged));
    EXPECT_TRUE(
        allFiles()->item(damagedRow, 0)->toolTip().contains(QDir::toNativeSeparators(copies.first())));
    // Repaired, the recording no longer offers the repair, and plays from its copies.
    EXPECT_FALSE(triggerRowMenu(allFiles(), damagedRow, &offered)) << offered.toStdString();
    allFiles()->setCurrentCell(damagedRow, 2);
    frame_->onDblClick_AllFiles(damagedRow, 2);
    EXPECT_EQ(frame_->form().widVideoPanel->playState.load(), QVideoPanel::Playing);
    EXPECT_EQ(frame_->form().sldMain->maximum(), expectedLength(*damaged));
    frame_->onClick_StopFile();

    // Imported again, the card lists the copy in the original's place, once.
    importThroughDialog(copy.path());
    ASSERT_TRUE(waitFor([&] {
        return allFiles()->rowCount() > damagedRow &&
            allFiles()->item(damagedRow, 2)->text() == lengthText(expectedLength(*damaged));
    })) << "the copy's length is not shown after the import";
    QDiskVideo* again = allFiles()->videoAt(damagedRow);
    EXPECT_EQ(again->files(), copies);
    EXPECT_FALSE(frame_->isFlaggedFixFile(again));
    for (const QString& path : originals)
        EXPECT_EQ(fileHash(path), before[path]) << path.toStdString();
}

// Rebuilding the files on the card is a choice of its own, whose question says that the original
// files will be changed.
TEST_F(MainWindowCatalogueTest, RepairOfTheOriginalSaysTheCardChangesAndRebuildsIt)
{
    QTemporaryDir copy;
    int damagedRow = -1;
    ASSERT_NO_FATAL_FAILURE(importDamagedCopy(copy, &damagedRow));
    const samplegen::RecordingPlan* damaged = sampleCard().damagedPlan();
    QDiskVideo* video = allFiles()->videoAt(damagedRow);
    const QStringList originals = video->files();
    std::map<QString, QByteArray> before;
    for (const QString& path : originals)
        before[path] = fileHash(path);

    QString question;
    QString offered;
    answerQuestion(QMessageBox::No, &question);
    ASSERT_TRUE(triggerRowMenu(allFiles(), damagedRow, &offered, "actRepairOriginal"));
    EXPECT_EQ(offered, "Repair the original files...");
    EXPECT_TRUE(question.contains("The original files will be changed")) << question.toStdString();
    EXPECT_TRUE(question.contains("\"Repair a copy\"")) << question.toStdString();
    for (const QString& path : originals) {
        EXPECT_TRUE(question.contains(QDir::toNativeSeparators(path))) << path.toStdString();
        EXPECT_EQ(fileHash(path), before[path]) << "rewritten without confirmation";
    }

    answerQuestion(QMessageBox::Yes, &question);
    ASSERT_TRUE(triggerRowMenu(allFiles(), damagedRow, &offered, "actRepairOriginal"));
    ASSERT_TRUE(waitFor([&] {
        return allFiles()->item(damagedRow, 2)->text() == lengthText(expectedLength(*damaged));
    })) << "the repaired recording's row does not show its length";
    EXPECT_EQ(video->files(), originals);
    for (const QString& path : originals)
        EXPECT_NE(fileHash(path), before[path]) << path.toStdString();
    ASSERT_NO_FATAL_FAILURE(expectRepaired(originals, *damaged));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(originals.first()).path() + "/Repaired"));
}

// A copy in a folder the user picks: the picker starts beside the recording the first time, the
// folder picked is remembered, and the copies there are what the catalogue plays.
TEST_F(MainWindowCatalogueTest, RepairCopyGoesToAPickedFolderWhichIsRemembered)
{
    QTemporaryDir copy;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    int damagedRow = -1;
    ASSERT_NO_FATAL_FAILURE(importDamagedCopy(copy, &damagedRow));
    const samplegen::RecordingPlan* damaged = sampleCard().damagedPlan();
    QDiskVideo* video = allFiles()->videoAt(damagedRow);
    const QStringList originals = video->files();
    std::map<QString, QByteArray> before;
    for (const QString& path : originals)
        before[path] = fileHash(path);
    const QString cardFolder = QFileInfo(originals.first()).path();

    QString startedAt;
    QString question;
    answerNextDialog([&](QWidget* shown) {
        auto* picker = qobject_cast<QFileDialog*>(shown);
        if (!picker)
            return false;
        startedAt = picker->directory().absolutePath();
        picker->setDirectory(elsewhere.path());
        picker->selectFile(elsewhere.path());
        static_cast<QDialog*>(picker)->accept();
        answerQuestion(QMessageBox::Yes, &question);
        return true;
    });
    QString offered;
    ASSERT_TRUE(triggerRowMenu(allFiles(), damagedRow, &offered, "actRepairFolder"));
    EXPECT_EQ(offered, "Repair a copy in a folder...");
    ASSERT_TRUE(waitFor([&] { return !frame_->isFlaggedFixFile(video); })) << "not repaired";
    EXPECT_EQ(startedAt, QDir(cardFolder).absolutePath());
    QStringList copies;
    for (const QString& path : originals)
        copies << QDir::cleanPath(elsewhere.path()) + "/" + QFileInfo(path).fileName();
    EXPECT_EQ(video->files(), copies);
    for (const QString& copyPath : copies)
        EXPECT_TRUE(question.contains(QDir::toNativeSeparators(copyPath))) << question.toStdString();
    ASSERT_NO_FATAL_FAILURE(expectRepaired(copies, *damaged));
    for (const QString& path : originals)
        EXPECT_EQ(fileHash(path), before[path]) << path.toStdString();
    EXPECT_EQ(QSettings(frame_->importMemoryFile, QSettings::IniFormat).value("Repair/Folder").toString(),
              QDir::cleanPath(elsewhere.path()));
}

// A recording moved away after the import: the repair says in a message box that it could not be
// rebuilt and why, and leaves no copy behind.
TEST_F(MainWindowCatalogueTest, AFailedRepairSaysWhyInAMessageBox)
{
    QTemporaryDir copy;
    int damagedRow = -1;
    ASSERT_NO_FATAL_FAILURE(importDamagedCopy(copy, &damagedRow));
    QDiskVideo* video = allFiles()->videoAt(damagedRow);
    ASSERT_TRUE(frame_->isFlaggedFixFile(video));
    const QString moved = video->files().first();
    ASSERT_TRUE(QFile::rename(moved, copy.path() + "/moved-away.bin"));

    // The question is answered Yes; then the message about the failure is read and closed.
    QString message;
    answerNextDialog([&message](QWidget* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        if (!box || box->objectName() != "repairQuestion")
            return false;
        box->button(QMessageBox::Yes)->click();
        answerNextDialog([&message](QWidget* next) {
            auto* failed = qobject_cast<QMessageBox*>(next);
            if (!failed || failed->objectName() != "repairFailed")
                return false;
            message = failed->text();
            failed->button(QMessageBox::Ok)->click();
            return true;
        });
        return true;
    });
    QString offered;
    ASSERT_TRUE(triggerRowMenu(allFiles(), damagedRow, &offered));
    ASSERT_TRUE(waitFor([&] { return !message.isEmpty(); })) << "no message about the failed repair";
    EXPECT_TRUE(message.startsWith("The index could not be rebuilt.")) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(moved) + ": No such file or directory"))
        << message.toStdString();
    EXPECT_FALSE(QFile::exists(moved)) << "the repair left a file where the recording was";
    const QDir repaired(QFileInfo(moved).path() + "/Repaired");
    EXPECT_TRUE(repaired.entryList(QDir::Files).isEmpty()) << "a copy was left behind";
    EXPECT_TRUE(frame_->isFlaggedFixFile(video)) << "still offered for repair, once the file is back";
    // The row says why it is still damaged, once the information pass has looked at it again.
    const QString why =
        "Repair: cannot repair: " + QDir::toNativeSeparators(moved) + ": No such file or directory";
    EXPECT_TRUE(waitFor([&] { return allFiles()->item(damagedRow, 3)->toolTip().contains(why); }))
        << allFiles()->item(damagedRow, 3)->toolTip().toStdString();
}

TEST(CommandLine, NamesTheFolderToOpenOverAllTime)
{
    SearchCondition condition;
    EXPECT_FALSE(importFromArguments({"VexaPlayerV6"}, &condition));
    EXPECT_FALSE(importFromArguments({"VexaPlayerV6", "--verbose"}, &condition));
    EXPECT_TRUE(condition.path.isEmpty());

    ASSERT_TRUE(importFromArguments({"VexaPlayerV6", "-x", "demo", "other"}, &condition));
    EXPECT_EQ(condition.path, QDir::cleanPath(QDir::current().absoluteFilePath("demo")));
    EXPECT_TRUE(condition.allTime);
    EXPECT_EQ(condition.date, QDate::currentDate());
    EXPECT_EQ(condition.startTime, QTime(0, 0, 0));
    EXPECT_EQ(condition.stopTime, QTime(0, 59, 59));
}

TEST_F(MainWindowCatalogueTest, ImportFolderShowsTheSearchThenTheLatestDay)
{
    SearchCondition condition;
    ASSERT_TRUE(importFromArguments({"VexaPlayerV6", sampleCard().path()}, &condition));
    frame_->importFolder(condition);
    ASSERT_TRUE(frame_->shownDay());
    EXPECT_EQ(frame_->shownDay()->date, sampleCard().days().back());
    EXPECT_EQ(startTexts(allFiles()), expectedStarts(sampleCard().days().back()));
}

// What the import says: a folder that cannot be searched is refused, a search that finds nothing
// names the folder, the dates it looked at and the first and last days the folder does hold; in
// every case the card already loaded stays.
TEST_F(MainWindowCatalogueTest, ImportMessagesNameTheFolderAndTheDates)
{
    importThroughDialog(sampleCard().path());
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QString file = empty.filePath("not-a-folder");
    QFile(file).open(QIODevice::WriteOnly);
    struct Case {
        const char* what;
        QString path;
        bool allTime;
        const char* box;
        QStringList named;  // what the message names
    };
    const QString emptyPath = QDir::toNativeSeparators(empty.path());
    const Case cases[] = {
        {"missing folder",
         empty.filePath("missing"),
         false,
         "importFolderError",
         {QDir::toNativeSeparators(empty.filePath("missing"))}},
        {"a file", file, true, "importFolderError", {QDir::toNativeSeparators(file)}},
        {"nothing on the day",
         empty.path(),
         false,
         "importNothingFound",
         {emptyPath, "2021-03-15", "10:00:00", "10:30:00", "The folder holds no recordings of any day."}},
        {"nothing at all", empty.path(), true, "importNothingFound", {emptyPath}},
        {"a day the card lacks",
         sampleCard().path(),
         false,
         "importNothingFound",
         {QDir::toNativeSeparators(sampleCard().path()), "2021-03-15",
          QString("The folder holds recordings from %1 to %2.")
              .arg(sampleCard().days().front().toString("yyyy-MM-dd"),
                   sampleCard().days().back().toString("yyyy-MM-dd"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int days = frame_->days().size();
        QDayVideo* shown = frame_->shownDay();
        SearchCondition condition;
        condition.path = c.path;
        condition.allTime = c.allTime;
        condition.date = QDate(2021, 3, 15);
        condition.startTime = QTime(10, 0, 0);
        condition.stopTime = QTime(10, 30, 0);
        QString message;
        QTimer* answer = answerNextDialog([&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || box->objectName() != c.box)
                return false;
            message = box->text();
            box->accept();
            return true;
        });
        frame_->importFolder(condition);
        if (message.isEmpty())
            delete answer;
        for (const QString& name : c.named)
            EXPECT_TRUE(message.contains(name)) << message.toStdString() << " lacks " << name.toStdString();
        EXPECT_EQ(frame_->days().size(), days);
        EXPECT_EQ(frame_->shownDay(), shown);
        EXPECT_GT(allFiles()->rowCount(), 0);
    }
}

// The next import starts where the last one was confirmed: folder, all time and its greyed times.
TEST_F(MainWindowCatalogueTest, ImportDialogRemembersTheLastChoices)
{
    importThroughDialog(sampleCard().path());
    QString folder;
    bool allTime = false;
    bool timesEnabled = true;
    answerNextDialog([&](QWidget* shown) {
        auto* dialog = qobject_cast<QDlgImport*>(shown);
        if (!dialog)
            return false;
        folder = dialog->findChild<QLineEdit*>("leLocate")->text();
        allTime = dialog->findChild<QCheckBox*>("cbAllTime")->isChecked();
        timesEnabled = dialog->findChild<QTimeEdit*>("teStart")->isEnabled();
        dialog->reject();
        return true;
    });
    frame_->onClick_ImportVideo();
    EXPECT_EQ(folder, QDir::toNativeSeparators(sampleCard().path()));
    EXPECT_TRUE(allTime);
    EXPECT_FALSE(timesEnabled);
    EXPECT_EQ(rememberedImport(frame_->importMemoryFile).path, sampleCard().path());
}

}  // namespace
}  // namespace mwtest
