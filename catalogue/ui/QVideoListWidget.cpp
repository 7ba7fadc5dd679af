// The recording list: construction, rows, their time cells, their refresh and the columns'
// widths.
#include "catalogue/ui/QVideoListWidget.h"

#include "base/QUiLanguage.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/ListTableStyle.h"
#include "catalogue/ui/QTimeWidgetItem.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRowHeight = 46;
// A slice of the fill adds rows in steps of kStepRows until it has added kMaxSliceRows or run
// for kSliceMs, whichever comes first.
constexpr qint64 kSliceMs = 20;
constexpr int kStepRows = 50;
constexpr int kMaxSliceRows = 500;
constexpr int kMeasureWidth = 4096;
constexpr int kGridLine = 1;
constexpr int kRounding = 1;
constexpr int kSecondsPerDay = 24 * 3600;
enum Column { ColumnIndex = 0, ColumnTime = 1, ColumnLength = 2, ColumnInfo = 3, ColumnCount = 4 };
constexpr int kAlarmIndexRole = Qt::UserRole + 1;
// Time cells kept at most, the rows on screen with them (see dropFarTimeItems).
constexpr int kKeptTimeItems = 200;
// Texts whose widths are kept at most.
constexpr int kMaxKnownTexts = 4096;

// The recording's files, one a line, as a user reads them (names that are not UTF-8 too).
QString filesToolTip(const QDiskVideo& video)
{
    QStringList lines;
    for (const QString& path : video.files())
        lines << QDir::toNativeSeparators(readableFileName(path));
    return lines.join(QLatin1Char('\n'));
}

QString listText(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), "FORM_LIST");
}

// An alarm record's own time and type, one above the other. The recorder stores the type in the
// first value and the second of the day the alarm began in the second.
QString alarmText(const AlarmRecord& record)
{
    const uint32_t second = record.values[1];
    const QString time = second < uint32_t(kSecondsPerDay)
        ? QTime(0, 0).addSecs(int(second)).toString(QStringLiteral("hh:mm:ss"))
        : QStringLiteral("--:--:--");
    return time + QLatin1Char('\n') + listText("ALARM_TYPE", "Type %1").arg(record.values[0]);
}

// What the row of an alarm record tells about the alarm when the pointer rests on it.
QString alarmToolTip(const AlarmRecord& record)
{
    const uint32_t second = record.values[1];
    const QString time = second < uint32_t(kSecondsPerDay)
        ? QTime(0, 0).addSecs(int(second)).toString(QStringLiteral("hh:mm:ss"))
        : QStringLiteral("--:--:--");
    return listText("TIP_ALARM", "Alarm of type %1 at %2").arg(record.values[0]).arg(time);
}

}  // namespace

QVideoListWidget::QVideoListWidget(QWidget* parent)
    : QTableWidget(parent), listFont_(listItemFont()), listMetrics_(listFont_)
{
    setUpListTable(this, ColumnCount);
    // Every row has the same height, so the table never measures rows one by one.
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows removed by other means than clearVideos leave the index to be built again.
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        rowsByVideo_.clear();
        for (int row = 0; row < rowCount(); ++row) {
            if (const QDiskVideo* video = videoAt(row))
                rowsByVideo_.add(video, row);
        }
        for (int i = nextQueued_; i < queued_.size(); ++i)
            rowsByVideo_.add(queued_.at(i).video, rowCount() + i - nextQueued_);
        timeItemRows_.clear();
        for (int row = 0; row < rowCount(); ++row) {
            if (hasTimeItem(row))
                timeItemRows_.insert(row);
        }
    });
}

void QVideoListWidget::setColumns(const QStringList& labels, const QList<int>& widths)
{
    setColumnCount(labels.size());
    for (int i = 0; i < widths.size() && i < labels.size(); ++i)
        setColumnWidth(i, widths.at(i));
    setHeaderLabels(labels);
}

void QVideoListWidget::setHeaderLabels(const QStringList& labels)
{
    setHorizontalHeaderLabels(labels);
    measureWidestTexts();
    headerMeasured_ = false;
    fitColumns();
}

int QVideoListWidget::addVideo(QDiskVideo* video, int alarmIndex)
{
    const int row = rowCount() + int(queued_.size() - nextQueued_);
    addRows({Row{video, alarmIndex}});
    return row;
}

void QVideoListWidget::addVideos(const QList<QDiskVideo*>& videos)
{
    QList<Row> rows;
    rows.reserve(videos.size());
    for (QDiskVideo* video : videos)
        rows.append(Row{video, -1});
    addRows(rows);
}

void QVideoListWidget::addRows(const QList<Row>& rows)
{
    if (rows.isEmpty())
        return;
    const bool wasFilling = isFilling();
    int row = rowCount() + int(queued_.size() - nextQueued_);
    for (const Row& added : rows)
        rowsByVideo_.add(added.video, row++);
    queued_.append(rows);
    if (!wasFilling)
        fillSlice();
}

void QVideoListWidget::fillSlice()
{
    sliceScheduled_ = false;
    QElapsedTimer slice;
    slice.start();
    const int first = rowCount();
    int end = nextQueued_;
    setUpdatesEnabled(false);
    while (end < queued_.size() && end - nextQueued_ < kMaxSliceRows &&
           (end == nextQueued_ || slice.elapsed() < kSliceMs)) {
        const int count = std::min(kStepRows, int(queued_.size()) - end);
        const int row = rowCount();
        setRowCount(row + count);
        // The view hears of the slice's cells once, not of every cell.
        {
            const QSignalBlocker quiet(model());
            for (int i = 0; i < count; ++i)
                fillRow(row + i, queued_.at(end + i));
        }
        end += count;
    }
    if (rowCount() > first)
        emit model()->dataChanged(model()->index(first, 0),
                                  model()->index(rowCount() - 1, columnCount() - 1));
    fitColumns();
    setUpdatesEnabled(true);
    nextQueued_ = end;
    if (pendingCurrentRow_ >= 0 && pendingCurrentRow_ < rowCount())
        selectRowWhenListed(pendingCurrentRow_, pendingCurrentColumn_);
    makeVisibleTimeItems();
    if (!isFilling()) {
        queued_.clear();
        nextQueued_ = 0;
        emit eventFilled();
    } else if (!sliceScheduled_) {
        sliceScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            if (sliceScheduled_)
                fillSlice();
        });
    }
}

// Column 0 holds the row number (1-based), the recording's pointer and the alarm record the row
// stands for; column 1 gets its time cell when the row comes on screen; columns 2 and 3 the
// length and the information.
void QVideoListWidget::fillRow(int row, const Row& queuedRow)
{
    QDiskVideo* video = queuedRow.video;
    QTableWidgetItem* number = newCentredListItem(QString::number(row + 1), listFont_);
    number->setData(Qt::UserRole, QVariant::fromValue(quintptr(video)));
    number->setData(kAlarmIndexRole, queuedRow.alarm);
    QTableWidgetItem* length = newCentredListItem(video->durationText(), listFont_);
    const QString files = filesToolTip(*video);
    for (QTableWidgetItem* item : {number, length})
        item->setToolTip(files);
    setItem(row, ColumnIndex, number);
    setItem(row, ColumnLength, length);
    setItem(row, ColumnInfo, newCentredListItem(QString(), listFont_));
    fillInformation(row, video);
    for (int column : {ColumnIndex, ColumnLength, ColumnInfo})
        noteCellWidth(row, column);
}

void QVideoListWidget::selectRowWhenListed(int row, int column)
{
    if (row >= rowCount()) {
        pendingCurrentRow_ = row;
        pendingCurrentColumn_ = column;
        return;
    }
    pendingCurrentRow_ = -1;
    setCurrentCell(row, column);
    if (QTableWidgetItem* cell = item(row, column))
        scrollToItem(cell, QAbstractItemView::PositionAtCenter);
}

void QVideoListWidget::clearVideos()
{
    pendingCurrentRow_ = -1;
    queued_.clear();
    nextQueued_ = 0;
    sliceScheduled_ = false;
    setRowCount(0);
    timeItemRows_.clear();
    rowsByVideo_.clear();
    damaged_.clear();
    readErrors_.clear();
    cellWidths_.fill(0);
    fitColumns();
}

// The information column shows what the recording's information says now: an alarm found by the
// information pass or a damaged index shows as soon as it is known.
void QVideoListWidget::refreshRow(int row)
{
    QDiskVideo* video = videoAt(row);
    if (!video)
        return;
    if (hasTimeItem(row))
        timeItemAt(row)->setVideo(video);
    if (QTableWidgetItem* length = item(row, ColumnLength))
        length->setText(video->durationText());
    // A repair on copies gives the recording other files.
    const QString files = filesToolTip(*video);
    for (int column : {ColumnIndex, ColumnLength}) {
        if (QTableWidgetItem* cell = item(row, column))
            cell->setToolTip(files);
    }
    fillInformation(row, video);
    noteCellWidth(row, ColumnLength);
    noteCellWidth(row, ColumnInfo);
    fitColumns();
}

// The tool tip names the recording's files, after what to do about a damaged one.
void QVideoListWidget::fillInformation(int row, const QDiskVideo* video)
{
    QTableWidgetItem* info = item(row, ColumnInfo);
    if (!info)
        return;
    const int alarm = alarmIndexAt(row);
    const QString files = filesToolTip(*video);
    if (damaged_.contains(video)) {
        info->setText(listText("TYPE_DAMAGED", "Damaged"));
        info->setToolTip(damaged_.value(video) + QStringLiteral("\n\n") + files);
        return;
    }
    if (readErrors_.contains(video)) {
        info->setText(listText("TYPE_READ_ERROR", "Read error"));
        info->setToolTip(
            listText("TIP_READ_ERROR", "The card could not be read while this recording played: %1")
                .arg(readErrors_.value(video)) +
            QStringLiteral("\n\n") + files);
        return;
    }
    if (alarm >= 0 && alarm < video->alarms.size()) {
        const AlarmRecord& record = video->alarms.at(alarm);
        info->setText(alarmText(record));
        info->setToolTip(alarmToolTip(record) + QStringLiteral("\n\n") + files);
        return;
    }
    info->setText(video->kindText());
    info->setToolTip(files);
}

void QVideoListWidget::refreshVideo(const QDiskVideo* video)
{
    for (int row : rowsOf(video))
        refreshRow(row);
}

void QVideoListWidget::setDamaged(const QDiskVideo* video, bool isDamaged, const QString& toolTip)
{
    if (isDamaged)
        damaged_.insert(video, toolTip);
    else if (!damaged_.remove(video))
        return;
    refreshVideo(video);
}

void QVideoListWidget::setReadError(const QDiskVideo* video, const QString& error)
{
    if (!error.isEmpty())
        readErrors_.insert(video, error);
    else if (!readErrors_.remove(video))
        return;
    refreshVideo(video);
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

int QVideoListWidget::alarmIndexAt(int row) const
{
    const QTableWidgetItem* number = item(row, ColumnIndex);
    const QVariant index = number ? number->data(kAlarmIndexRole) : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

QList<int> QVideoListWidget::rowsOf(const QDiskVideo* video) const
{
    QList<int> rows;
    for (int row : rowsByVideo_.rows(video)) {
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
    timeItemRows_.insert(row);
    noteTimeCellWidth(time);
    fitColumns();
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
    dropFarTimeItems(first, last);
}

// The view moves every cell widget it holds at every scroll step, so a list scrolled through its
// tens of thousands of rows keeps time cells only for the rows on screen and a few screens around
// them; the others are made again when they come back.
void QVideoListWidget::dropFarTimeItems(int first, int last)
{
    if (int(timeItemRows_.size()) <= kKeptTimeItems)
        return;
    const int margin = std::max(kKeptTimeItems / 2 - (last - first), 0) / 2;
    for (auto row = timeItemRows_.begin(); row != timeItemRows_.end();) {
        if (*row >= first - margin && *row <= last + margin) {
            ++row;
            continue;
        }
        removeCellWidget(*row, ColumnTime);
        row = timeItemRows_.erase(row);
    }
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

// Shown the first time, the list has its style sheet and its fonts as the user sees them: every
// cell is measured again.
void QVideoListWidget::showEvent(QShowEvent* event)
{
    QTableWidget::showEvent(event);
    if (!measuredShown_) {
        measuredShown_ = true;
        headerMeasured_ = false;
        measureAllCells();
    }
    makeVisibleTimeItems();
}

// ---- column widths ----

// What the columns need for the texts any recording gives them (a two-digit row number, a length
// under ten hours, eight channels), so that an empty list, or one of a few short rows, keeps the
// columns a full one has.
void QVideoListWidget::measureWidestTexts()
{
    ensurePolished();
    widestWidths_.fill(0);
    widestWidths_[ColumnIndex] = textCellWidth(QStringLiteral("99"));
    widestWidths_[ColumnTime] = QTimeWidgetItem::widestNeed(this);
    widestWidths_[ColumnLength] = textCellWidth(QStringLiteral("0:00:00"));
}

// A text cell's width as the style lays out an item of the list's font (its margins and the
// style sheet's padding included), with the grid line's pixel and a pixel for fractional advances.
int QVideoListWidget::textCellWidth(const QString& text) const
{
    QStyleOptionViewItem option = viewOptions();
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.font = listFont_;
    option.fontMetrics = QFontMetrics(listFont_);
    option.displayAlignment = Qt::AlignCenter;
    option.rect = QRect(0, 0, kMeasureWidth, kRowHeight);
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + kGridLine +
        kRounding;
}

void QVideoListWidget::measureAllCells()
{
    measureWidestTexts();
    cellWidths_.fill(0);
    cellOverhead_ = -1;
    for (int row = 0; row < rowCount(); ++row) {
        for (int column : {ColumnIndex, ColumnLength, ColumnInfo})
            noteCellWidth(row, column);
        if (hasTimeItem(row))
            noteTimeCellWidth(timeItemAt(row));
    }
    fitColumns();
}

// A cell needs its widest line's advance in the list's font, plus what the style puts around a
// cell's text (its margins and the style sheet's padding), which is asked of the style once:
// asking it for every cell of a day of thousands of rows would hold the GUI thread.
void QVideoListWidget::noteCellWidth(int row, int column)
{
    const QTableWidgetItem* cell = item(row, column);
    if (!cell)
        return;
    if (cellOverhead_ < 0)
        cellOverhead_ = measureCellOverhead(model()->index(row, column));
    qreal widest = 0;
    for (const QString& line : cell->text().split(QLatin1Char('\n')))
        widest = std::max(widest, textAdvance(line));
    // The grid line takes a pixel of the cell, and the text is laid out with fractional advances:
    // a pixel more for each keeps the text on its line.
    const int width = int(std::ceil(widest)) + cellOverhead_ + kGridLine + kRounding;
    cellWidths_[size_t(column)] = std::max(cellWidths_[size_t(column)], width);
}

int QVideoListWidget::measureCellOverhead(const QModelIndex& index)
{
    // With the style sheet's padding, which applies once the list is polished.
    ensurePolished();
    QStyleOptionViewItem option = viewOptions();
    option.rect = QRect(0, 0, kMeasureWidth, kRowHeight);
    const QString text = index.data().toString();
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, listMetrics_.horizontalAdvance(line));
    return std::max(0, itemDelegate(index)->sizeHint(option, index).width() - int(std::ceil(widest)));
}

void QVideoListWidget::noteTimeCellWidth(const QTimeWidgetItem* time)
{
    cellWidths_[ColumnTime] = std::max(cellWidths_[ColumnTime], time->neededWidth());
}

// The text of a cell laid out in the list's font. The rows repeat a few texts (lengths, kinds),
// whose widths are kept once measured; the row numbers, all different, are made of digits, whose
// advances are kept one by one (digits have no kerning).
qreal QVideoListWidget::textAdvance(const QString& line) const
{
    const bool digits =
        std::all_of(line.begin(), line.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
    if (digits && !line.isEmpty()) {
        if (digitAdvances_[0] < 0) {
            for (int digit = 0; digit < 10; ++digit)
                digitAdvances_[size_t(digit)] =
                    listMetrics_.horizontalAdvance(QChar(QLatin1Char(char('0' + digit))));
        }
        qreal sum = 0;
        for (const QChar c : line)
            sum += digitAdvances_[size_t(c.unicode() - '0')];
        return sum;
    }
    const auto known = textAdvances_.constFind(line);
    if (known != textAdvances_.constEnd())
        return *known;
    if (textAdvances_.size() >= kMaxKnownTexts)
        textAdvances_.clear();
    const qreal advance = listMetrics_.horizontalAdvance(line);
    textAdvances_.insert(line, advance);
    return advance;
}

// The header's own need, asked of the header once for its labels in the style shown.
int QVideoListWidget::headerWidth(int column) const
{
    if (!headerMeasured_) {
        headerWidths_.fill(0);
        for (int c = 0; c < columnCount() && c < int(headerWidths_.size()); ++c)
            headerWidths_[size_t(c)] = horizontalHeader()->sectionSizeHint(c);
        headerMeasured_ = true;
    }
    return column < int(headerWidths_.size()) ? headerWidths_[size_t(column)]
                                              : horizontalHeader()->sectionSizeHint(column);
}

int QVideoListWidget::neededWidth(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    const bool known = column < int(cellWidths_.size());
    const int cells = known ? std::max(cellWidths_[size_t(column)], widestWidths_[size_t(column)]) : 0;
    return std::max(cells, headerWidth(column));
}

// Every column but the last gets the width its texts need; the last, stretched, takes the rest
// (which the window leaves wide enough for it).
void QVideoListWidget::fitColumns()
{
    for (int column = 0; column + 1 < columnCount(); ++column) {
        const int width = neededWidth(column);
        if (width > 0 && columnWidth(column) != width)
            setColumnWidth(column, width);
    }
}
