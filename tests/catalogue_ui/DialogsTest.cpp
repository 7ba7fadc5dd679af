// The import dialog (defaults, the all-time switch, what Search and Cancel leave in the
// condition) and the search dialog (texts, a whole search, a stop that keeps what was found).
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QDlgImport.h"
#include "catalogue/ui/QDlgWait.h"
#include "tests/catalogue/TestCard.h"
#include "tests/catalogue_ui/GuiEnvironment.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

namespace {

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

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
        condition.path = QStringLiteral("unchanged");
        dialog = std::make_unique<QDlgImport>(&condition);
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

TEST_F(ImportFixture, OpensOnTodaysFirstHourWithEnglishTexts)
{
    EXPECT_EQ(dialog->size(), QSize(414, 340));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Local Video"));
    EXPECT_EQ(date->date(), QDate::currentDate());
    EXPECT_EQ(start->time(), QTime(0, 0, 0));
    EXPECT_EQ(stop->time(), QTime(0, 59, 59));
    EXPECT_EQ(start->displayFormat(), QStringLiteral("H:mm:ss"));
    EXPECT_EQ(locate->text(), QDir::toNativeSeparators(QDir::rootPath()));
    EXPECT_EQ(search->text(), QStringLiteral("Search"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(allTime->text(), QStringLiteral("Import video of all time"));
    EXPECT_EQ(child<QLabel>(*dialog, "lblStopTime")->text(), QStringLiteral("Stop Time:"));
    EXPECT_EQ(child<QPushButton>(*dialog, "btnBrowse")->text(), QStringLiteral("..."));
    EXPECT_TRUE(date->isEnabled());
}

TEST_F(ImportFixture, AllTimeDisablesOnlyTheDate)
{
    QTest::mouseClick(allTime, Qt::LeftButton);
    EXPECT_TRUE(allTime->isChecked());
    EXPECT_FALSE(date->isEnabled());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    start->setTime(QTime(8, 0, 0));
    locate->setText(QStringLiteral("/media/card"));
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_TRUE(condition.allTime);
    EXPECT_EQ(condition.path, QStringLiteral("/media/card"));
    EXPECT_EQ(condition.startTime, QTime(8, 0, 0)) << "the times still reach the condition";
    QTest::mouseClick(allTime, Qt::LeftButton);
    EXPECT_TRUE(date->isEnabled());
}

TEST_F(ImportFixture, SearchFillsTheCondition)
{
    locate->setText(QStringLiteral("/media/card"));
    date->setDate(QDate(2021, 3, 15));
    start->setTime(QTime(10, 0, 0));
    stop->setTime(QTime(10, 30, 0));
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(condition.path, QStringLiteral("/media/card"));
    EXPECT_FALSE(condition.allTime);
    EXPECT_EQ(condition.date, QDate(2021, 3, 15));
    EXPECT_EQ(condition.startTime, QTime(10, 0, 0));
    EXPECT_EQ(condition.stopTime, QTime(10, 30, 0));
}

TEST_F(ImportFixture, EmptyLocationKeepsTheDialogOpen)
{
    locate->clear();
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), int(QDialog::Accepted));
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
            const QString name = QString::asprintf("d%d/H264_20210315_10%02d%02d_N0_01.264", i % 3, i / 60, i % 60);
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
    QDiskVideo* found = dialog.findVideoByStart(QDateTime(QDate(2021, 3, 15), QTime(10, 0, 5), Qt::LocalTime));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->filePath.endsWith(QStringLiteral("/d2/H264_20210315_100005_N0_01.264")));
}

TEST_F(WaitFixture, ShowsThePathItIsGiven)
{
    SearchCondition condition = card(0);
    QDlgWait dialog(&condition, &days);
    dialog.onEvent_UpdateFileInfo(QStringLiteral("/card/d1/H264_20210315_100000_N0_01.264"));
    EXPECT_EQ(child<QLabel>(dialog, "valProgress")->text(), QStringLiteral("/card/d1/H264_20210315_100000_N0_01.264"));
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

} // namespace
