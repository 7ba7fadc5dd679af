// The latest GPS fix of the video panel, filled from the GPS frames of the recording being played.
// Frames carry either the packed record (newest single-channel formats) or the decoded record
// (text GPS read by the other formats); both fill the same fix.
#pragma once

#include "reader/GpsRecord.h"

#include <cstddef>
#include <cstdint>

class QMemUnit;

struct GpsLatestFix {
    uint8_t byte0 = 0;
    float speed = 0;   // km/h
    float value3 = 0;  // the packed record's second value in tenths, divided by 10
    uint8_t latHemisphere = 0;
    double latitude = 0;  // decimal degrees
    uint8_t lonHemisphere = 0;
    double longitude = 0;  // decimal degrees
    uint8_t byte23 = 0;
    uint16_t value24 = 0;
    uint32_t value26 = 0;
    uint16_t value30 = 0;
    uint8_t byte32 = 0;
    bool usable = false;  // a receiver's position: a lock, a readable position, not exactly 0, 0
    // Not of the record: the moment of the frame that carried the fix, in the recording's
    // timestamp milliseconds (-1 unknown), so that the map can tell a jump from a drive.
    int64_t timestamp = -1;
    // Not of the record: the same fix in plain units, with what the readout shows besides the
    // position (the receiver's status, its course and its UTC time where the record has one).
    GpsFix plain;
};

// Which of the two records a GPS payload holds.
enum class GpsPayloadKind { Packed, Decoded, Unknown };
GpsPayloadKind gpsPayloadKind(const uint8_t* payload, size_t size);

// Fills fix from the GPS frame in unit. False (fix unchanged) when the unit is too short for
// either record.
bool fillLatestFix(const QMemUnit& unit, GpsLatestFix& fix);
