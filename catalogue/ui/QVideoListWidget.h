// The recording list of the main window (all recordings, alarm recordings): one row per
// recording with its number, time cell, length and information; the row keeps the recording's
// pointer and, in the alarm list, which of its alarm records the row stands for.
//
// A day may list thousands of recordings, so the rows are cheap: the number, length and
// information are plain items, and the two-line time cell (a QTimeWidgetItem) is made only for
// the rows that come on screen (or that someone asks for), and kept while they stay near it.
// Filling and refreshing take time in proportion to the rows they touch, and never hold the GUI
// thread for long:
// - addVideos (and addVideo, addRows) queue rows at the end of the list. The rows are added in
//   slices of at most 500 rows and a few milliseconds each: the first slice at once (a short list
//   is complete when the call returns), the others from the event loop, in order. Each
//   recording's final row is known as soon as it is queued (listsVideo), its row's items once
//   its slice has run (videoAt).
// - refreshVideo (or refreshRow) shows a recording's new information in every row that lists it,
//   found through an index from recording to rows. A row added later shows the recording as it
//   is then, so information that arrives before the row needs no refresh.
// - a column added later gets its cells in fillRow and its updates in refreshRow.
//
// The information column reads "Damaged" for a recording the owner marks so (with a tool tip on
// what to do), the alarm record's own time and type for a row of an alarm record, else the
// recording's kind; it follows the recording's information at every refresh. Every column is as
// wide as its widest text (header included) in the language in use, and at least as wide as any
// row makes it, rows or not, so that an empty list keeps its columns; the last one takes the rest
// of the width. An alarm record's row tells the alarm's type and time in its tool tip.
#pragma once

#include "catalogue/ui/VideoRowIndex.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTableWidget>

#include <array>
#include <set>

class QDiskVideo;
class QTimeWidgetItem;

class QVideoListWidget : public QTableWidget {
    Q_OBJECT

public:
    // A row to add: the recording, and the alarm record the row stands for (-1 for none).
    struct Row {
        QDiskVideo* video = nullptr;
        int alarm = -1;
    };

    explicit QVideoListWidget(QWidget* parent = nullptr);

    void setColumns(const QStringList& labels, const QList<int>& widths);
    // New header labels (another language); the columns fit them.
    void setHeaderLabels(const QStringList& labels);
    // Appends a row for the recording (standing for its alarm record alarmIndex, -1 for none)
    // and returns its index.
    int addVideo(QDiskVideo* video, int alarmIndex = -1);
    // Appends a row for each recording, in order.
    void addVideos(const QList<QDiskVideo*>& videos);
    void addRows(const QList<Row>& rows);
    // Removes every row, and the rows still queued.
    void clearVideos();
    // Whether rows are still queued, and how many.
    bool isFilling() const { return nextQueued_ < queued_.size(); }
    int queuedRows() const { return int(queued_.size()) - nextQueued_; }
    // Makes the row current (and shows it) now, or as soon as it is added.
    void selectRowWhenListed(int row, int column);
    // Whether the list has (or will have, once filled) a row for the recording.
    bool listsVideo(const QDiskVideo* video) const { return rowsByVideo_.contains(video); }
    // Shows the recording's current time cell, length and information again.
    void refreshRow(int row);
    // refreshRow for every row that shows the recording.
    void refreshVideo(const QDiskVideo* video);
    // Marks the recording's rows as damaged, with the tool tip, or takes the mark away.
    void setDamaged(const QDiskVideo* video, bool damaged, const QString& toolTip = QString());
    // Marks the recording's rows as unreadable (the card failed while it played), with the
    // system's text of the error; an empty text takes the mark away.
    void setReadError(const QDiskVideo* video, const QString& error);
    int currentVideoRow() const;
    QDiskVideo* videoAt(int row) const;
    // The alarm record the row stands for, or -1.
    int alarmIndexAt(int row) const;
    // The first row that shows the recording, or -1.
    int rowOfVideo(const QDiskVideo* video) const;
    // The time cell of the row (made now if the row has not been on screen yet); null for a row
    // that does not exist.
    QTimeWidgetItem* timeItemAt(int row);
    // Whether the row's time cell has been made.
    bool hasTimeItem(int row) const;
    // The width each column needs for its texts, the header's included.
    int neededWidth(int column) const;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

signals:
    // Every queued row has been added.
    void eventFilled();

private:
    // Adds queued rows for about one slice of time (at least a few rows).
    void fillSlice();
    void fillRow(int row, const Row& queuedRow);
    void fillInformation(int row, const QDiskVideo* video);
    // Makes the time cells of the rows on screen.
    void makeVisibleTimeItems();
    void dropFarTimeItems(int first, int last);
    QList<int> rowsOf(const QDiskVideo* video) const;
    // Widens the column's need to the cell's text when that is wider.
    void noteCellWidth(int row, int column);
    int measureCellOverhead(const QModelIndex& index);
    qreal textAdvance(const QString& line) const;
    int headerWidth(int column) const;
    void noteTimeCellWidth(const QTimeWidgetItem* time);
    void measureAllCells();
    void measureWidestTexts();
    int textCellWidth(const QString& text) const;
    void fitColumns();

    // The rows each recording was added at (ascending); checked against the row's own pointer
    // when read, since the row's item is what the list shows.
    VideoRowIndex rowsByVideo_;
    // The rows whose time cell is made.
    std::set<int> timeItemRows_;
    const QFont listFont_;
    const QFontMetricsF listMetrics_;
    // What the style puts around a cell's text, -1 until measured.
    int cellOverhead_ = -1;
    // Rows still to be added, from nextQueued_ on.
    QList<Row> queued_;
    int nextQueued_ = 0;
    bool sliceScheduled_ = false;
    // The row to make current once it is added (-1: none), and in which column.
    int pendingCurrentRow_ = -1;
    int pendingCurrentColumn_ = 0;
    // Recordings marked damaged, with their tool tips.
    QHash<const QDiskVideo*, QString> damaged_;
    // Recordings whose card could not be read while they played, with the error's text.
    QHash<const QDiskVideo*, QString> readErrors_;
    // What each column needs for the texts of its cells (the header apart).
    std::array<int, 4> cellWidths_{};
    // What each column needs for the widest texts any row can give it, measured in the language
    // and style in use: an empty list keeps its columns.
    std::array<int, 4> widestWidths_{};
    // The cells were measured again once the list was first shown with its style.
    bool measuredShown_ = false;
    // The widths measured (caches of what the font and the header give, for the many rows).
    mutable QHash<QString, qreal> textAdvances_;
    mutable std::array<qreal, 10> digitAdvances_{{-1}};
    mutable std::array<int, 4> headerWidths_{};
    mutable bool headerMeasured_ = false;
};
