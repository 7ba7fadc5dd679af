// The base of every dialog of the player: a fixed-size dialog with only a close button.
#pragma once

#include <QDialog>

class QDialogEx : public QDialog {
    Q_OBJECT

public:
    explicit QDialogEx(QWidget* parent = nullptr);
};
