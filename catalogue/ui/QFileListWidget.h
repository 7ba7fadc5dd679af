// The file list of the AVI export: one row per output file with its number, its name (filled by
// the conversion dialog) and a progress cell.
#pragma once

#include <QTableWidget>

class QFileWidgetItem;

class QFileListWidget : public QTableWidget {
    Q_OBJECT

public:
    explicit QFileListWidget(QWidget* parent = nullptr);

    // Appends a row and returns its index.
    int addRow();
    // Sets the row's progress bar to the percentage; a row without a progress cell is left alone.
    void setProgress(int row, int percent);
    QFileWidgetItem* progressItemAt(int row) const;
};
