// The two GPS record layouts that readers hand out, the conversion of the recorder's text GPS
// payload into the decoded record, and a common reading of either record as decimal degrees, km/h
// and time, shared by the video panel and the vexa tool.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kDecodedGpsSize = 40;
constexpr size_t kPackedGpsSize = 33;

// The decoded record (40 bytes), built from a text GPS payload.
struct DecodedGpsRecord {
    char latHemisphere = 0;
    char latitude[10] = {};  // degrees and minutes as text, NUL-terminated
    char lonHemisphere = 0;
    char longitude[11] = {};  // NUL-terminated
    char status = 0;
    float speed = 0;
    float course = 0;
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

// The packed record (33 bytes), stored as such by the newest single-channel formats.
struct PackedGpsRecord {
    uint8_t byte0 = 0;
    uint16_t speedTenths = 0;  // km/h × 10
    uint16_t value3 = 0;       // tenths
    uint8_t latHemisphere = 0;
    uint64_t latitude = 0;  // ddmm.mmmm × 1,000,000
    uint8_t lonHemisphere = 0;
    uint64_t longitude = 0;  // dddmm.mmmm × 1,000,000
    uint8_t byte23 = 0;
    uint16_t value24 = 0;
    uint32_t value26 = 0;
    uint16_t value30 = 0;
    uint8_t byte32 = 0;
};

// Converts a text GPS payload (fields at fixed positions, each ended by a NUL) into the decoded
// record. Bytes beyond size read as NUL, so a short payload gives empty fields, never a read past it.
DecodedGpsRecord decodeTextGps(const uint8_t* text, size_t size);
void encodeDecodedGps(const DecodedGpsRecord& record, uint8_t* dst);  // 40 bytes
bool parseDecodedGps(const uint8_t* bytes, size_t size, DecodedGpsRecord& out);
void encodePackedGps(const PackedGpsRecord& record, uint8_t* dst);  // 33 bytes
bool parsePackedGps(const uint8_t* bytes, size_t size, PackedGpsRecord& out);

// A fix in plain units.
struct GpsFix {
    double latitude = 0;   // decimal degrees, negative for the southern hemisphere
    double longitude = 0;  // decimal degrees, negative for the western hemisphere
    double speedKmh = 0;
    double course = 0;           // degrees clockwise from north, as the receiver gives it
    char status = 0;             // the receiver's status letter: 'A' a fix, 'V' none; 0 when not stored
    bool positionParsed = true;  // false: the stored position is no degrees-and-minutes number
    bool hasTime = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Why a fix stands for no position. Recorders store fixes before the receiver has a lock (status
// 'V', positions "0000.0000"), and a garbled text reads as no number.
enum class GpsFixFault {
    None,
    NoLock,        // status 'V'
    BadPosition,   // latitude or longitude not a degrees-and-minutes number within the globe
    ZeroPosition,  // exactly 0, 0: no receiver's position
};
GpsFixFault gpsFixFault(const GpsFix& fix);
// A fix that tracks and maps may show: no fault.
inline bool isUsableFix(const GpsFix& fix)
{
    return gpsFixFault(fix) == GpsFixFault::None;
}

// ddmm.mmmm (degrees × 100 + minutes) to decimal degrees.
double degreesFromDegreeMinutes(double degreeMinutes);
GpsFix gpsFixFromDecoded(const DecodedGpsRecord& record);
GpsFix gpsFixFromPacked(const PackedGpsRecord& record);

// Reads the fix of a GPS frame payload (the bytes after the 22-byte record header), whichever form
// its reader hands out: a 40-byte decoded record, a 33-byte packed record, or a text payload as
// stored. Fails when the payload is none of these.
bool gpsFixFromPayload(const uint8_t* payload, size_t size, GpsFix& fix);
