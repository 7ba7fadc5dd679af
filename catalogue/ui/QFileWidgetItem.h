// The progress cell of an export file row: a progress bar from 0 to 100 reading "N%".
#pragma once

#include <QWidget>

class QProgressBar;

class QFileWidgetItem : public QWidget {
    Q_OBJECT

public:
    explicit QFileWidgetItem(QWidget* parent = nullptr);

    void setProgress(int percent);
    QProgressBar* progressBar() const { return progress_; }

private:
    QProgressBar* progress_;
};
