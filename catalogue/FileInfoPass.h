// The work of the background file-information pass on one recording: reading its length,
// channel count and alarm records from its file, and rebuilding the index of a damaged
// recording. Reading and repairing work on file paths and may run on any thread; what was read
// is applied to the recording by the thread that owns the catalogue (the GUI thread), so that no
// other thread writes a recording that the GUI may be reading.
#pragma once

#include "reader/Records.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QDiskVideo;
class QFileReader;

// What the pass read from a recording's file.
struct FileInformation {
    bool read = false;  // false: no reader accepted the file; nothing else is set
    int durationSeconds = 0;
    int channels = 0;
    QVector<AlarmRecord> alarms;  // the alarm table's records in use
    QString refusal;              // not read: why the readers refused the file
};

// A recording of implausible length (below 2 or above 5000 seconds) counts as damaged.
constexpr int kMinPlausibleSeconds = 2;
constexpr int kMaxPlausibleSeconds = 5000;
bool isFixFile(const QDiskVideo* video);

// Whether the pass opens the recording's file: its length is unknown (0) or above the limit.
bool needsFileInfo(const QDiskVideo* video);

// Any thread: reads the information of a recording's first file.
FileInformation readFileInformation(const QString& firstFile);
// The same through a reader open on that file: another reader of the open file reads it, so the
// file is not opened again.
FileInformation readFileInformation(const QFileReader& openReader);

// The recording's owner: takes over the duration, channel count and alarm records (replacing any
// read before) and sets end = start + duration. Information that was not read changes nothing
// but the readers' reason for refusing the file (unreadableReason).
void applyFileInformation(QDiskVideo* video, const FileInformation& information);

// Both at once, on the recording's own thread, through the recording's open readers when they
// are open on its files as they are now. False, leaving the recording as it was, when no reader
// accepts the file.
bool readFileInfo(QDiskVideo* video);

// How many rows the alarm list gives the recording once its information is known: none for a
// normal recording; one for an alarm file set (its name carries the alarm); otherwise one per
// alarm record, so a single file with three alarm records is listed three times.
int alarmListRows(const QDiskVideo* video);

// What the repair of a recording's files did.
struct RepairReport {
    int repaired = 0;       // files whose new index and length are in them
    QString failure;        // "FILE: why" of the file that stopped the repair, or empty
    QStringList unchanged;  // "nothing to repair: FILE: why" of each file left as it was
};

// Any thread: rebuilds the index and duration of every file of a recording in place, each file
// opened once for the check and the write (repairRecording), the way `vexa repair` does it. A set
// stops at the first file that is no recording or whose repair fails.
RepairReport repairFiles(const QStringList& files);

// What the recording's row says after a repair that leaves it damaged: why nothing was changed,
// why the repair failed, or the length the rebuilt index gives; empty when it is no longer
// damaged.
QString repairNoteFor(const QDiskVideo* video, const RepairReport& report);
