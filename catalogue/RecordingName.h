// Recognition of recording files by their names alone, as the card walk does it: which names
// are recordings, where their date, time and layout tag sit, and whether they are alarm-capable.
#pragma once

#include <QDateTime>
#include <QString>

struct RecordingName {
    bool accepted = false;     // the name is a recording's name of a known scheme
    QString date;              // YYYYMMDD as written in the name
    QString time;              // hhmmss as written in the name
    bool multiFile = false;    // one member of a per-channel file set
    bool alarmCapable = true;  // false for fixed-width "HAY"/"VVS" names
    bool checkDate = true;     // "HAY"/"VVS" names skip the date plausibility check

    // The date and the time of day that the date and time strings give; either may be invalid.
    QDate startDate() const;
    QTime startTime() const;
    // The start moment they give together (local time); invalid when either is.
    QDateTime startMoment() const;
    // False when the date string is "00000000" or beyond "21000000" (unless not checked).
    bool plausibleDate() const;
};

// Reads a bare file name by the two naming schemes: split-field names ("cam" ... "tac", date and
// time at the start of the fifth "_" field) and 30-character fixed-width names.
RecordingName recogniseRecordingName(const QString& fileName);

// The cheap first test: the name begins or ends like a recording (letter case ignored).
bool hasRecordingAffix(const QString& fileName);
// The same test on a name as the file system stores it, before it is decoded: false only when
// the name cannot be a recording's (a name with bytes outside ASCII is left to the full test).
bool mayHaveRecordingAffix(const char* storedName);
