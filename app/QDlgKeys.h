// The Keys window (Help > Keys): every key of the main window beside what it does, read from the
// same table the window answers keys with. Keys that do the same thing share a row.
#pragma once

#include "widgets/QDialogEx.h"

class QPushButton;
class QTableWidget;
class QVBoxLayout;

class QDlgKeys : public QDialogEx {
    Q_OBJECT

public:
    explicit QDlgKeys(QWidget* parent = nullptr);

    // The rows as listed: the keys' names and what they do.
    QTableWidget* table() const { return tblKeys_; }

public slots:
    void onClick_Close();

private:
    void fillTable();
    void fitToTable();

    QVBoxLayout* verticalLayout = nullptr;
    QTableWidget* tblKeys_ = nullptr;
    QPushButton* btnClose = nullptr;
};
