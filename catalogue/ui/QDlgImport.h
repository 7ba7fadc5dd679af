// The import dialog: the user chooses the folder to search and either a day with a time window
// or all time; "Search" writes the choice into the import's SearchCondition. A condition that
// already names a folder (the last import's) is where the dialog starts; else it starts on the
// preset folder and all time (with today's first hour as the window, should the user untick it).
#pragma once

#include "catalogue/SearchCondition.h"
#include "widgets/QDialogEx.h"

class QCheckBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QVBoxLayout;

class QDlgImport : public QDialogEx {
    Q_OBJECT

public:
    explicit QDlgImport(SearchCondition* condition, QWidget* parent = nullptr);

public slots:
    void onClick_Browse();
    void onClick_Search();
    void onClick_Cancel();
    void onClick_AllTime();

private:
    void setupUi();
    void setupGroupBox();
    void setupButtons();
    void applyLanguage();
    void takeChoices(const SearchCondition& choices);

    QVBoxLayout* verticalLayout = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLineEdit* leLocate = nullptr;
    QPushButton* btnBrowse = nullptr;
    QDateEdit* deSearch = nullptr;
    QCheckBox* cbAllTime = nullptr;
    QLabel* lblLocate = nullptr;
    QLabel* lblDate = nullptr;
    QTimeEdit* teStart = nullptr;
    QTimeEdit* teStop = nullptr;
    QLabel* lblStartTime = nullptr;
    QLabel* lblStopTime = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnCancel = nullptr;

    SearchCondition* searchCondition_;  // not owned
};
