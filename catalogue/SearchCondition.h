// What one import searches: the folder and, unless all time is imported, the day and the time
// window of the recordings to keep. Filled by the import dialog, read by the card walk.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

struct SearchCondition {
    QString path;          // the folder to search
    bool allTime = false;  // true: no date or time filter
    QDate date;            // the day to import when allTime is false
    QTime startTime;       // first time of day to import
    QTime stopTime;        // last time of day to import
};
