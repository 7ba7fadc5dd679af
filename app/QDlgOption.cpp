// The Option dialog: layout, the language list, the settings shown and the slots.
#include "app/QDlgOption.h"

#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "base/RuntimeFiles.h"
#include "widgets/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shows the application settings in widgets and writes them back only when OK is clicked. The
// constructor creates the widgets, lists the language files, shows the settings and sets the
// texts, and takes the measure last, because the fixed size depends on those texts. The paths in
// languageFiles run parallel to the rows of the language list, so the chosen row picks the file to
// store. In both lists an index of -1 means that the current setting has no row, and OK then
// leaves that setting alone.
constexpr int kWidth = 414;
constexpr int kHeight = 340;
constexpr int kGroupHeight = 120;
constexpr int kLabelMinWidth = 100;
constexpr int kComboMinWidth = 90;
constexpr int kRightColumnMinWidth = 150;
constexpr int kOkMinHeight = 24;
constexpr int kButtonSpacing = 50;
constexpr int kButtonSideMargin = 60;
constexpr int kSpacing = 6;
constexpr int kMargin = 11;
const char* const kForm = "FORM_OPTION";
const char* const kLanguageSuffix = "lng";
constexpr int kLanguageSuffixLength = 4;  // the list shows names without ".lng"

// The map types by MapName: 0 BaiDu, 1 Google, 2 OpenStreetMap.
const char* const kMapTypes[] = {"BaiDu", "Google", "OpenStreetMap"};

// A free function rather than a method, so that reportSettingsNotSaved can use the same form
// without a dialog.
QString optionText(const char* key, const char* defaultText)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(defaultText), kForm);
}

// Returns the object it was given with its own type, so that creating, naming and storing it fit
// in one expression.
template <class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// Giving the grid its parent in the constructor installs it as that widget's layout, so the widget
// must not have a layout yet.
QGridLayout* newGrid(QWidget* parent, const char* name)
{
    auto* grid = named(new QGridLayout(parent), name);
    grid->setSpacing(kSpacing);
    grid->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    return grid;
}

template <class T>
T* withMinWidth(T* widget, int minWidth)
{
    widget->setMinimumWidth(minWidth);
    return widget;
}

// The language files the player ships, by name without ".lng", shown by the language's own name;
// any other file keeps its name.
struct LanguageName {
    const char* file;
    const char* name;
};
const LanguageName kLanguageNames[] = {{"eng", "English"}, {"rus", "Русский"}, {"chs", "中文"}};

// The comparison is case-sensitive: "eng" becomes "English", while "ENG" or a name outside the
// table is shown unchanged.
QString languageName(const QString& file)
{
    for (const LanguageName& language : kLanguageNames) {
        if (file == QLatin1String(language.file))
            return QString::fromUtf8(language.name);
    }
    return file;
}

// Whether two paths name the same file: the same file on disk, or the same path once cleaned.
bool sameFile(const QString& a, const QString& b)
{
    // The canonical path has symbolic links resolved and is empty for a file that does not exist.
    // Without the check for empty, two different missing files would count as the same one.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    if (!canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath())
        return true;
    // Reached for missing files too: both paths are made absolute and rid of "." and ".." before
    // they are compared. On Windows "C:\app\x\..\eng.lng" and "C:/app/eng.lng" are equal here.
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(a)).absoluteFilePath()) ==
        QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(b)).absoluteFilePath());
}

}  // namespace

QDlgOption::QDlgOption(QWidget* parent) : QDialogEx(parent)
{
    setupUi();
    connect(btnOK, &QPushButton::clicked, this, &QDlgOption::onClick_OK);
    connect(btnCancel, &QPushButton::clicked, this, &QDlgOption::onClick_Cancel);
    fillLanguages(languageFolder());
    showSettings();
    applyLanguage();
    fitToTexts();
}

// The three groups join the vertical layout in the order of these calls, which is their order from
// top to bottom.
void QDlgOption::setupUi()
{
    setObjectName(QStringLiteral("QDlgOption"));
    setFont(QFont(QStringLiteral("Consolas"), 11));
    verticalLayout = named(new QVBoxLayout(this), "verticalLayout");
    verticalLayout->setSpacing(kSpacing);
    verticalLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    setupMaps();
    setupSystem();
    setupButtons();
}

void QDlgOption::setupMaps()
{
    gbMaps = named(new QGroupBox(this), "gbMaps");
    // A third row beyond the design's two (speeds in mph, the car kept in the centre): as high as
    // its rows need.
    gbMaps->setMinimumHeight(kGroupHeight);
    gridLayout = newGrid(gbMaps, "gridLayout");
    cbCalibGps = withMinWidth(named(new QCheckBox(gbMaps), "cbCalibGps"), kRightColumnMinWidth);
    lblMapType = withMinWidth(named(new QLabel(gbMaps), "lblMapType"), kLabelMinWidth);
    cbShowMap = withMinWidth(named(new QCheckBox(gbMaps), "cbShowMap"), kRightColumnMinWidth);
    cbOrbitGps = named(new QCheckBox(gbMaps), "cbOrbitGps");
    cbMapType = withMinWidth(named(new QComboBox(gbMaps), "cbMapType"), kComboMinWidth);
    cbMapType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Column 2 holds only this spacer, which takes the spare width and pushes column 3 to the
    // right edge. The grid owns it once it is added.
    mapsSpacer_ = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout->addWidget(lblMapType, 0, 0);
    gridLayout->addWidget(cbMapType, 0, 1);
    gridLayout->addItem(mapsSpacer_, 0, 2);
    gridLayout->addWidget(cbShowMap, 0, 3);
    // Spans the label and combo box columns, leaving the spacer column free.
    gridLayout->addWidget(cbOrbitGps, 1, 0, 1, 2);
    gridLayout->addWidget(cbCalibGps, 1, 3);
    cbSpeedMph_ = named(new QCheckBox(gbMaps), "cbSpeedMph");
    cbFollowCar_ = named(new QCheckBox(gbMaps), "cbFollowCar");
    gridLayout->addWidget(cbSpeedMph_, 2, 0, 1, 2);
    gridLayout->addWidget(cbFollowCar_, 2, 3);
    verticalLayout->addWidget(gbMaps);
}

// The system group has a third row beyond the design's two (reopening the last card), so it is
// as high as its rows need. The note under it says when a choice takes effect only at the next
// start; it keeps its room while hidden, so that the dialog does not change size.
void QDlgOption::setupSystem()
{
    gbSystem = named(new QGroupBox(this), "gbSystem");
    gbSystem->setMinimumHeight(kGroupHeight);
    gridLayout_3 = newGrid(gbSystem, "gridLayout_3");
    lblLanguage = withMinWidth(named(new QLabel(gbSystem), "lblLanguage"), kLabelMinWidth);
    cbLanguage = withMinWidth(named(new QComboBox(gbSystem), "cbLanguage"), kComboMinWidth);
    cbLanguage->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbG726Mode = withMinWidth(named(new QCheckBox(gbSystem), "cbG726Mode"), kRightColumnMinWidth);
    cbPlayAudio = named(new QCheckBox(gbSystem), "cbPlayAudio");
    cbReopen_ = named(new QCheckBox(gbSystem), "cbReopen");
    systemSpacer_ = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_3->addWidget(lblLanguage, 0, 0);
    gridLayout_3->addWidget(cbLanguage, 0, 1);
    gridLayout_3->addItem(systemSpacer_, 0, 2);
    gridLayout_3->addWidget(cbPlayAudio, 1, 0, 1, 2);
    gridLayout_3->addWidget(cbG726Mode, 1, 3);
    gridLayout_3->addWidget(cbReopen_, 2, 0, 1, 4);
    verticalLayout->addWidget(gbSystem);
    lblRestart_ = named(new QLabel(this), "lblRestart");
    lblRestart_->setWordWrap(true);
    // sizePolicy() returns a copy, so the changed policy has to be set again to have an effect.
    QSizePolicy keepRoom = lblRestart_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    lblRestart_->setSizePolicy(keepRoom);
    lblRestart_->hide();
    verticalLayout->addWidget(lblRestart_);
    // Takes the height left over when the window is taller than its contents need, which keeps the
    // buttons at the bottom.
    bottomSpacer_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(bottomSpacer_);
    // Connected before the list is filled, so the slot also runs while fillLanguages works: the
    // first item added to an empty combo box becomes current at once, when languageFiles has no
    // path for it yet. The range check in showRestartNote covers that moment.
    connect(cbLanguage, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QDlgOption::showRestartNote);
}

void QDlgOption::setupButtons()
{
    // Created without a parent; addLayout below hands it to the vertical layout.
    horizontalLayout = named(new QHBoxLayout(), "horizontalLayout");
    horizontalLayout->setSpacing(kButtonSpacing);
    horizontalLayout->setContentsMargins(kButtonSideMargin, 0, kButtonSideMargin, 0);
    btnOK = named(new QPushButton(this), "btnOK");
    btnOK->setMinimumHeight(kOkMinHeight);
    btnOK->setDefault(true);
    btnCancel = named(new QPushButton(this), "btnCancel");
    horizontalLayout->addWidget(btnOK);
    horizontalLayout->addWidget(btnCancel);
    verticalLayout->addLayout(horizontalLayout);
}

// Has to run before fitToTexts, which measures the texts set here. The G726 box has the same text
// in every language.
void QDlgOption::applyLanguage()
{
    setWindowTitle(optionText("WINDOW_TITLE", "Option"));
    gbMaps->setTitle(optionText("STATIC_MAPS", "Maps"));
    lblMapType->setText(optionText("STATIC_MAPTYPE", "Map Type:"));
    cbShowMap->setText(optionText("STATIC_SHOWMAP", "Show Map"));
    cbOrbitGps->setText(optionText("STATIC_GPSORBIT", "Show orbit of GPS"));
    cbSpeedMph_->setText(optionText("STATIC_SPEEDMPH", "Speeds in mph"));
    cbFollowCar_->setText(optionText("STATIC_FOLLOWCAR", "Keep the car centred"));
    cbCalibGps->setText(optionText("STATIC_GPSCAL", "GPS calibration"));
    gbSystem->setTitle(optionText("STATIC_SYSTEM", "System"));
    lblLanguage->setText(optionText("STATIC_LANGUAGE", "Language:"));
    cbPlayAudio->setText(optionText("STATIC_AUDIO", "Play audio"));
    cbReopen_->setText(optionText("STATIC_REOPEN", "Open the last card at start-up"));
    lblRestart_->setText(optionText("STATIC_RESTART", "The new language is used from the next start."));
    cbG726Mode->setText(QStringLiteral("G726-G726M"));
    btnOK->setText(optionText("BUTTON_OK", "OK"));
    btnCancel->setText(optionText("BUTTON_CANCEL", "Cancel"));
}

// At least the design's size, larger when the texts of the language in use need it; then fixed.
void QDlgOption::fitToTexts()
{
    // The hint includes the margins and the room kept for the hidden restart note. A need of 450 x
    // 300 gives a window of 450 x 340.
    const QSize needed = verticalLayout->totalSizeHint();
    setFixedSize(std::max(kWidth, needed.width()), std::max(kHeight, needed.height()));
}

// A language other than the one in use is taken at the next start; the note says so.
void QDlgOption::showRestartNote()
{
    // With nothing selected the index is -1 and the note stays hidden, since OK would not change
    // the language then.
    const int chosen = cbLanguage->currentIndex();
    lblRestart_->setVisible(chosen >= 0 && chosen < languageFiles.size() &&
                            !sameFile(languageFiles.at(chosen), appSettings().LangFile));
}

QString QDlgOption::languageFolder()
{
    return runtimeFolder() + QLatin1String("/Language/");
}

// Can be called again: both the list and the paths are emptied first, and each file kept adds one
// entry to both, which keeps their indexes equal.
void QDlgOption::fillLanguages(const QString& folder)
{
    cbLanguage->clear();
    languageFiles.clear();
    const QDir dir(folder);
    // An empty path would make QDir stand for the working directory, so it is ruled out
    // separately. With the list left empty, OK keeps the language file of the settings.
    if (folder.isEmpty() || !dir.exists())
        return;
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    int inUse = -1;
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (!name.endsWith(QLatin1String(kLanguageSuffix), Qt::CaseSensitive))
            continue;
        // Taken before the path is appended, so the size is the row this file is about to get:
        // with two files listed it is 2, the third row. The first match is kept.
        if (inUse < 0 && sameFile(file.absoluteFilePath(), appSettings().LangFile))
            inUse = languageFiles.size();
        // "eng.lng" has 7 characters, and 7 - 4 leaves "eng". The lower limit of 0 matters for a
        // name shorter than 4, because left() returns the whole string for a negative count.
        cbLanguage->addItem(languageName(name.left(std::max(0, int(name.size()) - kLanguageSuffixLength))));
        languageFiles << file.absoluteFilePath();
    }
    // The language in use stays chosen unless the user picks another; one that is not listed is
    // kept by selecting nothing.
    cbLanguage->setCurrentIndex(inUse);
    // Called directly because setCurrentIndex sends no signal when the index does not change. That
    // is so when the language in use is row 0, which became current with the first item, before
    // its path was known.
    showRestartNote();
}

void QDlgOption::showSettings()
{
    cbMapType->clear();
    for (const char* type : kMapTypes)
        cbMapType->addItem(QLatin1String(type));
    const int mapType = appSettings().MapName;
    // The row number is itself the stored value, so reordering kMapTypes would change what saved
    // settings mean. A value outside the list, such as 5, selects nothing and survives OK.
    cbMapType->setCurrentIndex(mapType >= 0 && mapType < cbMapType->count() ? mapType : -1);
    const AppSettings& settings = appSettings();
    cbShowMap->setChecked(settings.ShowMap);
    cbOrbitGps->setChecked(settings.GpsOrbit);
    cbCalibGps->setChecked(settings.GpsCalib);
    cbG726Mode->setChecked(settings.G726Mode);
    cbPlayAudio->setChecked(settings.Audio);
    cbReopen_->setChecked(settings.ReopenLast);
    cbSpeedMph_->setChecked(settings.SpeedMph);
    cbFollowCar_->setChecked(settings.MapFollowCar);
}

// The values are written straight into the shared settings before saving. If saving fails the user
// is told, but the new values stay in memory and the dialog still ends as accepted.
void QDlgOption::onClick_OK()
{
    AppSettings& settings = appSettings();
    // A map type the list does not hold (nothing selected) stays as it is.
    if (cbMapType->currentIndex() >= 0)
        settings.MapName = cbMapType->currentIndex();
    settings.GpsCalib = cbCalibGps->isChecked();
    settings.GpsOrbit = cbOrbitGps->isChecked();
    settings.ShowMap = cbShowMap->isChecked();
    settings.Audio = cbPlayAudio->isChecked();
    settings.G726Mode = cbG726Mode->isChecked();
    settings.ReopenLast = cbReopen_->isChecked();
    settings.SpeedMph = cbSpeedMph_->isChecked();
    settings.MapFollowCar = cbFollowCar_->isChecked();
    // An index of -1 leaves LangFile as it was; otherwise it receives the absolute path of the
    // chosen file.
    const int language = cbLanguage->currentIndex();
    if (language >= 0 && language < languageFiles.size())
        settings.LangFile = languageFiles.at(language);
    // Reported before accept(), while the dialog is still open to be the parent of the message.
    if (!saveSettings())
        reportSettingsNotSaved(this);
    accept();
}

// Nothing has to be undone, because the choices live only in the widgets until OK.
void QDlgOption::onClick_Cancel()
{
    reject();
}

// Takes the parent as an argument, so it does not depend on an open Option dialog. The path is put
// in after the text is looked up, which lets a translation place %1 where its sentence needs it.
void reportSettingsNotSaved(QWidget* parent)
{
    showMessage(parent, QMessageBox::Warning, optionText("WINDOW_TITLE", "Option"),
                optionText("MESSAGE_NOTSAVED", "The settings could not be saved to %1.")
                    .arg(QDir::toNativeSeparators(settingsFilePath())),
                "settingsNotSaved");
}
