// Filling the latest fix from either GPS record.
#include "playback/GpsLatestFix.h"

#include "reader/FrameRecord.h"
#include "reader/GpsRecord.h"
#include "reader/QMemUnit.h"

namespace {
// Turns a GPS frame's payload into the panel's fix. fillLatestFix asks gpsPayloadKind which record
// the bytes hold, parses that record into a local one and only then writes to the caller's fix, so
// a failed parse leaves it as it was. Both fill functions go through a GpsFix, from which speed,
// position and usability are taken, whichever record came in. Zero bytes count as coordinate text,
// so blank text fields do not rule out a decoded record.
bool isCoordinateText(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t c = bytes[i];
        if (c != 0 && c != '.' && (c < '0' || c > '9'))
            return false;
    }
    return true;
}

bool isLetterOrNothing(uint8_t c, char upper, char otherUpper)
{
    // Adding 32 gives the ASCII lower-case letter: 'N' is 78 and 'n' is 110.
    return c == 0 || c == uint8_t(upper) || c == uint8_t(otherUpper) || c == uint8_t(upper + 32) ||
        c == uint8_t(otherUpper + 32);
}

// Offsets of the decoded record's text fields.
constexpr size_t kLatTextAt = 1;
constexpr size_t kLatTextSize = 10;
// The latitude text fills bytes 1 to 10, so this letter follows at 11 and the longitude text takes
// 12 to 22.
constexpr size_t kLonLetterAt = 11;
constexpr size_t kLonTextAt = 12;
constexpr size_t kLonTextSize = 11;

void fillFromDecoded(const DecodedGpsRecord& record, GpsLatestFix& fix)
{
    const GpsFix plain = gpsFixFromDecoded(record);
    // The decoded record has no source for byte0, value24, value26, value30 and byte32; the reset
    // keeps an earlier packed fix's values from staying in them.
    fix = GpsLatestFix();
    fix.speed = float(plain.speedKmh);
    fix.value3 = record.course;
    fix.latHemisphere = uint8_t(record.latHemisphere);
    fix.latitude = plain.latitude;
    fix.lonHemisphere = uint8_t(record.lonHemisphere);
    fix.longitude = plain.longitude;
    fix.byte23 = uint8_t(record.status);
    fix.usable = isUsableFix(plain);
    fix.plain = plain;
}

void fillFromPacked(const PackedGpsRecord& record, GpsLatestFix& fix)
{
    const GpsFix plain = gpsFixFromPacked(record);
    fix.byte0 = record.byte0;
    fix.speed = float(plain.speedKmh);
    // Stored in tenths: 123 becomes 12.3.
    fix.value3 = float(record.value3) / 10.0f;
    fix.latHemisphere = record.latHemisphere;
    fix.latitude = plain.latitude;
    fix.lonHemisphere = record.lonHemisphere;
    fix.longitude = plain.longitude;
    fix.byte23 = record.byte23;
    fix.value24 = record.value24;
    fix.value26 = record.value26;
    fix.value30 = record.value30;
    fix.byte32 = record.byte32;
    fix.usable = isUsableFix(plain);
    fix.plain = plain;
}
}  // namespace

GpsPayloadKind gpsPayloadKind(const uint8_t* payload, size_t size)
{
    // The decoded record is 40 bytes of hemisphere letters and coordinate texts; in a packed
    // record those bytes hold binary numbers.
    if (size == kDecodedGpsSize && isLetterOrNothing(payload[0], 'N', 'S') &&
        isLetterOrNothing(payload[kLonLetterAt], 'E', 'W') &&
        isCoordinateText(payload + kLatTextAt, kLatTextSize) &&
        isCoordinateText(payload + kLonTextAt, kLonTextSize))
        return GpsPayloadKind::Decoded;
    // Tested second, because size alone cannot tell the records apart when a payload has the
    // decoded record's length.
    if (size >= kPackedGpsSize)
        return GpsPayloadKind::Packed;
    return GpsPayloadKind::Unknown;
}

bool fillLatestFix(const QMemUnit& unit, GpsLatestFix& fix)
{
    // No payload when the unit holds no whole record header.
    const ByteSpan stored = unit.payload();
    if (!stored.data)
        return false;
    const uint8_t* payload = stored.data;
    const size_t size = stored.size;
    switch (gpsPayloadKind(payload, size)) {
    case GpsPayloadKind::Decoded: {
        DecodedGpsRecord record;
        if (!parseDecodedGps(payload, size, record))
            return false;
        fillFromDecoded(record, fix);
        return true;
    }
    case GpsPayloadKind::Packed: {
        PackedGpsRecord record;
        if (!parsePackedGps(payload, size, record))
            return false;
        fillFromPacked(record, fix);
        return true;
    }
    case GpsPayloadKind::Unknown:
        break;
    }
    return false;
}
