// The work of the background file-information pass on one recording, callable from any thread:
// reading its length, channel count and alarm records from its file, and rebuilding the index of
// a damaged recording.
#pragma once

class QDiskVideo;
class QString;

// A recording of implausible length (below 2 or above 5000 seconds) counts as damaged.
constexpr int kMinPlausibleSeconds = 2;
constexpr int kMaxPlausibleSeconds = 5000;
bool isFixFile(const QDiskVideo* video);

// Whether the pass opens the recording's file: its length is unknown (0) or above the limit.
bool needsFileInfo(const QDiskVideo* video);

// Opens the recording's first file and takes over its duration, channel count and alarm records
// (replacing any read before); sets end = start + duration. False, leaving the recording as it
// was, when no reader accepts the file.
bool readFileInfo(QDiskVideo* video);

// How many rows the alarm list gives the recording once its information is known: none for a
// normal recording; one for an alarm file set (its name carries the alarm); otherwise one per
// alarm record, so a single file with three alarm records is listed three times.
int alarmListRows(const QDiskVideo* video);

// Rebuilds the index and duration of every file of the recording in place (a set stops at the
// first file no reader accepts or whose repair fails). Returns the number of files repaired;
// failure (when given) gets "FILE: why" of the file that stopped it, or stays empty.
int repairFiles(const QDiskVideo* video, QString* failure = nullptr);
