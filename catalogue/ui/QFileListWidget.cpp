// The export file list: construction, rows and progress.
#include "catalogue/ui/QFileListWidget.h"

#include "catalogue/ui/QFileWidgetItem.h"

#include <QHeaderView>

namespace {

constexpr int kRowHeight = 28;
constexpr int kHeaderHeight = 24;
enum Column { ColumnIndex = 0, ColumnFile = 1, ColumnProgress = 2, ColumnCount = 3 };

QTableWidgetItem* newCentredItem(const QString& text)
{
    QTableWidgetItem* item = new QTableWidgetItem(text);
    item->setFont(QFont(QStringLiteral("Consolas"), 11));
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return item;
}

} // namespace

QFileListWidget::QFileListWidget(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(ColumnCount);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setFixedHeight(kHeaderHeight);
}

int QFileListWidget::addRow()
{
    const int row = rowCount();
    setRowCount(row + 1);
    setRowHeight(row, kRowHeight);
    setItem(row, ColumnIndex, newCentredItem(QString::number(row + 1)));
    setItem(row, ColumnFile, newCentredItem(QString()));
    setCellWidget(row, ColumnProgress, new QFileWidgetItem(this));
    return row;
}

void QFileListWidget::setProgress(int row, int percent)
{
    if (QFileWidgetItem* cell = progressItemAt(row))
        cell->setProgress(percent);
}

QFileWidgetItem* QFileListWidget::progressItemAt(int row) const
{
    return qobject_cast<QFileWidgetItem*>(cellWidget(row, ColumnProgress));
}
