// The ways to a card besides the import dialog: the recent-cards menu, the card, day and row shown
// again at the next start, and a folder dropped on the window.
#include "MainWindowFixture.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QCalendarWidgetEx.h"
#include "catalogue/ui/QVideoListWidget.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

namespace mwtest {
namespace {

// Copies the card's folder of one day (the card keeps a folder per day) into target.
bool copyDay(const QDate& day, const QString& target)
{
    const QString folder = day.toString("yyyyMMdd");
    if (!QDir().mkpath(target + "/" + folder))
        return false;
    for (const QFileInfo& file : QDir(sampleCard().path() + "/" + folder).entryInfoList(QDir::Files)) {
        if (!QFile::copy(file.filePath(), target + "/" + folder + "/" + file.fileName()))
            return false;
    }
    return true;
}

class CardsTest : public MainWindowTest {
protected:
    QMenu* recentMenu() const { return frame_->findChild<QMenu*>("recentMenu"); }

    QStringList recentEntries() const
    {
        emit recentMenu()->aboutToShow();
        QStringList entries;
        for (QAction* entry : recentMenu()->actions())
            entries << entry->text();
        return entries;
    }

    // Sends a drag of the URLs over the window and, when it is accepted, drops it; whether the
    // window accepted it.
    bool dropOnWindow(const QList<QUrl>& urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint place = frame_->rect().center();
        QDragEnterEvent enter(place, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame_.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(place, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame_.get(), &drop);
        return drop.isAccepted();
    }
};

TEST_F(CardsTest, RecentCardsListTheLatestImportFirstAndImportTheOneChosen)
{
    EXPECT_EQ(recentEntries(), QStringList{"No cards yet"});
    QTemporaryDir oneDay;
    ASSERT_TRUE(oneDay.isValid());
    const QDate day = sampleCard().days().front();
    ASSERT_TRUE(copyDay(day, oneDay.path()));
    importThroughDialog(sampleCard().path());
    importThroughDialog(oneDay.path());
    ASSERT_EQ(frame_->days().size(), 1);
    EXPECT_EQ(recentEntries(),
              (QStringList{QDir::toNativeSeparators(oneDay.path()),
                           QDir::toNativeSeparators(sampleCard().path())}));
    // Importing a card again moves it to the top, once.
    recentMenu()->actions().at(1)->trigger();
    EXPECT_EQ(frame_->days().size(), int(sampleCard().days().size()));
    EXPECT_EQ(recentEntries(),
              (QStringList{QDir::toNativeSeparators(sampleCard().path()),
                           QDir::toNativeSeparators(oneDay.path())}));
}

// Closed on a day, a tab and a row, the window shows them again when the next one reopens the
// card; a card that is gone leaves the window empty with a word in the status line.
TEST_F(CardsTest, TheNextStartShowsTheCardDayAndRowShownAtClose)
{
    importThroughDialog(sampleCard().path());
    const QDate firstDay = sampleCard().days().front();
    ASSERT_NE(frame_->shownDay()->date, firstDay);
    frame_->form().widCalendar->setSelectedDate(firstDay);
    ASSERT_EQ(frame_->shownDay()->date, firstDay);
    const int row = allFiles()->rowCount() - 1;
    ASSERT_GT(row, 0);
    allFiles()->setCurrentCell(row, 2);
    const QString memoryFile = frame_->importMemoryFile;
    frame_->close();
    frame_.reset();

    QMainFrame next;
    next.importMemoryFile = memoryFile;
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    next.reopenLastCard();
    ASSERT_TRUE(next.shownDay());
    EXPECT_EQ(next.shownDay()->date, firstDay);
    EXPECT_EQ(next.days().size(), int(sampleCard().days().size()));
    EXPECT_EQ(next.form().tabFiles->currentIndex(), 0);
    EXPECT_EQ(next.form().tblAllFiles->currentVideoRow(), row);
    EXPECT_TRUE(next.form().lblStatus->text().isEmpty());
    next.close();

    // The alarm tab is remembered too.
    QMainFrame alarms;
    alarms.importMemoryFile = memoryFile;
    alarms.reopenLastCard();
    alarms.form().tabFiles->setCurrentIndex(1);
    alarms.close();
    QMainFrame again;
    again.importMemoryFile = memoryFile;
    again.reopenLastCard();
    EXPECT_EQ(again.form().tabFiles->currentIndex(), 1);
    again.close();

    QSettings(memoryFile, QSettings::IniFormat).setValue("LastCard/Folder", sampleCard().path() + "/gone");
    QMainFrame gone;
    gone.importMemoryFile = memoryFile;
    gone.reopenLastCard();
    EXPECT_TRUE(gone.days().isEmpty());
    EXPECT_TRUE(
        gone.form().lblStatus->text().contains(QDir::toNativeSeparators(sampleCard().path() + "/gone")))
        << gone.form().lblStatus->text().toStdString();
}

// A folder named on the command line is the caller's: it joins no list and is not reopened, and
// the settings file is not written for it.
TEST_F(CardsTest, AFolderFromTheCommandLineIsNotRemembered)
{
    SearchCondition condition;
    condition.path = sampleCard().path();
    condition.allTime = true;
    ASSERT_TRUE(frame_->importFolder(condition, QMainFrame::ImportOrigin::CommandLine));
    EXPECT_EQ(recentEntries(), QStringList{"No cards yet"});
    frame_->close();
    EXPECT_FALSE(QFile::exists(frame_->importMemoryFile));
    QMainFrame next;
    next.importMemoryFile = frame_->importMemoryFile;
    next.reopenLastCard();
    EXPECT_TRUE(next.days().isEmpty());
    EXPECT_TRUE(next.form().lblStatus->text().isEmpty());
}

// The import dialog, opened on a card that came from the command line (or the recent cards, after
// another folder was imported through the dialog), offers the folder of the card shown.
TEST_F(CardsTest, TheImportDialogOffersTheFolderOfTheCardShown)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    ASSERT_TRUE(copyDay(sampleCard().days().front(), other.path()));
    const auto offered = [&] {
        QString folder;
        answerNextDialog([&](QWidget* shown) {
            auto* location = shown->findChild<QLineEdit*>("leLocate");
            if (!location)
                return false;
            folder = QDir::fromNativeSeparators(location->text());
            qobject_cast<QDialog*>(shown)->reject();
            return true;
        });
        frame_->onClick_ImportVideo();
        return folder;
    };
    importThroughDialog(other.path());
    EXPECT_EQ(offered(), other.path());
    SearchCondition condition;
    condition.path = sampleCard().path();
    condition.allTime = true;
    ASSERT_TRUE(frame_->importFolder(condition, QMainFrame::ImportOrigin::CommandLine));
    EXPECT_EQ(offered(), sampleCard().path()) << "the dialog offers the last folder it imported";
}

// A folder dragged onto the window is imported whole; a file, several folders or a remote address
// are not taken.
TEST_F(CardsTest, AFolderDroppedOnTheWindowIsImported)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    QFile plain(other.filePath("notes.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(dropOnWindow({QUrl::fromLocalFile(plain.fileName())}));
    EXPECT_FALSE(dropOnWindow({QUrl::fromLocalFile(sampleCard().path()), QUrl::fromLocalFile(other.path())}));
    EXPECT_FALSE(dropOnWindow({QUrl("https://example.com/card")}));
    EXPECT_TRUE(frame_->days().isEmpty());

    ASSERT_TRUE(dropOnWindow({QUrl::fromLocalFile(sampleCard().path())}));
    ASSERT_TRUE(waitFor([&] { return frame_->shownDay() != nullptr; }))
        << "the dropped card was not imported";
    EXPECT_EQ(frame_->days().size(), int(sampleCard().days().size()));
    EXPECT_EQ(frame_->shownDay()->date, sampleCard().days().back());
}

}  // namespace
}  // namespace mwtest
