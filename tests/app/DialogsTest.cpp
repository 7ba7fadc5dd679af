// The Option and About dialogs and the main menu's time line entry, on the virtual display, with
// the settings file and the language folder beside this test's executable as the player has them
// beside its own (this test runs from a folder of its own): the language list, what OK and Cancel
// leave in the record and the file, a settings file that cannot be written, the texts in every
// language, the version line, and the time line entry remembered in the settings file.
#include "app/AppVersion.h"
#include "app/QDlgAbout.h"
#include "app/QDlgOption.h"
#include "app/QMainFrame.h"
#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "resources/PlayerResources.h"
#include "support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <SDL_version.h>

extern "C" {
#include <libavutil/avutil.h>
}

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QString appDir()
{
    return QCoreApplication::applicationDirPath();
}

QString languageDir()
{
    return appDir() + QStringLiteral("/Language");
}

// Names a file in the language folder fixed at build time. The tests only read or copy from it;
// their own changes go to languageDir().
QString shippedLanguage(const char* name)
{
    return QStringLiteral(VEXA_TEST_LANGUAGE_DIR "/") + QLatin1String(name);
}

// A missing file and an empty one both give an empty array, so a caller that compares contents has
// to make sure first that there are any.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <class T>
T* child(QWidget* parent, const char* name)
{
    // The search goes through all levels below parent and needs both name and type to fit: a label
    // called "btnOK" would not be found as a QPushButton.
    T* widget = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Answers the next modal dialog that handle recognises while a modal loop runs; handle returns
// true once it has answered. Answering stops with the returned timer.
std::unique_ptr<QTimer> answerModal(const std::function<bool(QWidget*)>& handle)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* poll = timer.get();
    // A modal dialog keeps the test's own code waiting inside its event loop, where timers still
    // fire, so the answer comes from a timer. The lambda copies handle because the parameter is
    // gone once this function returns.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handle] {
        // Null while no modal dialog is up, in which case the tick does nothing. When handle
        // returns false the polling goes on, so a dialog it does not recognise is left alone and a
        // later one can still be answered.
        QWidget* shown = QApplication::activeModalWidget();
        if (shown && handle(shown))
            poll->stop();
    });
    poll->start(20);
    return timer;
}

// The settings file and the language folder beside the executable, emptied before each test;
// the record back at its defaults, using the English file of the folder; no language loaded.
class SettingsBeside : public testing::Test {
protected:
    void SetUp() override
    {
        removeSettingsFile();
        QDir(languageDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(languageDir()));
        // A reference to the record that the dialogs and the main frame use as well, so what one
        // test leaves in it would reach the next.
        AppSettings& record = appSettings();
        record.LangFile = languageDir() + QStringLiteral("/eng.lng");
        record.GpsCalib = true;
        record.GpsOrbit = false;
        record.MapName = 0;
        record.G726Mode = false;
        record.ShowMap = true;
        record.Audio = true;
        record.HardDraw = true;
        record.TimeLine = false;
        // Loading an empty path leaves the texts built into the program, which the tests then
        // expect, e.g. "Option" as the title of the option dialog.
        QUiLanguage::instance()->load(QString());
    }
    void TearDown() override
    {
        removeSettingsFile();
        QDir(languageDir()).removeRecursively();
        QUiLanguage::instance()->load(QString());
    }

    // Two removals because the path may hold either kind of entry: a file after a normal save, or
    // a folder after blockSettingsFile(). The call that does not fit has no effect.
    static void removeSettingsFile()
    {
        QFile::remove(settingsFilePath());
        QDir(settingsFilePath()).removeRecursively();
    }
    // A folder where the settings file should be: the file cannot be written.
    static void blockSettingsFile() { ASSERT_TRUE(QDir().mkpath(settingsFilePath())); }

    // Every copy holds the English file's content whatever its name, so the tests that use these
    // files depend on names alone. QFile::copy does not overwrite, so a name that is already there
    // fails the assertion.
    static void addLanguageFiles(const QStringList& names)
    {
        for (const QString& name : names)
            ASSERT_TRUE(QFile::copy(shippedLanguage("eng.lng"), languageDir() + QLatin1Char('/') + name))
                << name.toStdString();
    }

    // Clicks OK and answers the message box about a file not written, if one comes; gives its text.
    static QString acceptReportingFailure(QDlgOption& dialog)
    {
        QString report;
        // Set up before the click, because a message box opened by the click holds mouseClick()
        // until it is closed. The timer has to be kept in a variable, as dropping the returned
        // pointer would end the polling at once. It is declared after report and so is destroyed
        // before the string it writes to.
        const auto answering = answerModal([&report](QWidget* shown) {
            auto* box = qobject_cast<QMessageBox*>(shown);
            // The box is recognised by its object name, which does not change with the language as
            // its texts do.
            if (!box || box->objectName() != QLatin1String("settingsNotSaved"))
                return false;
            report = box->text();
            box->accept();
            return true;
        });
        QTest::mouseClick(child<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
        // Still empty when no box came up, which callers take as a successful save.
        return report;
    }
};

QStringList itemsOf(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

TEST_F(SettingsBeside, LanguageListIsSortedCaseSensitiveWithTheLanguageInUseSelected)
{
    // "upper.LNG" and "notes.txt" are not expected in the list: the extension has to match in case
    // as well. The order of the names ignores case, so Deu.lng comes between chs.lng and eng.lng.
    // As all copies have English content, the languages' own names have to come from the file
    // names.
    addLanguageFiles({"rus.lng", "chs.lng", "Deu.lng", "eng.lng", "upper.LNG", "notes.txt"});
    struct Case {
        QString inUse;
        int selected;
    };
    const Case cases[] = {
        {languageDir() + "/eng.lng", 2},
        {languageDir() + "/./rus.lng", 3},  // the same file, written differently
        {"/elsewhere/fr.lng", -1},          // not listed: nothing selected
    };
    for (const Case& c : cases) {
        // Set before the dialog is built, since the selection is checked straight after
        // construction.
        appSettings().LangFile = c.inUse;
        QDlgOption dialog;
        auto* languages = child<QComboBox>(&dialog, "cbLanguage");
        // In file name order, by the languages' own names; other files by their names.
        EXPECT_EQ(itemsOf(languages),
                  QStringList({QString::fromUtf8("中文"), "Deu", "English", QString::fromUtf8("Русский")}));
        EXPECT_EQ(languages->currentIndex(), c.selected) << c.inUse.toStdString();
        // OK without touching the list keeps the language in use.
        acceptReportingFailure(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // A path outside the list has to come back as the very same text; its file does not exist,
        // so it has no canonical path to compare. A listed file may come back written differently,
        // for instance without the "./", so there the canonical paths are compared.
        if (c.selected < 0) {
            EXPECT_EQ(appSettings().LangFile, c.inUse);
        } else {
            EXPECT_EQ(QFileInfo(appSettings().LangFile).canonicalFilePath(),
                      QFileInfo(c.inUse).canonicalFilePath());
        }
    }
    QDir(languageDir()).removeRecursively();
    QDlgOption withoutFolder;
    EXPECT_EQ(child<QComboBox>(&withoutFolder, "cbLanguage")->count(), 0);
}

// A click on a check box's indicator (a box wider than its text does not take a click beyond it).
void clickCheckBox(QCheckBox* box)
{
    // Half the height also serves as the x position, which keeps the point near the left edge: a
    // box 20 pixels high is clicked at (10, 10), however wide it is.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->height() / 2, box->height() / 2));
}

TEST_F(SettingsBeside, OkSavesEveryFieldToTheRecordAndTheFile)
{
    addLanguageFiles({"chs.lng", "eng.lng", "rus.lng"});
    QDlgOption dialog;
    dialog.show();
    // Showing the dialog lays its widgets out, and clickCheckBox() works out its point from the
    // box's height.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* mapType = child<QComboBox>(&dialog, "cbMapType");
    EXPECT_EQ(itemsOf(mapType), QStringList({"BaiDu", "Google", "OpenStreetMap"}));
    mapType->setCurrentIndex(2);
    // Each click flips a box, so the values expected below are the opposites of those the dialog
    // opened with: GpsCalib goes from true to false, GpsOrbit from false to true.
    for (const char* box :
         {"cbCalibGps", "cbShowMap", "cbOrbitGps", "cbG726Mode", "cbPlayAudio", "cbSpeedMph", "cbFollowCar"})
        clickCheckBox(child<QCheckBox>(&dialog, box));
    // Entry 2 of the sorted list chs, eng, rus is rus.lng.
    child<QComboBox>(&dialog, "cbLanguage")->setCurrentIndex(2);
    EXPECT_TRUE(acceptReportingFailure(dialog).isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    AppSettings saved;
    loadSettings(saved, settingsFilePath());
    // The file is read into a record of its own, so the same checks cover what OK left in memory
    // and what it wrote to disk.
    for (const AppSettings* record : {&appSettings(), &saved}) {
        EXPECT_EQ(record->MapName, 2);
        EXPECT_FALSE(record->GpsCalib);
        EXPECT_FALSE(record->ShowMap);
        EXPECT_TRUE(record->GpsOrbit);
        EXPECT_TRUE(record->G726Mode);
        EXPECT_FALSE(record->Audio);
        // None of the boxes clicked above stands for this field, so it has to keep the value given
        // in SetUp().
        EXPECT_TRUE(record->HardDraw);
        EXPECT_TRUE(record->SpeedMph);
        EXPECT_TRUE(record->MapFollowCar);
        EXPECT_EQ(QFileInfo(record->LangFile).fileName(), "rus.lng");
        EXPECT_TRUE(QFileInfo(record->LangFile).isAbsolute());
    }
}

TEST_F(SettingsBeside, CancelChangesNeitherTheRecordNorTheFile)
{
    addLanguageFiles({"chs.lng", "eng.lng"});
    // Puts a real file in place, so that the comparison at the end can show it was left untouched.
    ASSERT_TRUE(saveSettings());
    const QByteArray before = fileBytes(settingsFilePath());
    // Needed because fileBytes() also gives an empty array for a missing file; two missing files
    // would pass as unchanged.
    ASSERT_FALSE(before.isEmpty());
    QDlgOption dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    child<QComboBox>(&dialog, "cbMapType")->setCurrentIndex(1);
    child<QComboBox>(&dialog, "cbLanguage")->setCurrentIndex(0);
    for (const char* box :
         {"cbCalibGps", "cbShowMap", "cbOrbitGps", "cbG726Mode", "cbPlayAudio", "cbSpeedMph", "cbFollowCar"})
        clickCheckBox(child<QCheckBox>(&dialog, box));
    QTest::mouseClick(child<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    const AppSettings& record = appSettings();
    EXPECT_EQ(record.MapName, 0);
    EXPECT_TRUE(record.GpsCalib);
    EXPECT_TRUE(record.ShowMap);
    EXPECT_FALSE(record.GpsOrbit);
    EXPECT_FALSE(record.G726Mode);
    EXPECT_TRUE(record.Audio);
    EXPECT_EQ(record.LangFile, languageDir() + "/eng.lng");
    EXPECT_EQ(fileBytes(settingsFilePath()), before);
}

TEST_F(SettingsBeside, SettingsFileThatCannotBeWrittenIsReported)
{
    blockSettingsFile();
    QDlgOption dialog;
    QTest::mouseClick(child<QCheckBox>(&dialog, "cbPlayAudio"), Qt::LeftButton);
    const QString report = acceptReportingFailure(dialog);
    EXPECT_TRUE(report.contains(QDir::toNativeSeparators(settingsFilePath()))) << report.toStdString();
    // A failed write does not keep the dialog open: the box is shown, the dialog still closes as
    // accepted, and the new value stays in the record.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(appSettings().Audio) << "the choice holds for this run";
}

TEST_F(SettingsBeside, MapTypeOutsideTheListIsKept)
{
    struct Case {
        int mapName;
        int selected;
    };
    // The values 7 and -1 have no entry, so nothing is selected. OK must then leave the record
    // alone: storing the combo's index would turn 7 into -1.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{7, -1}, Case{-1, -1}}) {
        appSettings().MapName = c.mapName;
        QDlgOption dialog;
        EXPECT_EQ(child<QComboBox>(&dialog, "cbMapType")->currentIndex(), c.selected) << c.mapName;
        acceptReportingFailure(dialog);
        EXPECT_EQ(appSettings().MapName, c.mapName);
    }
}

TEST_F(SettingsBeside, DialogTextsFromEachLanguageFile)
{
    struct Case {
        const char* file;  // null: no language file
        const char* optionTitle;
        const char* showMap;
        const char* aboutTitle;
        const char* close;
    };
    // The first two rows differ only in the option title, "Option" built in and "Options" from
    // eng.lng, which shows whether the file was really used.
    const Case cases[] = {
        {nullptr, "Option", "Show Map", "About", "Close"},
        {"eng.lng", "Options", "Show Map", "About", "Close"},
        {"chs.lng", "设置", "显示地图", "关于", "关闭"},
        {"rus.lng", "Настройки", "Показ карты", "О программе", "Закрыть"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        // Loaded before the dialogs are built, whose texts are checked straight after
        // construction.
        QUiLanguage::instance()->load(c.file ? shippedLanguage(c.file) : QString());
        QDlgOption option;
        EXPECT_EQ(option.windowTitle(), QString::fromUtf8(c.optionTitle));
        EXPECT_EQ(child<QCheckBox>(&option, "cbShowMap")->text(), QString::fromUtf8(c.showMap));
        // This text and the player's name below are the same in every language.
        EXPECT_EQ(child<QCheckBox>(&option, "cbG726Mode")->text(), "G726-G726M");
        QDlgAbout about;
        EXPECT_EQ(about.windowTitle(), QString::fromUtf8(c.aboutTitle));
        EXPECT_EQ(child<QPushButton>(&about, "btnClose")->text(), QString::fromUtf8(c.close));
        EXPECT_EQ(child<QLabel>(&about, "lblName")->text(), "VexaPlayerV6");
    }
}

TEST_F(SettingsBeside, OptionFormAsGiven)
{
    QDlgOption dialog;
    // The design's size at least; wider where the texts need it (the map types' combo shows
    // "OpenStreetMap" whole).
    EXPECT_GE(dialog.width(), 414);
    EXPECT_GE(dialog.height(), 340);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.font().pointSize(), 11);
    EXPECT_EQ(child<QGroupBox>(&dialog, "gbMaps")->minimumHeight(), 120);
    EXPECT_EQ(child<QGroupBox>(&dialog, "gbSystem")->minimumHeight(), 120);
    // No language is loaded here, so these are the texts built into the program.
    EXPECT_EQ(child<QLabel>(&dialog, "lblMapType")->text(), "Map Type:");
    EXPECT_EQ(child<QCheckBox>(&dialog, "cbOrbitGps")->text(), "Show orbit of GPS");
    EXPECT_EQ(child<QLabel>(&dialog, "lblLanguage")->text(), "Language:");
    EXPECT_EQ(child<QPushButton>(&dialog, "btnOK")->text(), "OK");
}

TEST(AboutDialog, FormVersionAndLibraryVersions)
{
    QDlgAbout about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.size(), QSize(353, 260));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_EQ(child<QLabel>(&about, "lblName")->geometry(), QRect(140, 30, 151, 21));
    auto* version = child<QLabel>(&about, "lblVersion");
    EXPECT_EQ(version->geometry(), QRect(140, 70, 151, 21));
    EXPECT_EQ(version->text(), "V " + versionTextFrom(VEXA_TEST_PROJECT_VERSION));
    EXPECT_EQ(version->text(), "V " + appVersionText());

    auto* libraries = child<QLabel>(&about, "lblLibraries");
    // Asks the SDL library in use at run time, not the headers compiled against. qVersion() and
    // av_version_info() below do the same for Qt and FFmpeg.
    SDL_version sdl{};
    SDL_GetVersion(&sdl);
    const QString text = libraries->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Qt ") + qVersion())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("FFmpeg ") + av_version_info())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SDL %1.%2.%3").arg(sdl.major).arg(sdl.minor).arg(sdl.patch)))
        << text.toStdString();
    EXPECT_LT(libraries->font().pointSize(), about.font().pointSize()) << "a small line";
    // The label has a fixed width, so a longer version text from any of the three libraries could
    // be cut off; this measures it in the label's own font.
    EXPECT_LE(libraries->fontMetrics().horizontalAdvance(text), libraries->width()) << "the line fits";

    auto* close = child<QPushButton>(&about, "btnClose");
    EXPECT_EQ(close->geometry(), QRect(200, 210, 101, 31));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Rejected);
    EXPECT_FALSE(about.isVisible());
}

// The time line entry of the main menu: off at first, after Option; switching it shows the frame
// and writes only its own key, which the next start reads back.
TEST_F(SettingsBeside, TimeLineEntryShowsTheFrameAndIsRemembered)
{
    // Held by pointer because a second frame takes its place further down, standing for the next
    // start of the player.
    auto frame = std::make_unique<QMainFrame>();
    frame->applyStartupSettings();
    QFrame* timeLineFrame = frame->form().widTimeLineBK;
    auto* menu = frame->findChild<QMenu*>("mainMenu");
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> entries = menu->actions();
    // Separators count as actions too: the seven are five entries and two separators. The
    // positions used below rely on this number.
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(entries.at(2)->objectName(), "actTimeLine");
    EXPECT_EQ(entries.at(2)->text(), "Time line");
    EXPECT_TRUE(entries.at(2)->isCheckable());
    EXPECT_FALSE(entries.at(2)->isChecked());
    EXPECT_TRUE(entries.at(3)->isSeparator());
    EXPECT_EQ(entries.at(4)->text(), "Recent cards");
    EXPECT_TRUE(entries.at(5)->isSeparator());
    ASSERT_TRUE(entries.at(6)->menu());
    EXPECT_EQ(entries.at(6)->text(), "Help");
    QStringList help;
    for (QAction* entry : entries.at(6)->menu()->actions())
        help << entry->text();
    EXPECT_EQ(help, QStringList({"Keys", "About"}));
    // The main frame is never shown here, so isVisible() would be false for everything in it.
    // isVisibleTo() tells whether the widget would show if the frame did.
    EXPECT_FALSE(timeLineFrame->isVisibleTo(frame.get()));

    entries.at(2)->trigger();
    EXPECT_TRUE(timeLineFrame->isVisibleTo(frame.get()));
    // There was no file before, so the single key proves that the switch did not write the rest of
    // the record.
    EXPECT_EQ(QSettings(settingsFilePath(), QSettings::IniFormat).allKeys(), QStringList({"TimeLine"}));

    // Cleared in memory first, so a true value after loading can only have come from the file.
    appSettings().TimeLine = false;
    loadSettings();
    EXPECT_TRUE(appSettings().TimeLine);
    // Assigning destroys the first frame together with its menu, entries and time line frame. The
    // pointers taken above are no longer valid, hence the new lookups from here on.
    frame = std::make_unique<QMainFrame>();
    frame->applyStartupSettings();
    auto* entry = frame->findChild<QAction*>("actTimeLine");
    EXPECT_TRUE(entry->isChecked());
    EXPECT_TRUE(frame->form().widTimeLineBK->isVisibleTo(frame.get()));
    entry->trigger();
    EXPECT_FALSE(frame->form().widTimeLineBK->isVisibleTo(frame.get()));
    loadSettings();
    EXPECT_FALSE(appSettings().TimeLine);

    // A settings file that cannot be written is reported here too.
    removeSettingsFile();
    // The file had to be removed first, as mkpath cannot create a folder where a file of that name
    // stands.
    blockSettingsFile();
    bool reported = false;
    const auto answering = answerModal([&reported](QWidget* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        if (!box || box->objectName() != QLatin1String("settingsNotSaved"))
            return false;
        reported = true;
        box->accept();
        return true;
    });
    // Returns only after the message box is closed, so reported already has its final value on the
    // next line.
    entry->trigger();
    EXPECT_TRUE(reported);
}

TEST_F(SettingsBeside, MenuEntriesOpenTheDialogs)
{
    QMainFrame frame;
    const struct {
        const char* entry;
        const char* dialog;
    } entries[] = {{"actOption", "QDlgOption"}, {"actAbout", "QDlgAbout"}, {"actKeys", "QDlgKeys"}};
    for (const auto& e : entries) {
        QString opened;
        // A new timer for each entry, because the previous one stopped after its answer. It ends
        // with the loop pass, before the string it writes to.
        const auto answering = answerModal([&opened](QWidget* shown) {
            auto* dialog = qobject_cast<QDialog*>(shown);
            if (!dialog)
                return false;
            opened = shown->objectName();
            dialog->reject();
            return true;
        });
        frame.findChild<QAction*>(e.entry)->trigger();
        // An entry that opens nothing leaves the string empty and fails here; one that opens the
        // wrong dialog is shown by that dialog's object name.
        EXPECT_EQ(opened, e.dialog);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    testsupport::TestProcess process{testsupport::Toolkit::Widgets};
    process.withApplication = initPlayerResources;
    return testsupport::runTests(argc, argv, process);
}
