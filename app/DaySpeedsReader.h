// The speeds of the day shown, for the speed graph: the GPS fixes of the day's recordings read on
// a thread of its own (with the information pass's reader, as the route on the map is read),
// handed to the GUI thread as the reading goes on, so that the graph fills in while the day is
// read.
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

#include <atomic>
#include <thread>

class DaySpeedsReader : public QObject {
    Q_OBJECT

public:
    // A recording of the day: its first file and the second of the day it starts at.
    struct Recording {
        QString firstFile;
        int startSecond = 0;
        bool operator==(const Recording& other) const
        {
            return firstFile == other.firstFile && startSecond == other.startSecond;
        }
    };

    explicit DaySpeedsReader(QObject* parent = nullptr);
    // Stops the reading and waits for it.
    ~DaySpeedsReader() override;

    // Reads the speeds of these recordings, in the order of their starts; the same recordings
    // again (read or being read) change nothing.
    void load(QVector<Recording> recordings);
    // Stops reading and forgets the speeds.
    void clear();

    const QVector<QPointF>& speeds() const { return speeds_; }
    bool isReading() const { return reading_; }

signals:
    // More of the day's speeds have been read; done: all of them.
    void eventSpeedsRead(bool done);

private:
    void stopReading();
    void read(QVector<Recording> recordings, int generation);
    void take(int generation, const QVector<QPointF>& speeds, bool done);

    std::thread reader_;                    // reads the day; joined by stopReading
    std::atomic<bool> stopReading_{false};  // the reader's stop flag, set and cleared on the GUI thread
    int generation_ = 0;                    // GUI thread: which load a handed-over result belongs to
    QVector<Recording> recordings_;         // GUI thread: the recordings loaded
    QVector<QPointF> speeds_;               // GUI thread: what has been handed over
    bool reading_ = false;                  // GUI thread
};
