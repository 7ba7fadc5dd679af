// VideoRowIndex: which rows of a recording list show each recording. A day may list tens of
// thousands of recordings, and its list is emptied and filled again whenever a day is shown: the
// index is one open-addressing table (one allocation, whatever the number of rows) holding, per
// recording, its first row and how many rows follow it, so that filling it costs no allocation
// per row and emptying it no release per row.
#pragma once

#include <QList>
#include <QMultiHash>
#include <QVector>

class QDiskVideo;

class VideoRowIndex {
public:
    void clear();
    // Notes that row shows video. A row next to the video's last row extends its run; another
    // one is kept apart.
    void add(const QDiskVideo* video, int row);
    bool contains(const QDiskVideo* video) const { return find(video) >= 0; }
    // The rows noted for the video, ascending.
    QList<int> rows(const QDiskVideo* video) const;
    int size() const { return used_; }

private:
    struct Entry {
        const QDiskVideo* video = nullptr;  // null: a free place
        int first = 0;
        int count = 0;
    };

    int find(const QDiskVideo* video) const;
    int placeOf(const QDiskVideo* video, const QVector<Entry>& table) const;
    void grow();

    QVector<Entry> table_;  // a power of two long, at most half used
    int used_ = 0;
    QMultiHash<const QDiskVideo*, int> apart_;  // rows not in their recording's run (rare)
};
