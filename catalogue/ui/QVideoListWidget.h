// The recording list of the main window (all recordings, alarm recordings): one row per
// recording with its number, time cell, length and kind; the row keeps the recording's pointer.
//
// A day may list thousands of recordings, so the rows are cheap: the number, length and kind are
// plain items, and the two-line time cell (a QTimeWidgetItem) is made only for the rows that come
// on screen (or that someone asks for), then kept. Filling and refreshing take time in
// proportion to the rows they touch, and never hold the GUI thread for long:
// - addVideos (and addVideo) queue rows at the end of the list. The rows are added in slices of
//   at most 500 rows and a few milliseconds each: the first slice at once (a short list is
//   complete when the call returns), the others from the event loop, in order. Each recording's final row is known as
//   soon as it is queued (listsVideo), its row's items once its slice has run (videoAt).
// - refreshVideo (or refreshRow) shows a recording's new information in every row that lists it,
//   found through an index from recording to rows. A row added later shows the recording as it
//   is then, so information that arrives before the row needs no refresh.
// - a column added later gets its cells in fillRow and its updates in refreshRow.
#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTableWidget>

class QDiskVideo;
class QTimeWidgetItem;

class QVideoListWidget : public QTableWidget {
    Q_OBJECT

public:
    explicit QVideoListWidget(QWidget* parent = nullptr);

    void setColumns(const QStringList& labels, const QList<int>& widths);
    // Appends a row for the recording and returns its index.
    int addVideo(QDiskVideo* video);
    // Appends a row for each recording, in order.
    void addVideos(const QList<QDiskVideo*>& videos);
    // Removes every row, and the rows still queued.
    void clearVideos();
    // Whether rows are still queued.
    bool isFilling() const { return nextQueued < queued.size(); }
    // Whether the list has (or will have, once filled) a row for the recording.
    bool listsVideo(const QDiskVideo* video) const { return rowsByVideo.contains(video); }
    // Shows the recording's current time cell and length again (the kind text stays).
    void refreshRow(int row);
    // refreshRow for every row that shows the recording.
    void refreshVideo(const QDiskVideo* video);
    int currentVideoRow() const;
    QDiskVideo* videoAt(int row) const;
    // The first row that shows the recording, or -1.
    int rowOfVideo(const QDiskVideo* video) const;
    // The time cell of the row (made now if the row has not been on screen yet); null for a row
    // that does not exist.
    QTimeWidgetItem* timeItemAt(int row);
    // Whether the row's time cell has been made.
    bool hasTimeItem(int row) const;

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
    void fillRow(int row, QDiskVideo* video);
    // Makes the time cells of the rows on screen.
    void makeVisibleTimeItems();
    QList<int> rowsOf(const QDiskVideo* video) const;

    // The rows each recording was added at (ascending); checked against the row's own pointer
    // when read, since the row's item is what the list shows.
    QHash<const QDiskVideo*, QList<int>> rowsByVideo;
    const QFont listFont;
    // Recordings whose rows are still to be added, from nextQueued on.
    QList<QDiskVideo*> queued;
    int nextQueued = 0;
    bool sliceScheduled = false;
};
