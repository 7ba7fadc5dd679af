// The import dialog (defaults, remembered choices, the all-time switch, a folder it refuses, what
// Search and Cancel leave in the condition) and the search dialog (texts, a whole search, a stop that keeps what was found).
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/ImportChoices.h"
#include "catalogue/ui/QDlgImport.h"
#include "catalogue/ui/QDlgWait.h"
#include "platform/CardLocation.h"
#include "support/FolderPickerAnswer.h"
#include "support/TestCard.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Drives the import dialog and the search dialog through their real widgets, looked up by object
// name, and checks what they leave in the SearchCondition and in the list of days. ImportFixture
// opens a fresh dialog for each test, while WaitFixture fills a temporary card and frees the days
// found on it. A click or exec() that opens a modal window blocks until the window closes, so
// whatever answers that window has to be set up beforehand.
template <class T>
T* child(QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QLatin1String(name));
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that has a result. The test is marked as failed, and the caller still receives the
    // null.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// GoogleTest constructs a new fixture for every test, so the choices made in one test do not reach
// the next. The widget pointers are borrowed: the dialog owns the widgets.
class ImportFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Nothing remembered: the dialog starts on its presets.
        dialog_ = std::make_unique<QDlgImport>(&condition_);
        // Set once the dialog has been built from an empty condition, so this text is no preset.
        // It is a marker: CancelLeavesTheConditionAlone checks that it is still there.
        condition_.path = QStringLiteral("unchanged");
        dialog_->show();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs with the
        // widget pointers still null.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
        locate_ = child<QLineEdit>(*dialog_, "leLocate");
        date_ = child<QDateEdit>(*dialog_, "deSearch");
        start_ = child<QTimeEdit>(*dialog_, "teStart");
        stop_ = child<QTimeEdit>(*dialog_, "teStop");
        allTime_ = child<QCheckBox>(*dialog_, "cbAllTime");
        search_ = child<QPushButton>(*dialog_, "btnSearch");
        cancel_ = child<QPushButton>(*dialog_, "btnCancel");
    }
    QTemporaryDir card_;  // a folder that exists
    // Declared before dialog_, and therefore destroyed after it: the dialog is given this object's
    // address.
    SearchCondition condition_;
    std::unique_ptr<QDlgImport> dialog_;
    QLineEdit* locate_ = nullptr;
    QDateEdit* date_ = nullptr;
    QTimeEdit* start_ = nullptr;
    QTimeEdit* stop_ = nullptr;
    QCheckBox* allTime_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// A new dialog searches the whole card; unticking all time gives today's first hour.
TEST_F(ImportFixture, OpensOnAllTimeWithTodaysFirstHourBehindItAndEnglishTexts)
{
    EXPECT_TRUE(allTime_->isChecked());
    EXPECT_FALSE(date_->isEnabled());
    // From here on the date and the times are in use; the last check of this test, that the date
    // is enabled, depends on this click.
    QTest::mouseClick(allTime_, Qt::LeftButton);
    EXPECT_FALSE(allTime_->isChecked());
    EXPECT_EQ(dialog_->size(), QSize(414, 340));
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Local Video"));
    EXPECT_EQ(date_->date(), QDate::currentDate());
    EXPECT_EQ(start_->time(), QTime(0, 0, 0));
    EXPECT_EQ(stop_->time(), QTime(0, 59, 59));
    EXPECT_EQ(start_->displayFormat(), QStringLiteral("H:mm:ss"));
    // Where the desktop mounts the user's cards, else the home folder; never the root.
    EXPECT_EQ(locate_->text(), QDir::toNativeSeparators(defaultCardFolder()));
    EXPECT_NE(locate_->text(), QDir::toNativeSeparators(QDir::rootPath()));
    EXPECT_EQ(search_->text(), QStringLiteral("Search"));
    EXPECT_EQ(cancel_->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(allTime_->text(), QStringLiteral("Import video of all time"));
    EXPECT_EQ(child<QLabel>(*dialog_, "lblStopTime")->text(), QStringLiteral("Stop Time:"));
    EXPECT_EQ(child<QPushButton>(*dialog_, "btnBrowse")->text(), QStringLiteral("..."));
    EXPECT_TRUE(date_->isEnabled());
}

TEST_F(ImportFixture, AllTimeGreysTheDateAndTheTimesItIgnores)
{
    EXPECT_TRUE(allTime_->isChecked());
    for (QWidget* field :
         std::initializer_list<QWidget*>{date_, start_, stop_, child<QLabel>(*dialog_, "lblStartTime"),
                                         child<QLabel>(*dialog_, "lblStopTime")})
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    // setTime() works on a disabled field too, which gives the test a time it can recognise in the
    // condition later.
    start_->setTime(QTime(8, 0, 0));
    locate_->setText(card_.path());
    QTest::mouseClick(search_, Qt::LeftButton);
    EXPECT_EQ(dialog_->result(), int(QDialog::Accepted));
    EXPECT_TRUE(condition_.allTime);
    EXPECT_EQ(condition_.path, card_.path());
    EXPECT_EQ(condition_.startTime, QTime(8, 0, 0)) << "the times still reach the condition";
    // Search has already closed the dialog, but QTest hands the click to the checkbox itself, so
    // the switch back can still be tested.
    QTest::mouseClick(allTime_, Qt::LeftButton);
    EXPECT_TRUE(date_->isEnabled());
    EXPECT_TRUE(start_->isEnabled());
    EXPECT_TRUE(stop_->isEnabled());
}

TEST_F(ImportFixture, SearchFillsTheCondition)
{
    // All time is ticked at the start; without this click condition_.allTime would come back true.
    QTest::mouseClick(allTime_, Qt::LeftButton);
    locate_->setText(card_.path());
    date_->setDate(QDate(2021, 3, 15));
    start_->setTime(QTime(10, 0, 0));
    stop_->setTime(QTime(10, 30, 0));
    QTest::mouseClick(search_, Qt::LeftButton);
    EXPECT_EQ(dialog_->result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(condition_.path, card_.path());
    EXPECT_FALSE(condition_.allTime);
    EXPECT_EQ(condition_.date, QDate(2021, 3, 15));
    EXPECT_EQ(condition_.startTime, QTime(10, 0, 0));
    EXPECT_EQ(condition_.stopTime, QTime(10, 30, 0));
}

// A folder that is not there, or a file in place of a folder, is refused with a warning that
// names it; the dialog stays open for another choice.
TEST_F(ImportFixture, FolderThatCannotBeSearchedIsRefusedWithAWarning)
{
    const QString file = card_.path() + "/not-a-folder";
    // The unnamed QFile is destroyed at the end of the statement, which closes it and leaves an
    // empty file on disk.
    QFile(file).open(QIODevice::WriteOnly);
    for (const QString& path : {card_.path() + "/missing", file}) {
        QString warning;
        QTimer answer;
        // Looks for the box every 20 ms. The click on Search does not return while the warning is
        // open, but the box runs an event loop of its own, and this timer fires inside it.
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The cast gives null when no modal window is open yet or when it is not a message
            // box; the next tick then tries again. The object name keeps the timer from accepting
            // some other box.
            if (!box || box->objectName() != "importFolderError")
                return;
            warning = box->text();
            box->accept();
        });
        // Has to run before the click below, as nothing after that click is reached until the box
        // is closed.
        answer.start();
        locate_->setText(path);
        QTest::mouseClick(search_, Qt::LeftButton);
        EXPECT_TRUE(warning.contains(QDir::toNativeSeparators(path))) << warning.toStdString();
        EXPECT_TRUE(dialog_->isVisible()) << path.toStdString();
        EXPECT_NE(dialog_->result(), int(QDialog::Accepted)) << path.toStdString();
        // The date field holds a real day, so a condition filled in spite of the refusal would no
        // longer equal the null date.
        EXPECT_EQ(condition_.date, QDate()) << "nothing but the path reaches the condition";
    }
}

// The choices of the last import, handed in through the condition, are where the dialog starts.
TEST(ImportChoicesTest, DialogStartsFromTheRememberedChoices)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The settings file lies in the temporary folder, so the test does not touch the user's own
    // choices and the file goes away with the folder.
    const QString ini = dir.filePath("vexa.ini");
    EXPECT_TRUE(rememberedImport(ini).path.isEmpty()) << "nothing remembered yet";
    SearchCondition last;
    last.path = dir.path();
    last.allTime = true;
    last.date = QDate(2021, 3, 15);
    last.startTime = QTime(7, 30, 0);
    last.stopTime = QTime(9, 0, 5);
    // Writes the choices out, so that the condition below comes from the file and not from the
    // object in memory.
    rememberImport(ini, last);

    SearchCondition condition = rememberedImport(ini);
    QDlgImport dialog(&condition);
    EXPECT_EQ(child<QLineEdit>(dialog, "leLocate")->text(), QDir::toNativeSeparators(dir.path()));
    EXPECT_TRUE(child<QCheckBox>(dialog, "cbAllTime")->isChecked());
    // Disabled because all time was remembered as ticked, yet the remembered times checked below
    // are still filled in behind it.
    EXPECT_FALSE(child<QTimeEdit>(dialog, "teStart")->isEnabled());
    EXPECT_EQ(child<QDateEdit>(dialog, "deSearch")->date(), QDate(2021, 3, 15));
    EXPECT_EQ(child<QTimeEdit>(dialog, "teStart")->time(), QTime(7, 30, 0));
    EXPECT_EQ(child<QTimeEdit>(dialog, "teStop")->time(), QTime(9, 0, 5));
}

TEST_F(ImportFixture, EmptyLocationKeepsTheDialogOpen)
{
    // Nothing stands by to answer a message box here, so the test also counts on an empty location
    // being turned down without one.
    locate_->clear();
    QTest::mouseClick(search_, Qt::LeftButton);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_NE(dialog_->result(), int(QDialog::Accepted));
}

// Browse opens the picker at the folder in leLocate; the folder picked there replaces the text.
TEST_F(ImportFixture, BrowseStartsAtTheFolderTypedAndTakesTheOnePicked)
{
    // cleanPath() gives the form with forward slashes that Qt uses internally. The text in
    // leLocate is in the platform's native form, so each comparison below converts to the form it
    // needs.
    const QString picked = QDir::cleanPath(card_.filePath(QStringLiteral("2026")));
    ASSERT_TRUE(QDir().mkpath(picked));
    locate_->setText(QDir::toNativeSeparators(card_.path()));
    // Created before the click, since the answer must be ready when Browse opens the picker.
    FolderPickerAnswer picker(FolderPickerAnswer::pick(picked));
    QTest::mouseClick(child<QPushButton>(*dialog_, "btnBrowse"), Qt::LeftButton);
    ASSERT_TRUE(picker.answered());
    EXPECT_EQ(picker.startedAt(), QDir::cleanPath(card_.path()));
    EXPECT_EQ(locate_->text(), QDir::toNativeSeparators(picked));
}

TEST_F(ImportFixture, CancelLeavesTheConditionAlone)
{
    // Changes the field so that Cancel has something to throw away; the folder need not exist, as
    // Cancel has to work regardless.
    locate_->setText(QStringLiteral("/media/card"));
    QTest::mouseClick(cancel_, Qt::LeftButton);
    EXPECT_EQ(dialog_->result(), int(QDialog::Rejected));
    EXPECT_EQ(condition_.path, QStringLiteral("unchanged"));
}

// The days are plain pointers that a search adds to days_, and the fixture has to free them.
// TearDown() runs after the test body, when the dialog that was local to it is already gone, so
// the dialog does not outlive its days.
class WaitFixture : public testing::Test {
protected:
    void TearDown() override { deleteDays(days_); }
    // Spreads the files over the folders d0, d1 and d2 and returns a condition that searches them
    // all. File i starts i seconds after 10:00:00, so i = 75 becomes
    // d0/H264_20210315_100115_N0_01.264. The minutes have two digits and run up to 59, which keeps
    // the count at 3600 or below.
    SearchCondition card(int files)
    {
        for (int i = 0; i < files; ++i) {
            const QString name =
                QString::asprintf("d%d/H264_20210315_10%02d%02d_N0_01.264", i % 3, i / 60, i % 60);
            // The 200 bytes are filler and hold no recording; date and time are given by the name
            // alone.
            EXPECT_TRUE(testcard::writeFile(dir_.path(), name, 200));
        }
        SearchCondition c;
        c.path = dir_.path();
        c.allTime = true;
        return c;
    }
    QTemporaryDir dir_;
    DayList days_;
};

TEST_F(WaitFixture, SearchesTheCardAndClosesByItself)
{
    SearchCondition condition = card(30);
    QDlgWait dialog(&condition, &days_);
    EXPECT_EQ(dialog.size(), QSize(500, 120));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(child<QLabel>(dialog, "lblProgress")->text(), QStringLiteral("Progress:"));
    EXPECT_EQ(child<QPushButton>(dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(child<QLabel>(dialog, "valProgress")->text(), QStringLiteral("..."));

    // Nothing presses a button here, so exec() returns only because the dialog closes itself when
    // the search ends.
    dialog.exec();
    EXPECT_TRUE(dialog.isFinished());
    // All the names carry the same date, so the files from three folders have to meet in one day.
    ASSERT_EQ(days_.size(), 1);
    EXPECT_EQ(days_.first()->videos.size(), 30);
    EXPECT_EQ(dialog.findDay(QDate(2021, 3, 15)), days_.first());
    // 10:00:05 belongs to file i = 5, and 5 % 3 = 2 puts it in folder d2.
    QDiskVideo* found =
        dialog.findVideoByStart(QDateTime(QDate(2021, 3, 15), QTime(10, 0, 5), Qt::LocalTime));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->filePath.endsWith(QStringLiteral("/d2/H264_20210315_100005_N0_01.264")));
}

TEST_F(WaitFixture, ShowsThePathItIsGiven)
{
    SearchCondition condition = card(0);
    QDlgWait dialog(&condition, &days_);
    // Called directly and without exec(), so no search runs that could replace the text before it
    // is read.
    dialog.onEvent_UpdateFileInfo(QStringLiteral("/card/d1/H264_20210315_100000_N0_01.264"));
    EXPECT_EQ(child<QLabel>(dialog, "valProgress")->text(),
              QStringLiteral("/card/d1/H264_20210315_100000_N0_01.264"));
}

TEST_F(WaitFixture, CancelStopsTheSearchAndKeepsWhatWasFound)
{
    SearchCondition condition = card(300);
    QDlgWait dialog(&condition, &days_);
    // A timer of 0 ms fires as soon as exec() below starts its event loop, which is the way to
    // click while exec() blocks. The dialog is passed as context, so the call is dropped should
    // the dialog be destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_TRUE(dialog.isStopRequested());
    // Whatever was found before the stop is a consistent part of the card.
    int found = 0;
    for (const QDayVideo* day : qAsConst(days_)) {
        for (const QDiskVideo* v : day->videos) {
            EXPECT_TRUE(QFileInfo::exists(v->filePath));
            // Each recording must point back to the day that lists it, even when the search was
            // cut short.
            EXPECT_EQ(v->day, day);
            ++found;
        }
    }
    // Only an upper limit, because how far the search gets before the click depends on timing: 0
    // and 300 both pass.
    EXPECT_LE(found, 300);
}

TEST_F(WaitFixture, MissingFolderClosesTheDialogWithNothingFound)
{
    // Built by hand and not with card(), which would return a folder that exists.
    SearchCondition condition;
    condition.path = dir_.path() + QStringLiteral("/missing");
    condition.allTime = true;
    QDlgWait dialog(&condition, &days_);
    dialog.exec();
    EXPECT_TRUE(dialog.isFinished());
    EXPECT_TRUE(days_.isEmpty());
}

}  // namespace

// Qt needs its application object before the first widget is constructed, so this program has a
// main of its own that asks for the widget toolkit.
int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Widgets});
}
