// The Option dialog: the user-changeable settings (map type and display, GPS track and
// calibration, G.726 mode, audio, language, reopening the last card). OK writes them into the
// settings record and saves the settings file; a file that cannot be written is reported. The
// languages are listed by their own names; a language change applies from the next start, which
// the dialog says under the list, while the map applies at once (the main window reloads it).
#pragma once

#include "widgets/QDialogEx.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class QDlgOption : public QDialogEx {
    Q_OBJECT

public:
    explicit QDlgOption(QWidget* parent = nullptr);

    // The language folder of the player: the application folder, then "/Language/".
    static QString languageFolder();
    // Lists the language files of the folder in cbLanguage, sorted by file name, by their own
    // names ("English", "Русский", "中文"; other files by file name), and selects the one in use;
    // nothing is selected when it is not among them.
    void fillLanguages(const QString& folder);
    // The map types, the record's map type and the check boxes from the settings record.
    void showSettings();

public slots:
    void onClick_OK();
    void onClick_Cancel();

private:
    void setupUi();
    void setupMaps();
    void setupSystem();
    void setupButtons();
    void applyLanguage();
    void fitToTexts();
    void showRestartNote();

    QVBoxLayout* verticalLayout = nullptr;
    QGroupBox* gbMaps = nullptr;
    QGridLayout* gridLayout = nullptr;
    QCheckBox* cbCalibGps = nullptr;
    QLabel* lblMapType = nullptr;
    QCheckBox* cbShowMap = nullptr;
    QCheckBox* cbOrbitGps = nullptr;
    QComboBox* cbMapType = nullptr;
    QSpacerItem* mapsSpacer_ = nullptr;
    QGroupBox* gbSystem = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* lblLanguage = nullptr;
    QComboBox* cbLanguage = nullptr;
    QCheckBox* cbG726Mode = nullptr;
    QCheckBox* cbPlayAudio = nullptr;
    QCheckBox* cbReopen_ = nullptr;     // ReopenLast
    QCheckBox* cbSpeedMph_ = nullptr;   // SpeedMph
    QCheckBox* cbFollowCar_ = nullptr;  // MapFollowCar
    QLabel* lblRestart_ = nullptr;      // a choice that applies from the next start
    QSpacerItem* systemSpacer_ = nullptr;
    QSpacerItem* bottomSpacer_ = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    QStringList languageFiles;  // full paths, position for position with cbLanguage
};

// Tells the user in a message box that the settings file could not be written.
void reportSettingsNotSaved(QWidget* parent);
