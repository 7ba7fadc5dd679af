// The main window on the smallest screen the player is made for (1366 x 768, with a window
// manager), in each shipped language: the maximised window fits the screen's free area; no
// label's, button's or check box's text is clipped in the window while a recording plays at -16
// (also with the day time line shown), in the import, Option, Keys and About dialogs or in the
// repair question; combo boxes show their longest items; the icon buttons carry tool tips, the
// message buttons, Qt's own dialogs and key names, the calendar with its month names, the time
// line's units and the lists' channel counts speak the language; an empty list keeps its columns. A screenshot of each language is kept in "screens/" beside the test for people to
// look at.
#include "MainWindowFixture.h"

#include "app/GpsReadout.h"
#include "app/QDlgAbout.h"
#include "app/QDlgKeys.h"
#include "app/QDlgOption.h"
#include "app/QtTranslations.h"
#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "catalogue/FileInfoPass.h"
#include "catalogue/FileInfoWorkers.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QCalendarWidgetEx.h"
#include "catalogue/ui/QDlgImport.h"
#include "catalogue/ui/QSliderEx.h"
#include "catalogue/ui/QTimeWidgetItem.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "export/ui/QDlgConvert.h"
#include "playback/QVideoPanel.h"
#include "widgets/MessageBoxes.h"
#include "widgets/QDayTimeLine.h"
#include "widgets/QSpeedGraph.h"
#include "widgets/QTimeLineEx.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace mwtest {
namespace {

const QSize kSmallScreen(1366, 768);
constexpr int kMapNoticeWaitMs = 30000;

struct Language {
    const char* file;
    QLocale::Language locale;
    const char* hourSign;    // the time line's hour labels end with it
    const char* channels;    // the channel count of a time cell, for 4 channels
    const char* saveButton;  // Qt's own save dialog names its button so
    const char* spaceKey;    // Qt's own name of the space bar
    const char* languages;   // the Option dialog's language list
};

// Every label, button and check box shown in the widget whose text does not fit.
QStringList clippedTexts(QWidget* top)
{
    QStringList clipped;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible())
            continue;
        const QString problem = clippedText(widget);
        if (!problem.isEmpty())
            clipped << problem;
    }
    return clipped;
}

// Whether the list shows each text whole: every header, every line of every text cell in the
// room its cell leaves (the style's text margins and the style sheet's padding taken off), every
// label of the time cells, and no horizontal scroll bar. Reports what does not fit.
::testing::AssertionResult columnsShowEveryText(QVideoListWidget* list)
{
    QStringList cut;
    if (list->horizontalScrollBar()->isVisible())
        cut << "horizontal scroll bar shown";
    QHeaderView* header = list->horizontalHeader();
    for (int column = 0; column < list->columnCount(); ++column) {
        if (header->sectionSizeHint(column) > header->sectionSize(column))
            cut << QString("header %1 needs %2, has %3")
                       .arg(column)
                       .arg(header->sectionSizeHint(column))
                       .arg(header->sectionSize(column));
    }
    const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int padding = 2;  // the style sheet's item padding on either side
    for (int row = 0; row < list->rowCount(); ++row) {
        for (int column : {0, 2, 3}) {
            const QTableWidgetItem* item = list->item(row, column);
            if (!item)
                continue;
            const int room = list->visualItemRect(item).width() - 2 * (textMargin + padding);
            for (const QString& line : item->text().split('\n')) {
                // Laid out with fractional advances, as the list lays its texts out.
                const qreal width = QFontMetricsF(item->font()).horizontalAdvance(line);
                if (width > room)
                    cut << QString("row %1 column %2 \"%3\" needs %4, has %5")
                               .arg(row)
                               .arg(column)
                               .arg(line)
                               .arg(width)
                               .arg(room);
            }
        }
        if (QWidget* time = list->timeItemAt(row)) {
            for (const QLabel* label : time->findChildren<QLabel*>()) {
                const QString problem = clippedText(label);
                if (!problem.isEmpty())
                    cut << QString("row %1 time cell: %2").arg(row).arg(problem);
            }
        }
    }
    if (cut.isEmpty())
        return ::testing::AssertionSuccess();
    QStringList widths;
    for (int column = 0; column < list->columnCount(); ++column)
        widths << QString::number(list->columnWidth(column)) + "/" +
                QString::number(list->neededWidth(column));
    return ::testing::AssertionFailure()
        << "viewport " << list->viewport()->width() << ", columns (width/needed) "
        << widths.join(" ").toStdString() << ":\n  " << cut.join("\n  ").toStdString();
}

class LayoutTest : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::primaryScreen()->size() != kSmallScreen)
            GTEST_SKIP() << "runs on a 1366 x 768 screen (ctest starts one)";
        const QString path = QCoreApplication::applicationDirPath() + "/Language/" + GetParam().file;
        ASSERT_TRUE(QUiLanguage::instance()->load(path)) << path.toStdString();
        QLocale::setDefault(QUiLanguage::instance()->locale());
        installQtTranslations(QUiLanguage::instance()->locale());
        ASSERT_TRUE(memory_.isValid());
        openMaximisedWindow(frame_, memory_.filePath("vexa.ini"));
        if (HasFatalFailure())
            return;
        QTest::qWait(300);
    }

    void TearDown() override
    {
        frame_.reset();
        QUiLanguage::instance()->load(QString());
        QLocale::setDefault(QLocale::system());
        installQtTranslations(QLocale(QLocale::English));
    }

    // The card's latest day shown, its longest recording playing backwards at -16 from its end.
    void playAtMinus16()
    {
        SearchCondition condition;
        condition.path = sampleCard().path();
        condition.allTime = true;
        frame_->importFolder(condition);
        ASSERT_TRUE(frame_->shownDay());
        const auto plans = sampleCard().plansOf(frame_->shownDay()->date);
        int longest = 0;
        for (int row = 0; row < int(plans.size()); ++row) {
            if (plans[row]->seconds > plans[longest]->seconds)
                longest = row;
        }
        QVideoListWidget* list = frame_->form().tblAllFiles;
        list->setCurrentCell(longest, 2);
        frame_->onDblClick_AllFiles(longest, 2);
        QVideoPanel* panel = frame_->form().widVideoPanel;
        ASSERT_EQ(panel->playState.load(), QVideoPanel::Playing);
        emit frame_->form().sldMain->eventSliderPos(plans[longest]->seconds - 5);
        for (int step = 0; step < 4; ++step)
            frame_->onClick_SpeedDown();
        ASSERT_EQ(panel->speed.load(), -16);
        QTest::qWait(1500);  // a few pictures drawn, the current time moved
    }

    void saveScreenshot(const QString& name)
    {
        QDir().mkpath(QCoreApplication::applicationDirPath() + "/screens");
        const QString path = QCoreApplication::applicationDirPath() + "/screens/" + name + ".png";
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << path.toStdString();
    }

    QString language() const { return QFileInfo(GetParam().file).baseName(); }

    QTemporaryDir memory_;
    std::unique_ptr<QMainFrame> frame_;
};

TEST_P(LayoutTest, MaximisedWindowFitsTheScreenAndShowsEveryTextWhole)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(frame_->frameGeometry()))
        << "window with its frame " << frame_->frameGeometry().height() << " high at "
        << frame_->frameGeometry().y() << ", screen area " << available.height();

    playAtMinus16();
    EXPECT_EQ(frame_->form().btnSpeedNormal->text(), "-16");
    // The map provider cannot be reached here: its notice stands above the OpenStreetMap page.
    EXPECT_TRUE(waitFor([&] { return frame_->mapPane()->notice()->isVisible(); }, kMapNoticeWaitMs));
    saveScreenshot("mainwindow_" + language());
    const QStringList clipped = clippedTexts(frame_.get());
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();

    // Buttons that show a picture or a sign say what they do in the language of the texts.
    for (QAbstractButton* button : frame_->findChildren<QAbstractButton*>()) {
        if (button->text().length() > 1 || !button->icon().isNull() ||
            qobject_cast<QPushButton*>(button) == nullptr || button->objectName().isEmpty() ||
            button == frame_->form().btnSpeedNormal)
            continue;
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
    }
    const QString tip = QUiLanguage::instance()->text("TIP_PLAY", QString(), "FORM_TIPS");
    EXPECT_FALSE(tip.isEmpty());
    EXPECT_EQ(frame_->form().btnPlay->toolTip(), tip);
    EXPECT_EQ(frame_->form().widCalendar->locale().language(), GetParam().locale);
}

// The GPS readout beside the video speaks the language, whole, in km/h and, by the setting, in
// mph; stopped, it says there is no fix.
TEST_P(LayoutTest, GpsReadoutShowsEveryTextWholeInTheLanguage)
{
    GpsReadout* readout = frame_->mapPane()->readout();
    auto label = [&](const char* name) { return readout->findChild<QLabel*>(name); };
    auto text = [](const char* key) { return QUiLanguage::instance()->text(key, QString(), "FORM_MAP"); };
    EXPECT_EQ(label("valGpsNone")->text(), text("GPS_NOFIX"));
    playAtMinus16();
    ASSERT_TRUE(waitFor([&] { return label("valGpsSpeed")->isVisible(); }));
    EXPECT_TRUE(label("valGpsSpeed")->text().endsWith(" " + text("SPEED_KMH").section(' ', -1)))
        << label("valGpsSpeed")->text().toStdString();
    EXPECT_TRUE(label("valGpsHeading")->text().startsWith(text("HEADING").section(' ', 0, 0)))
        << label("valGpsHeading")->text().toStdString();
    for (const QString& part : text("LAT_N").split("%1") + text("LON_E").split("%1"))
        EXPECT_TRUE(label("valGpsPosition")->text().contains(part.trimmed()))
            << label("valGpsPosition")->text().toStdString() << " lacks " << part.toStdString();
    EXPECT_EQ(label("valGpsStatus")->text(), text("STATUS_VALID"));
    EXPECT_TRUE(label("valGpsNone")->isHidden());
    saveScreenshot("readout_" + language());
    QStringList clipped = clippedTexts(frame_.get());
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();

    appSettings().SpeedMph = true;
    EXPECT_TRUE(waitFor([&] {
        return label("valGpsSpeed")->text().endsWith(text("SPEED_MPH").section(' ', -1));
    })) << label("valGpsSpeed")->text().toStdString();
    clipped = clippedTexts(frame_.get());
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
    appSettings().SpeedMph = false;

    frame_->onClick_StopFile();
    EXPECT_TRUE(label("valGpsNone")->isVisible());
    EXPECT_EQ(label("valGpsNone")->text(), text("GPS_NOFIX"));
}

// The day time line with the speed graph under it, shown while a recording
// plays: the window still fits the screen, the graph's labels speak the language (the speed unit
// of the map's texts), each whole inside the graph and clear of the others, and the video keeps a
// third of the height at least (with eight channel rows above the graph).
TEST_P(LayoutTest, SpeedGraphShowsItsTextsWholeInTheLanguage)
{
    // As a remembered choice: the menu entry would write it into the settings file beside the
    // test, where the player started by other tests would find it.
    appSettings().TimeLine = true;
    const std::shared_ptr<void> hideAgain(nullptr, [](void*) { appSettings().TimeLine = false; });
    frame_->applyStartupSettings();
    playAtMinus16();
    QSpeedGraph* graph = frame_->form().widSpeedGraph;
    ASSERT_TRUE(waitFor([&] { return graph->state() == QSpeedGraph::State::Read; }, 30000));
    ASSERT_TRUE(graph->isVisible());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame_->frameGeometry()));
    EXPECT_GT(frame_->form().widVideoPanel->height(), frame_->height() / 3);
    EXPECT_EQ(graph->width(), frame_->form().widTimeLine->width());
    const QVector<QSpeedGraph::Label> labels = graph->labels();
    ASSERT_EQ(labels.size(), 3);
    const QString unit = QUiLanguage::instance()->text("UNIT_KMH", QString(), "FORM_MAP");
    EXPECT_TRUE(labels[0].text.endsWith(" " + unit)) << labels[0].text.toStdString();
    EXPECT_EQ(labels[2].text, QUiLanguage::instance()->text("ROW_SPEED", QString(), "FORM_TIMELINE"));
    for (int i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(graph->rect().contains(labels[i].box)) << labels[i].text.toStdString();
        for (int j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].box.intersects(labels[j].box))
                << labels[i].text.toStdString() << " / " << labels[j].text.toStdString();
    }
    saveScreenshot("speedgraph_" + language());
    const QStringList clipped = clippedTexts(frame_.get());
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
}

TEST_P(LayoutTest, ImportDialogShowsEveryTextWhole)
{
    QStringList clipped;
    QString dateLocale;
    answerNextDialog([&](QWidget* shown) {
        auto* dialog = qobject_cast<QDlgImport*>(shown);
        if (!dialog)
            return false;
        saveScreenshot("import_" + language());
        clipped = clippedTexts(dialog);
        dateLocale = dialog->findChild<QWidget*>("deSearch")->locale().name();
        dialog->reject();
        return true;
    });
    frame_->onClick_ImportVideo();
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
    EXPECT_EQ(QLocale(dateLocale).language(), GetParam().locale);
}

// Every combo box of the dialog shows each of its items whole in its field.
QStringList cutComboItems(QWidget* dialog)
{
    QStringList cut;
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i) {
            const int needed = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
            if (needed > field.width())
                cut << QString("%1 \"%2\" needs %3, has %4")
                           .arg(combo->objectName(), combo->itemText(i))
                           .arg(needed)
                           .arg(field.width());
        }
    }
    return cut;
}

// The rows of the Keys window that name a key twice (two keys Qt's translation calls the same).
QStringList repeatedKeyNames(QDlgKeys& keys)
{
    QStringList repeated;
    for (int row = 0; row < keys.table()->rowCount(); ++row) {
        const QString text = keys.table()->item(row, 0)->text();
        const QStringList names = text.split(QStringLiteral(", "));
        if (QSet<QString>(names.begin(), names.end()).size() != names.size())
            repeated << text;
    }
    return repeated;
}

TEST_P(LayoutTest, OptionKeysAndAboutDialogsShowEveryTextWhole)
{
    for (const char* entry : {"actOption", "actKeys", "actAbout"}) {
        QStringList clipped;
        QStringList cutItems;
        QStringList repeatedKeys;
        bool opened = false;
        answerNextDialog([&](QWidget* shown) {
            auto* dialog = qobject_cast<QDialog*>(shown);
            if (!dialog)
                return false;
            QTest::qWait(100);  // drawn before the screenshot
            saveScreenshot(QString(entry).mid(3).toLower() + "_" + language());
            clipped = clippedTexts(shown);
            cutItems = cutComboItems(shown);
            if (auto* keys = qobject_cast<QDlgKeys*>(shown))
                repeatedKeys = repeatedKeyNames(*keys);
            opened = true;
            dialog->reject();
            return true;
        });
        frame_->findChild<QAction*>(entry)->trigger();
        EXPECT_TRUE(opened) << entry;
        EXPECT_TRUE(clipped.isEmpty()) << entry << ": " << clipped.join("\n").toStdString();
        EXPECT_TRUE(cutItems.isEmpty()) << entry << ": " << cutItems.join("\n").toStdString();
        EXPECT_TRUE(repeatedKeys.isEmpty()) << entry << ": " << repeatedKeys.join("\n").toStdString();
    }
}

// The Option dialog lists the languages by their own names, and says that a new language is used
// from the next start when another one is chosen.
TEST_P(LayoutTest, OptionDialogNamesTheLanguagesAndWhenANewOneApplies)
{
    appSettings().LangFile = QCoreApplication::applicationDirPath() + "/Language/" + GetParam().file;
    QDlgOption dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* languages = dialog.findChild<QComboBox*>("cbLanguage");
    auto* note = dialog.findChild<QLabel*>("lblRestart");
    QStringList names;
    for (int i = 0; i < languages->count(); ++i)
        names << languages->itemText(i);
    EXPECT_EQ(names.join(" "), QString::fromUtf8(GetParam().languages));
    EXPECT_FALSE(note->isVisible()) << "the language in use is chosen";
    const QSize size = dialog.size();
    languages->setCurrentIndex((languages->currentIndex() + 1) % languages->count());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QUiLanguage::instance()->text("STATIC_RESTART", QString(), "FORM_OPTION"));
    EXPECT_EQ(clippedText(note), QString());
    EXPECT_EQ(dialog.size(), size) << "the note has its room from the start";
    dialog.reject();
}

// Qt's own texts, the month names, the units of the time line and the channel count of the lists
// speak the language of the interface.
TEST_P(LayoutTest, QtsOwnTextsMonthsUnitsAndChannelsSpeakTheLanguage)
{
    QFileDialog save(frame_.get(), "Save File", QDir::tempPath());
    save.setOption(QFileDialog::DontUseNativeDialog, true);
    save.setAcceptMode(QFileDialog::AcceptSave);
    QString saveText;
    for (QAbstractButton* button : save.findChild<QDialogButtonBox*>()->buttons()) {
        if (save.findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole)
            saveText = button->text().remove('&');
    }
    // Chinese adds the mnemonic after the word: "保存(S)".
    EXPECT_TRUE(saveText.startsWith(QString::fromUtf8(GetParam().saveButton))) << saveText.toStdString();
    EXPECT_EQ(QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText),
              QString::fromUtf8(GetParam().spaceKey));

    QCalendarWidgetEx* calendar = frame_->form().widCalendar;
    for (int month = 1; month <= 12; ++month) {
        calendar->setCurrentPage(2021, month);
        const QString shown = calendar->findChild<QToolButton*>("qt_calendar_monthbutton")->text();
        const QString name = calendar->locale().standaloneMonthName(month);
        EXPECT_EQ(shown.toLower(), name.toLower());
        EXPECT_FALSE(shown.front().isLower()) << shown.toStdString();
    }

    EXPECT_EQ(QTimeLineEx::labelOf(TimeLineTime(9), QTimeLineEx::Hour),
              "09" + QString::fromUtf8(GetParam().hourSign));
    SearchCondition condition;
    condition.path = sampleCard().path();
    condition.allTime = true;
    frame_->importFolder(condition);
    QVideoListWidget* list = frame_->form().tblAllFiles;
    bool found = false;
    ASSERT_TRUE(waitFor([&] {
        for (int row = 0; row < list->rowCount() && !found; ++row)
            found = list->timeItemAt(row)->channelLabel()->text() == QString::fromUtf8(GetParam().channels);
        return found;
    })) << "no time cell reads "
        << GetParam().channels;
}

// An empty list keeps the columns a full one has: the alarm list of a day without alarms is laid
// out as the list of all its recordings.
TEST_P(LayoutTest, EmptyListKeepsItsColumns)
{
    QVideoListWidget* all = frame_->form().tblAllFiles;
    QVideoListWidget* alarms = frame_->form().tblAlarmFiles;
    SearchCondition condition;
    condition.path = sampleCard().path();
    condition.allTime = true;
    frame_->importFolder(condition);
    for (QDayVideo* day : frame_->days()) {
        frame_->showDay(day);
        ASSERT_TRUE(waitFor([&] { return frame_->fileInfoWorkers()->infoQueueSize() == 0; }));
        QTest::qWait(50);
        if (alarms->rowCount() > 0)
            continue;
        frame_->form().tabFiles->setCurrentIndex(1);
        QTest::qWait(50);
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(alarms->columnWidth(column), all->columnWidth(column)) << "column " << column;
        frame_->form().tabFiles->setCurrentIndex(0);
        return;
    }
    ADD_FAILURE() << "the card has no day without alarms";
}

// The conversion dialog, opened from the menu on a day of eight channels, reads whole.
TEST_P(LayoutTest, ConversionDialogShowsEveryTextWhole)
{
    SearchCondition condition;
    condition.path = sampleCard().path();
    condition.allTime = true;
    frame_->importFolder(condition);
    ASSERT_TRUE(frame_->shownDay());
    QStringList clipped;
    bool opened = false;
    answerNextDialog([&](QWidget* shown) {
        auto* dialog = qobject_cast<QDlgConvert*>(shown);
        if (!dialog)
            return false;
        QTest::qWait(300);  // drawn before the screenshot
        saveScreenshot("convert_" + language());
        clipped = clippedTexts(dialog);
        // What the dialog shows at other times: the next day's box (a day whose last recording
        // runs past midnight), the longest lines under the table, and Open folder.
        dialog->findChild<QCheckBox*>("cbNextDay")->show();
        dialog->findChild<QPushButton*>("btnOpenFolder")->show();
        QLabel* status = dialog->findChild<QLabel*>("lblStatus");
        const auto text = [](const char* key, const char* english) {
            return QUiLanguage::instance()->text(key, QString::fromUtf8(english), "FORM_CONVERT");
        };
        const QStringList lines = {
            text("TEXT_READING", "Reading the recordings' information: %1 of %2").arg(19999).arg(20000),
            text("TEXT_DONE_PARTLY", "Done: %1 whole, %2 incomplete, %3 failed.").arg(6).arg(1).arg(1) + ' ' +
                text("TEXT_TRACK", "GPX: %1 (%2 fixes).").arg("20261214_083000_GPS.GPX").arg(1800),
            text("TEXT_STOPPED", "Stopped: the files written so far are kept."),
            text("TEXT_EMPTYRANGE", "The range is empty: choose a later end."),
        };
        for (const QString& line : lines) {
            status->setText(line);
            QTest::qWait(50);
            clipped += clippedTexts(dialog);
        }
        saveScreenshot("convert_done_" + language());
        opened = true;
        dialog->reject();
        return true;
    });
    frame_->findChild<QAction*>("actConvert")->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
}

// The full-screen view gives the whole screen to the video panel, and its leaving gives the
// maximised window back.
TEST_P(LayoutTest, FullScreenViewGivesTheScreenToThePanel)
{
    playAtMinus16();
    frame_->setFullScreenView(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget* panel = frame_->form().widVideoPanel;
    // The window manager moves the window to the screen's corner after it has resized it.
    ASSERT_TRUE(waitFor(
        [&] {
            return panel->size() == screen.size() && panel->mapToGlobal(QPoint(0, 0)) == screen.topLeft();
        },
        5000))
        << "the panel is " << panel->width() << "x" << panel->height() << " at "
        << panel->mapToGlobal(QPoint(0, 0)).x() << "," << panel->mapToGlobal(QPoint(0, 0)).y();
    QTest::qWait(500);  // pictures drawn at the new size
    saveScreenshot("fullscreen_" + language());
    frame_->setFullScreenView(false);
    ASSERT_TRUE(waitFor([&] { return frame_->isMaximized() && !frame_->isFullScreen(); }, 5000));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame_->frameGeometry()));
    EXPECT_TRUE(frame_->form().widLeft->isVisible());
}

// With the day time line shown (a remembered choice) the window still fits and reads whole.
TEST_P(LayoutTest, WindowWithTheDayTimeLineFitsAndShowsEveryTextWhole)
{
    appSettings().TimeLine = true;
    frame_->applyStartupSettings();
    appSettings().TimeLine = false;
    ASSERT_TRUE(frame_->form().widTimeLineBK->isVisible());
    playAtMinus16();
    saveScreenshot("timeline_" + language());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame_->frameGeometry()));
    EXPECT_GT(frame_->form().widVideoPanel->height(), 0);
    const QStringList clipped = clippedTexts(frame_.get());
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
}

// The repair's questions (on a copy, and on the original files) name the files and the copies;
// the questions, the paths and the answers read whole, in the language of the texts.
TEST_P(LayoutTest, RepairQuestionsShowTheirTextsAndTranslatedAnswers)
{
    SearchCondition condition;
    condition.path = sampleCard().path();
    condition.allTime = true;
    frame_->importFolder(condition);
    QDiskVideo* damaged = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QDiskVideo* video : frame_->shownDay()->videos) {
            if (frame_->isFlaggedFixFile(video))
                damaged = video;
        }
        return damaged != nullptr;
    })) << "the card's last day should hold its damaged recording";
    const struct {
        const char* name;
        void (QMainFrame::*ask)(QDiskVideo*);
    } questions[] = {{"copy", &QMainFrame::onMenu_Repair}, {"original", &QMainFrame::onMenu_RepairOriginal}};
    for (const auto& question : questions) {
        SCOPED_TRACE(question.name);
        QStringList clipped;
        QString text;
        QString yes;
        QString no;
        answerNextDialog([&](QWidget* shown) {
            auto* box = qobject_cast<QMessageBox*>(shown);
            if (!box)
                return false;
            saveScreenshot(QString("question_%1_").arg(question.name) + language());
            clipped = clippedTexts(box);
            text = box->text();
            yes = box->button(QMessageBox::Yes)->text();
            no = box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
            return true;
        });
        (frame_.get()->*question.ask)(damaged);
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(damaged->firstFile()))) << text.toStdString();
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
        EXPECT_EQ(yes, QUiLanguage::instance()->text("BUTTON_YES", QString(), "FORM_MESSAGE"));
        EXPECT_EQ(no, QUiLanguage::instance()->text("BUTTON_NO", QString(), "FORM_MESSAGE"));
        EXPECT_FALSE(yes.isEmpty());
    }
}

// Every column of both lists shows its texts whole (header, number, time cell, length and the
// information: normal, alarm, an alarm record's time and type, damaged) on every day of the card,
// without a horizontal scroll bar, with and without a vertical one.
TEST_P(LayoutTest, ListColumnsShowEveryTextWhole)
{
    SearchCondition condition;
    condition.path = sampleCard().path();
    condition.allTime = true;
    frame_->importFolder(condition);
    for (QDayVideo* day : frame_->days()) {
        SCOPED_TRACE(day->dateText().toStdString());
        frame_->showDay(day);
        ASSERT_TRUE(waitFor([&] {
            for (QDiskVideo* video : day->videos) {
                if (isFixFile(video) && !frame_->isFlaggedFixFile(video))
                    return false;
            }
            return frame_->fileInfoWorkers()->infoQueueSize() == 0;
        })) << "the information pass did not report every recording";
        QTest::qWait(50);
        for (QVideoListWidget* list : {frame_->form().tblAllFiles, frame_->form().tblAlarmFiles}) {
            frame_->form().tabFiles->setCurrentWidget(list->parentWidget());
            QTest::qWait(50);
            EXPECT_TRUE(columnsShowEveryText(list)) << qPrintable(list->objectName());
            // More rows than the list can show: the vertical scroll bar takes its share.
            for (int added = 0; list->rowCount() > 0 && !list->verticalScrollBar()->isVisible() && added < 40;
                 ++added) {
                list->addVideo(list->videoAt(0), list->alarmIndexAt(0));
                QCoreApplication::processEvents();
            }
            if (list->rowCount() > 0) {
                ASSERT_TRUE(list->verticalScrollBar()->isVisible());
                EXPECT_TRUE(columnsShowEveryText(list))
                    << qPrintable(list->objectName()) << " with a scroll bar";
            }
        }
        frame_->form().tabFiles->setCurrentIndex(0);
    }
    saveScreenshot("lists_" + language());
}

INSTANTIATE_TEST_SUITE_P(Languages, LayoutTest,
                         ::testing::Values(Language{"eng.lng", QLocale::English, "h", "CH:4", "Save", "Space",
                                                    "中文 English Русский"},
                                           Language{"rus.lng", QLocale::Russian, "ч", "Кан:4", "Сохранить",
                                                    "Пробел", "中文 English Русский"},
                                           Language{"chs.lng", QLocale::Chinese, "时", "通道:4", "保存",
                                                    "空格", "中文 English Русский"}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return QFileInfo(info.param.file).baseName().toStdString();
                         });

}  // namespace
}  // namespace mwtest
