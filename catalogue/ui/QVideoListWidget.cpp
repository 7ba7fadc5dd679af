// The recording list: construction, rows and their refresh.
#include "catalogue/ui/QVideoListWidget.h"

#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QTimeWidgetItem.h"
#include "catalogue/ui/ListTableStyle.h"

namespace {

constexpr int kRowHeight = 46;
enum Column { ColumnIndex = 0, ColumnTime = 1, ColumnLength = 2, ColumnKind = 3, ColumnCount = 4 };

} // namespace

QVideoListWidget::QVideoListWidget(QWidget* parent) : QTableWidget(parent)
{
    setUpListTable(this, ColumnCount);
}

void QVideoListWidget::setColumns(const QStringList& labels, const QList<int>& widths)
{
    setColumnCount(labels.size());
    for (int i = 0; i < widths.size() && i < labels.size(); ++i)
        setColumnWidth(i, widths.at(i));
    setHorizontalHeaderLabels(labels);
}

int QVideoListWidget::addVideo(QDiskVideo* video)
{
    const int row = rowCount();
    setRowCount(row + 1);
    setRowHeight(row, kRowHeight);
    QTableWidgetItem* number = newCentredListItem(QString::number(row + 1));
    number->setData(Qt::UserRole, QVariant::fromValue(quintptr(video)));
    setItem(row, ColumnIndex, number);
    setCellWidget(row, ColumnTime, new QTimeWidgetItem(this));
    setItem(row, ColumnLength, newCentredListItem(video->durationText()));
    setItem(row, ColumnKind, newCentredListItem(video->kindText()));
    refreshRow(row);
    return row;
}

void QVideoListWidget::refreshRow(int row)
{
    QDiskVideo* video = videoAt(row);
    if (!video)
        return;
    if (QTimeWidgetItem* time = timeItemAt(row))
        time->setVideo(video);
    if (QTableWidgetItem* length = item(row, ColumnLength))
        length->setText(video->durationText());
}

int QVideoListWidget::currentVideoRow() const
{
    const QList<QTableWidgetItem*> items = selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

QDiskVideo* QVideoListWidget::videoAt(int row) const
{
    const QTableWidgetItem* number = item(row, ColumnIndex);
    if (!number)
        return nullptr;
    return reinterpret_cast<QDiskVideo*>(number->data(Qt::UserRole).value<quintptr>());
}

int QVideoListWidget::rowOfVideo(const QDiskVideo* video) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (videoAt(row) == video)
            return row;
    }
    return -1;
}

QTimeWidgetItem* QVideoListWidget::timeItemAt(int row) const
{
    return qobject_cast<QTimeWidgetItem*>(cellWidget(row, ColumnTime));
}
