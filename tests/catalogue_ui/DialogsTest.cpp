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

template <class T>
T* child(QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

class ImportFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Nothing remembered: the dialog starts on its presets.
        dialog = std::make_unique<QDlgImport>(&condition);
        condition.path = QStringLiteral("unchanged");
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        locate = child<QLineEdit>(*dialog, "leLocate");
        date = child<QDateEdit>(*dialog, "deSearch");
        start = child<QTimeEdit>(*dialog, "teStart");
        stop = child<QTimeEdit>(*dialog, "teStop");
        allTime = child<QCheckBox>(*dialog, "cbAllTime");
        search = child<QPushButton>(*dialog, "btnSearch");
        cancel = child<QPushButton>(*dialog, "btnCancel");
    }
    QTemporaryDir card;  // a folder that exists
    SearchCondition condition;
    std::unique_ptr<QDlgImport> dialog;
    QLineEdit* locate = nullptr;
    QDateEdit* date = nullptr;
    QTimeEdit* start = nullptr;
    QTimeEdit* stop = nullptr;
    QCheckBox* allTime = nullptr;
    QPushButton* search = nullptr;
    QPushButton* cancel = nullptr;
};

// A new dialog searches the whole card; unticking all time gives today's first hour.
TEST_F(ImportFixture, OpensOnAllTimeWithTodaysFirstHourBehindItAndEnglishTexts)
{
    EXPECT_TRUE(allTime->isChecked());
    EXPECT_FALSE(date->isEnabled());
    QTest::mouseClick(allTime, Qt::LeftButton);
    EXPECT_FALSE(allTime->isChecked());
    EXPECT_EQ(dialog->size(), QSize(414, 340));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Local Video"));
    EXPECT_EQ(date->date(), QDate::currentDate());
    EXPECT_EQ(start->time(), QTime(0, 0, 0));
    EXPECT_EQ(stop->time(), QTime(0, 59, 59));
    EXPECT_EQ(start->displayFormat(), QStringLiteral("H:mm:ss"));
    // Where the desktop mounts the user's cards, else the home folder; never the root.
    EXPECT_EQ(locate->text(), QDir::toNativeSeparators(defaultCardFolder()));
    EXPECT_NE(locate->text(), QDir::toNativeSeparators(QDir::rootPath()));
    EXPECT_EQ(search->text(), QStringLiteral("Search"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(allTime->text(), QStringLiteral("Import video of all time"));
    EXPECT_EQ(child<QLabel>(*dialog, "lblStopTime")->text(), QStringLiteral("Stop Time:"));
    EXPECT_EQ(child<QPushButton>(*dialog, "btnBrowse")->text(), QStringLiteral("..."));
    EXPECT_TRUE(date->isEnabled());
}

TEST_F(ImportFixture, AllTimeGreysTheDateAndTheTimesItIgnores)
{
    EXPECT_TRUE(allTime->isChecked());
    for (QWidget* field :
         std::initializer_list<QWidget*>{date, start, stop, child<QLabel>(*dialog, "lblStartTime"),
                                         child<QLabel>(*dialog, "lblStopTime")})
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    start->setTime(QTime(8, 0, 0));
    locate->setText(card.path());
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_TRUE(condition.allTime);
    EXPECT_EQ(condition.path, card.path());
    EXPECT_EQ(condition.startTime, QTime(8, 0, 0)) << "the times still reach the condition";
    QTest::mouseClick(allTime, Qt::LeftButton);
    EXPECT_TRUE(date->isEnabled());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
}

TEST_F(ImportFixture, SearchFillsTheCondition)
{
    QTest::mouseClick(allTime, Qt::LeftButton);
    locate->setText(card.path());
    date->setDate(QDate(2021, 3, 15));
    start->setTime(QTime(10, 0, 0));
    stop->setTime(QTime(10, 30, 0));
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(condition.path, card.path());
    EXPECT_FALSE(condition.allTime);
    EXPECT_EQ(condition.date, QDate(2021, 3, 15));
    EXPECT_EQ(condition.startTime, QTime(10, 0, 0));
    EXPECT_EQ(condition.stopTime, QTime(10, 30, 0));
}

// A folder that is not there, or a file in place of a folder, is refused with a warning that
// names it; the dialog stays open for another choice.
TEST_F(ImportFixture, FolderThatCannotBeSearchedIsRefusedWithAWarning)
{
    const QString file = card.path() + "/not-a-folder";
    QFile(file).open(QIODevice::WriteOnly);
    for (const QString& path : {card.path() + "/missing", file}) {
        QString warning;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != "importFolderError")
                return;
            warning = box->text();
            box->accept();
        });
        answer.start();
        locate->setText(path);
        QTest::mouseClick(search, Qt::LeftButton);
        EXPECT_TRUE(warning.contains(QDir::toNativeSeparators(path))) << warning.toStdString();
        EXPECT_TRUE(dialog->isVisible()) << path.toStdString();
        EXPECT_NE(dialog->result(), int(QDialog::Accepted)) << path.toStdString();
        EXPECT_EQ(condition.date, QDate()) << "nothing but the path reaches the condition";
    }
}

// The choices of the last import, handed in through the condition, are where the dialog starts.
TEST(ImportChoicesTest, DialogStartsFromTheRememberedChoices)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath("vexa.ini");
    EXPECT_TRUE(rememberedImport(ini).path.isEmpty()) << "nothing remembered yet";
    SearchCondition last;
    last.path = dir.path();
    last.allTime = true;
    last.date = QDate(2021, 3, 15);
    last.startTime = QTime(7, 30, 0);
    last.stopTime = QTime(9, 0, 5);
    rememberImport(ini, last);

    SearchCondition condition = rememberedImport(ini);
    QDlgImport dialog(&condition);
    EXPECT_EQ(child<QLineEdit>(dialog, "leLocate")->text(), QDir::toNativeSeparators(dir.path()));
    EXPECT_TRUE(child<QCheckBox>(dialog, "cbAllTime")->isChecked());
    EXPECT_FALSE(child<QTimeEdit>(dialog, "teStart")->isEnabled());
    EXPECT_EQ(child<QDateEdit>(dialog, "deSearch")->date(), QDate(2021, 3, 15));
    EXPECT_EQ(child<QTimeEdit>(dialog, "teStart")->time(), QTime(7, 30, 0));
    EXPECT_EQ(child<QTimeEdit>(dialog, "teStop")->time(), QTime(9, 0, 5));
}

TEST_F(ImportFixture, EmptyLocationKeepsTheDialogOpen)
{
    locate->clear();
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), int(QDialog::Accepted));
}

// Browse opens the picker at the folder in leLocate; the folder picked there replaces the text.
TEST_F(ImportFixture, BrowseStartsAtTheFolderTypedAndTakesTheOnePicked)
{
    const QString picked = QDir::cleanPath(card.filePath(QStringLiteral("2026")));
    ASSERT_TRUE(QDir().mkpath(picked));
    locate->setText(QDir::toNativeSeparators(card.path()));
    FolderPickerAnswer picker(FolderPickerAnswer::pick(picked));
    QTest::mouseClick(child<QPushButton>(*dialog, "btnBrowse"), Qt::LeftButton);
    ASSERT_TRUE(picker.answered());
    EXPECT_EQ(picker.startedAt(), QDir::cleanPath(card.path()));
    EXPECT_EQ(locate->text(), QDir::toNativeSeparators(picked));
}

TEST_F(ImportFixture, CancelLeavesTheConditionAlone)
{
    locate->setText(QStringLiteral("/media/card"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), int(QDialog::Rejected));
    EXPECT_EQ(condition.path, QStringLiteral("unchanged"));
}

class WaitFixture : public testing::Test {
protected:
    void TearDown() override { deleteDays(days); }
    SearchCondition card(int files)
    {
        for (int i = 0; i < files; ++i) {
            const QString name =
                QString::asprintf("d%d/H264_20210315_10%02d%02d_N0_01.264", i % 3, i / 60, i % 60);
            EXPECT_TRUE(testcard::writeFile(dir.path(), name, 200));
        }
        SearchCondition c;
        c.path = dir.path();
        c.allTime = true;
        return c;
    }
    QTemporaryDir dir;
    DayList days;
};

TEST_F(WaitFixture, SearchesTheCardAndClosesByItself)
{
    SearchCondition condition = card(30);
    QDlgWait dialog(&condition, &days);
    EXPECT_EQ(dialog.size(), QSize(500, 120));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(child<QLabel>(dialog, "lblProgress")->text(), QStringLiteral("Progress:"));
    EXPECT_EQ(child<QPushButton>(dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(child<QLabel>(dialog, "valProgress")->text(), QStringLiteral("..."));

    dialog.exec();
    EXPECT_TRUE(dialog.isFinished());
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days.first()->videos.size(), 30);
    EXPECT_EQ(dialog.findDay(QDate(2021, 3, 15)), days.first());
    QDiskVideo* found =
        dialog.findVideoByStart(QDateTime(QDate(2021, 3, 15), QTime(10, 0, 5), Qt::LocalTime));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->filePath.endsWith(QStringLiteral("/d2/H264_20210315_100005_N0_01.264")));
}

TEST_F(WaitFixture, ShowsThePathItIsGiven)
{
    SearchCondition condition = card(0);
    QDlgWait dialog(&condition, &days);
    dialog.onEvent_UpdateFileInfo(QStringLiteral("/card/d1/H264_20210315_100000_N0_01.264"));
    EXPECT_EQ(child<QLabel>(dialog, "valProgress")->text(),
              QStringLiteral("/card/d1/H264_20210315_100000_N0_01.264"));
}

TEST_F(WaitFixture, CancelStopsTheSearchAndKeepsWhatWasFound)
{
    SearchCondition condition = card(300);
    QDlgWait dialog(&condition, &days);
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_TRUE(dialog.isStopRequested());
    // Whatever was found before the stop is a consistent part of the card.
    int found = 0;
    for (const QDayVideo* day : qAsConst(days)) {
        for (const QDiskVideo* v : day->videos) {
            EXPECT_TRUE(QFileInfo::exists(v->filePath));
            EXPECT_EQ(v->day, day);
            ++found;
        }
    }
    EXPECT_LE(found, 300);
}

TEST_F(WaitFixture, MissingFolderClosesTheDialogWithNothingFound)
{
    SearchCondition condition;
    condition.path = dir.path() + QStringLiteral("/missing");
    condition.allTime = true;
    QDlgWait dialog(&condition, &days);
    dialog.exec();
    EXPECT_TRUE(dialog.isFinished());
    EXPECT_TRUE(days.isEmpty());
}

}  // namespace

int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Widgets});
}
