// The recording list of the main window (all recordings, alarm recordings): one row per
// recording with its number, time cell, length and kind; the row keeps the recording's pointer.
#pragma once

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
    // Shows the recording's current time cell and length again (the kind text stays).
    void refreshRow(int row);
    int currentVideoRow() const;
    QDiskVideo* videoAt(int row) const;
    // The first row that shows the recording, or -1.
    int rowOfVideo(const QDiskVideo* video) const;
    QTimeWidgetItem* timeItemAt(int row) const;
};
