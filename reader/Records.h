// Records shared by every reader: the file info record, the second index entry and the alarm table
// dimensions.
#pragma once

#include <cstddef>
#include <cstdint>

// What getFileInfo reports about a recording; zeroed by the reader before it is filled.
struct FileInfoRecord {
    char text[20];               // header text as stored, NUL-terminated when shorter
    uint32_t duration;           // seconds
    uint32_t headerValue;        // the header field after the duration, not interpreted
    uint16_t frameRate;          // frames per second
    uint16_t width;              // pixels
    uint16_t height;             // pixels
    uint32_t audioCode;          // the header's audio codec byte
    uint32_t channelCount;       // channel table entries (multi-channel files only)
    uint32_t presentChannels;    // channels present in the file (multi-channel files only)
    uint32_t oneChannelPerFile;  // 1 for the per-channel file sets
    uint32_t extraCode;          // a header byte of the newest format, else 0
};

// One entry of a second index: entry n is the position of second n of the recording.
struct IndexEntry {
    uint32_t time;    // milliseconds
    uint32_t offset;  // file offset of a frame header
};
constexpr size_t kIndexEntrySize = 8;

// The alarm table: 3600 records of three unsigned 32-bit values.
constexpr size_t kAlarmRecordCount = 3600;
constexpr size_t kAlarmRecordSize = 12;
constexpr size_t kAlarmTableSize = kAlarmRecordCount * kAlarmRecordSize;  // 43200

struct AlarmRecord {
    uint32_t values[3];
};

// Number of records in use: the records before the first one whose first or second value is 0,
// at most 3600. table must hold kAlarmTableSize bytes.
size_t alarmRecordsInUse(const uint8_t* table);
// Record i of the table (i < 3600).
AlarmRecord alarmRecordAt(const uint8_t* table, size_t i);
