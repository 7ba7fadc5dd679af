// The recording list: construction, rows, their time cells and their refresh.
#include "catalogue/ui/QVideoListWidget.h"

#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QTimeWidgetItem.h"
#include "catalogue/ui/ListTableStyle.h"
#include "platform/FileNames.h"

#include <QDir>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kRowHeight = 46;
// A slice of the fill adds rows in steps of kStepRows until it has added kMaxSliceRows or run
// for kSliceMs, whichever comes first.
constexpr qint64 kSliceMs = 20;
constexpr int kStepRows = 50;
constexpr int kMaxSliceRows = 500;
enum Column { ColumnIndex = 0, ColumnTime = 1, ColumnLength = 2, ColumnKind = 3, ColumnCount = 4 };

// The recording's files, one a line, as a user reads them (names that are not UTF-8 too).
QString filesToolTip(const QDiskVideo& video)
{
    QStringList lines;
    for (const QString& path : video.files())
        lines << QDir::toNativeSeparators(readableFileName(path));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QVideoListWidget::QVideoListWidget(QWidget* parent) : QTableWidget(parent), listFont(listItemFont())
{
    setUpListTable(this, ColumnCount);
    // Every row has the same height, so the table never measures rows one by one.
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows removed by other means than clearVideos leave the index to be built again.
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        rowsByVideo.clear();
        for (int row = 0; row < rowCount(); ++row) {
            if (const QDiskVideo* video = videoAt(row))
                rowsByVideo[video].append(row);
        }
        for (int i = nextQueued; i < queued.size(); ++i)
            rowsByVideo[queued.at(i)].append(rowCount() + i - nextQueued);
    });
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
    const int row = rowCount() + int(queued.size() - nextQueued);
    addVideos({video});
    return row;
}

void QVideoListWidget::addVideos(const QList<QDiskVideo*>& videos)
{
    if (videos.isEmpty())
        return;
    const bool wasFilling = isFilling();
    int row = rowCount() + int(queued.size() - nextQueued);
    for (QDiskVideo* video : videos)
        rowsByVideo[video].append(row++);
    queued.append(videos);
    if (!wasFilling)
        fillSlice();
}

void QVideoListWidget::fillSlice()
{
    sliceScheduled = false;
    QElapsedTimer slice;
    slice.start();
    const int first = rowCount();
    int end = nextQueued;
    setUpdatesEnabled(false);
    while (end < queued.size() && end - nextQueued < kMaxSliceRows && (end == nextQueued || slice.elapsed() < kSliceMs)) {
        const int count = std::min(kStepRows, int(queued.size()) - end);
        const int row = rowCount();
        setRowCount(row + count);
        // The view hears of the slice's cells once, not of every cell.
        {
            const QSignalBlocker quiet(model());
            for (int i = 0; i < count; ++i)
                fillRow(row + i, queued.at(end + i));
        }
        end += count;
    }
    if (rowCount() > first)
        emit model()->dataChanged(model()->index(first, 0), model()->index(rowCount() - 1, columnCount() - 1));
    setUpdatesEnabled(true);
    nextQueued = end;
    makeVisibleTimeItems();
    if (!isFilling()) {
        queued.clear();
        nextQueued = 0;
        emit eventFilled();
    } else if (!sliceScheduled) {
        sliceScheduled = true;
        QTimer::singleShot(0, this, [this] {
            if (sliceScheduled)
                fillSlice();
        });
    }
}

// Column 0 holds the row number (1-based) and the recording's pointer; column 1 gets its time
// cell when the row comes on screen; columns 2 and 3 the length and the kind.
void QVideoListWidget::fillRow(int row, QDiskVideo* video)
{
    QTableWidgetItem* number = newCentredListItem(QString::number(row + 1), listFont);
    number->setData(Qt::UserRole, QVariant::fromValue(quintptr(video)));
    QTableWidgetItem* length = newCentredListItem(video->durationText(), listFont);
    QTableWidgetItem* kind = newCentredListItem(video->kindText(), listFont);
    const QString files = filesToolTip(*video);
    for (QTableWidgetItem* item : {number, length, kind})
        item->setToolTip(files);
    setItem(row, ColumnIndex, number);
    setItem(row, ColumnLength, length);
    setItem(row, ColumnKind, kind);
}

void QVideoListWidget::clearVideos()
{
    queued.clear();
    nextQueued = 0;
    sliceScheduled = false;
    setRowCount(0);
    rowsByVideo.clear();
}

void QVideoListWidget::refreshRow(int row)
{
    QDiskVideo* video = videoAt(row);
    if (!video)
        return;
    if (hasTimeItem(row))
        timeItemAt(row)->setVideo(video);
    if (QTableWidgetItem* length = item(row, ColumnLength))
        length->setText(video->durationText());
}

void QVideoListWidget::refreshVideo(const QDiskVideo* video)
{
    for (int row : rowsOf(video))
        refreshRow(row);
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

QList<int> QVideoListWidget::rowsOf(const QDiskVideo* video) const
{
    QList<int> rows;
    for (int row : rowsByVideo.value(video)) {
        if (videoAt(row) == video)
            rows.append(row);
    }
    return rows;
}

int QVideoListWidget::rowOfVideo(const QDiskVideo* video) const
{
    const QList<int> rows = rowsOf(video);
    return rows.isEmpty() ? -1 : rows.first();
}

bool QVideoListWidget::hasTimeItem(int row) const
{
    return qobject_cast<QTimeWidgetItem*>(cellWidget(row, ColumnTime)) != nullptr;
}

QTimeWidgetItem* QVideoListWidget::timeItemAt(int row)
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    if (auto* time = qobject_cast<QTimeWidgetItem*>(cellWidget(row, ColumnTime)))
        return time;
    auto* time = new QTimeWidgetItem(this);
    if (const QDiskVideo* video = videoAt(row))
        time->setVideo(video);
    setCellWidget(row, ColumnTime, time);
    return time;
}

void QVideoListWidget::makeVisibleTimeItems()
{
    if (rowCount() == 0 || !isVisible())
        return;
    const int first = qMax(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = rowCount() - 1;
    for (int row = first; row <= last; ++row)
        timeItemAt(row);
}

void QVideoListWidget::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    makeVisibleTimeItems();
}

void QVideoListWidget::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    makeVisibleTimeItems();
}

void QVideoListWidget::showEvent(QShowEvent* event)
{
    QTableWidget::showEvent(event);
    makeVisibleTimeItems();
}
