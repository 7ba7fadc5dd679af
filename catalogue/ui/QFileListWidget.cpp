// The export file list: construction, rows and progress.
#include "catalogue/ui/QFileListWidget.h"

#include "catalogue/ui/ListTableStyle.h"
#include "catalogue/ui/QFileWidgetItem.h"

namespace {

constexpr int kRowHeight = 28;
enum Column { ColumnIndex = 0, ColumnFile = 1, ColumnProgress = 2, ColumnCount = 3 };

}  // namespace

QFileListWidget::QFileListWidget(QWidget* parent) : QTableWidget(parent)
{
    setUpListTable(this, ColumnCount);
}

// The returned index is 0-based while the number shown is 1-based: the first call returns 0 and
// shows "1".
int QFileListWidget::addRow()
{
    const int row = rowCount();
    setRowCount(row + 1);
    setRowHeight(row, kRowHeight);
    setItem(row, ColumnIndex, newCentredListItem(QString::number(row + 1)));
    setItem(row, ColumnFile, newCentredListItem(QString()));
    // The table takes ownership of the cell widget and deletes it with the row.
    setCellWidget(row, ColumnProgress, new QFileWidgetItem(this));
    return row;
}

void QFileListWidget::setProgress(int row, int percent)
{
    if (QFileWidgetItem* cell = progressItemAt(row))
        cell->setProgress(percent);
}

// Gives null for a row outside the table or a cell holding another kind of widget, which
// setProgress relies on.
QFileWidgetItem* QFileListWidget::progressItemAt(int row) const
{
    return qobject_cast<QFileWidgetItem*>(cellWidget(row, ColumnProgress));
}
