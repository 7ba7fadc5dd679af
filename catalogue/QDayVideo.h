// One day of the catalogue: the recordings that start on that date, and the recording that the
// last seekTo found (used by playback and the AVI export to step through the day).
#pragma once

#include <QDate>
#include <QList>
#include <QString>

class QDiskVideo;
class QFileReader;

class QDayVideo {
public:
    explicit QDayVideo(const QDate& date);
    virtual ~QDayVideo();

    QDayVideo(const QDayVideo&) = delete;
    QDayVideo& operator=(const QDayVideo&) = delete;

    // Closes the readers of every recording; the recordings stay.
    void closeAll();
    // The recording that covers second s of the day, positioned there; null when none does.
    QDiskVideo* seekTo(int secondOfDay);
    // The recording that covers second s of the day, its readers left alone; null when none does.
    QDiskVideo* recordingAt(int secondOfDay) const;
    int lastEndSecond() const;
    int maxChannelCount() const;
    int frameRate(int channel) const;
    int videoWidth(int channel) const;
    int videoHeight(int channel) const;
    QString dateText() const;
    // Sorts the recordings by start, the order in which they are shown and played.
    void sortByStart();

    static bool lessByStart(const QDiskVideo* a, const QDiskVideo* b);

    QList<QDiskVideo*> videos;  // owned
    QDate date;
    QDiskVideo* current = nullptr;  // not owned
    int currentIndex = 0;

private:
    QFileReader* currentReader(int channel) const;
};
