// The About dialog: the product name, the program's version and, in a small line, the versions of
// Qt, FFmpeg and SDL in use, which a user reporting a problem is asked for.
#pragma once

#include "widgets/QDialogEx.h"

class QLabel;
class QPushButton;

class QDlgAbout : public QDialogEx {
    Q_OBJECT

public:
    explicit QDlgAbout(QWidget* parent = nullptr);

public slots:
    void onClick_Cancel();

private:
    void setupUi();

    QLabel* lblName = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblLibraries_ = nullptr;
};
