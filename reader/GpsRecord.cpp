// GPS records: text payload -> decoded record, byte layouts of both records, plain-unit fixes.
#include "reader/GpsRecord.h"

#include "reader/ByteReader.h"

#include <QByteArray>
#include <cmath>
#include <cstring>

namespace {

// Positions of the text GPS payload fields.
constexpr size_t kDateAt = 0;
// Fields sit back to back, so the distance between two positions also bounds a field's length:
// decodeTextGps reads the date within kTimeAt - kDateAt = 7 bytes, the time within 17 - 7 = 10 and
// the speed within 47 - 41 = 6. Moving one position therefore changes the limit of the field
// before it.
constexpr size_t kTimeAt = 7;
constexpr size_t kLatHemisphereAt = 17;
constexpr size_t kLatitudeAt = 18;
constexpr size_t kLonHemisphereAt = 28;
constexpr size_t kLongitudeAt = 29;
constexpr size_t kStatusAt = 40;
constexpr size_t kSpeedAt = 41;
constexpr size_t kCourseAt = 47;
constexpr size_t kLongestTextField = 64;

char charAt(const uint8_t* text, size_t size, size_t at)
{
    return at < size ? char(text[at]) : 0;
}

// The NUL-terminated text starting at `at`, limited to the payload and to maxLength characters.
QByteArray fieldAt(const uint8_t* text, size_t size, size_t at, size_t maxLength)
{
    QByteArray field;
    // A start at or past size skips the loop and gives an empty field. A field without its NUL
    // ends at maxLength, so it cannot run into the one that follows.
    for (size_t i = at; i < size && field.size() < int(maxLength); ++i) {
        if (text[i] == 0)
            break;
        field.append(char(text[i]));
    }
    return field;
}

// The leading decimal number of a text, as C's atof reads it (0 when there is none).
float leadingNumber(const QByteArray& field)
{
    int end = 0;
    while (end < field.size() && (field[end] == ' ' || field[end] == '\t'))
        ++end;
    const int start = end;
    if (end < field.size() && (field[end] == '+' || field[end] == '-'))
        ++end;
    while (end < field.size() && ((field[end] >= '0' && field[end] <= '9') || field[end] == '.'))
        ++end;
    bool ok = false;
    const double value = field.mid(start, end - start).toDouble(&ok);
    return ok ? float(value) : 0.0f;
}

// The leading unsigned decimal integer of a text (the fields are short, so it cannot overflow).
uint32_t leadingInteger(const QByteArray& field)
{
    uint32_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + uint32_t(c - '0');
    }
    return value;
}

void copyText(const QByteArray& field, char* dst, size_t room)
{
    // Longer text is cut to room - 1 characters so that a NUL fits; room must be at least 1, or
    // the subtraction would wrap. With room 10, "2233.1234" (9 characters) is kept whole.
    const size_t n = std::min(size_t(field.size()), room - 1);
    std::memcpy(dst, field.constData(), n);
    // Clearing the whole tail, not one byte, both ends the text and gives equal records equal
    // bytes when encodeDecodedGps writes the full arrays.
    std::memset(dst + n, 0, room - n);
}

}  // namespace

DecodedGpsRecord decodeTextGps(const uint8_t* text, size_t size)
{
    // With size 0 each field reads as empty, so null text gives a record with year 2000 and zeros
    // elsewhere instead of a failure.
    if (!text)
        size = 0;
    DecodedGpsRecord r;
    r.latHemisphere = charAt(text, size, kLatHemisphereAt);
    copyText(fieldAt(text, size, kLatitudeAt, kLongestTextField), r.latitude, sizeof r.latitude);
    r.lonHemisphere = charAt(text, size, kLonHemisphereAt);
    copyText(fieldAt(text, size, kLongitudeAt, kLongestTextField), r.longitude, sizeof r.longitude);
    r.status = charAt(text, size, kStatusAt);
    r.speed = leadingNumber(fieldAt(text, size, kSpeedAt, kCourseAt - kSpeedAt));
    r.course = leadingNumber(fieldAt(text, size, kCourseAt, kLongestTextField));
    // The date is ddmmyy read as one number: 150824 gives year 2000 + 24, month 1508 % 100 = 8 and
    // day 15. The time is hhmmss: 134509 gives 13, 45 and 9. Reading a whole number keeps leading
    // zeros harmless.
    const uint32_t date = leadingInteger(fieldAt(text, size, kDateAt, kTimeAt - kDateAt));
    const uint32_t time = leadingInteger(fieldAt(text, size, kTimeAt, kLatHemisphereAt - kTimeAt));
    r.year = uint16_t(2000 + date % 100);
    r.month = uint8_t(date / 100 % 100);
    r.day = uint8_t(date / 10000);
    r.hour = uint8_t(time / 10000);
    r.minute = uint8_t(time / 100 % 100);
    r.second = uint8_t(time % 100);
    return r;
}

void encodeDecodedGps(const DecodedGpsRecord& r, uint8_t* dst)
{
    // Fields go out one by one because the struct may hold padding that the 40-byte layout lacks.
    // dst must have room for kDecodedGpsSize bytes, and the order must match parseDecodedGps.
    ByteWriter out(dst, kDecodedGpsSize);
    out.u8(uint8_t(r.latHemisphere));
    out.bytes(r.latitude, sizeof r.latitude);
    out.u8(uint8_t(r.lonHemisphere));
    out.bytes(r.longitude, sizeof r.longitude);
    out.u8(uint8_t(r.status));
    out.f32(r.speed);
    out.f32(r.course);
    out.u16(r.year);
    out.u8(r.month);
    out.u8(r.day);
    out.u8(r.hour);
    out.u8(r.minute);
    out.u8(r.second);
    // The fields above take 39 bytes; this zero fills the record up to 40. parseDecodedGps does
    // not read it.
    out.u8(0);
}

bool parseDecodedGps(const uint8_t* bytes, size_t size, DecodedGpsRecord& out)
{
    // Bytes beyond the first 40 are accepted and ignored; gpsFixFromPayload is the one that asks
    // for the exact size.
    if (!bytes || size < kDecodedGpsSize)
        return false;
    ByteReader in(bytes, size);
    DecodedGpsRecord r;
    r.latHemisphere = char(in.u8());
    in.bytes(r.latitude, sizeof r.latitude);
    r.lonHemisphere = char(in.u8());
    in.bytes(r.longitude, sizeof r.longitude);
    r.status = char(in.u8());
    r.speed = in.f32();
    r.course = in.f32();
    r.year = in.u16();
    r.month = in.u8();
    r.day = in.u8();
    r.hour = in.u8();
    r.minute = in.u8();
    r.second = in.u8();
    // Stored text may fill its array to the last byte. Ending it here keeps the NUL-terminated
    // rule of the struct, at the cost of that last character.
    r.latitude[sizeof r.latitude - 1] = 0;
    r.longitude[sizeof r.longitude - 1] = 0;
    if (!in.ok())
        return false;
    // Filling a local record first leaves out untouched on failure.
    out = r;
    return true;
}

void encodePackedGps(const PackedGpsRecord& r, uint8_t* dst)
{
    // The numbers in the field names are byte offsets: 1 + 2 + 2 + 1 + 8 + 1 + 8 bytes come before
    // byte23. Changing a width or the order here shifts all later fields and must be matched in
    // parsePackedGps.
    ByteWriter out(dst, kPackedGpsSize);
    out.u8(r.byte0);
    out.u16(r.speedTenths);
    out.u16(r.value3);
    out.u8(r.latHemisphere);
    out.u64(r.latitude);
    out.u8(r.lonHemisphere);
    out.u64(r.longitude);
    out.u8(r.byte23);
    out.u16(r.value24);
    out.u32(r.value26);
    out.u16(r.value30);
    out.u8(r.byte32);
}

bool parsePackedGps(const uint8_t* bytes, size_t size, PackedGpsRecord& out)
{
    if (!bytes || size < kPackedGpsSize)
        return false;
    ByteReader in(bytes, size);
    PackedGpsRecord r;
    r.byte0 = in.u8();
    r.speedTenths = in.u16();
    r.value3 = in.u16();
    r.latHemisphere = in.u8();
    r.latitude = in.u64();
    r.lonHemisphere = in.u8();
    r.longitude = in.u64();
    r.byte23 = in.u8();
    r.value24 = in.u16();
    r.value26 = in.u32();
    r.value30 = in.u16();
    r.byte32 = in.u8();
    if (!in.ok())
        return false;
    out = r;
    return true;
}

double degreesFromDegreeMinutes(double degreeMinutes)
{
    // 2230.0 / 100 truncates to 22 degrees, which leaves 30 minutes, or 0.5 of a degree: 22.5.
    const double degrees = std::trunc(degreeMinutes / 100.0);
    return degrees + (degreeMinutes - 100.0 * degrees) / 60.0;
}

namespace {

constexpr double kMaxLatitude = 90.0;
constexpr double kMaxLongitude = 180.0;

// Whether degrees and minutes (ddmm.mmmm) name a place: minutes below 60, degrees within the
// limit, and a finite, non-negative number (the hemisphere letter gives the sign).
bool isDegreeMinutes(double degreeMinutes, double maxDegrees)
{
    // NaN would pass the sign test, as comparisons with it are false, so isfinite has to be asked
    // as well.
    if (!std::isfinite(degreeMinutes) || degreeMinutes < 0)
        return false;
    const double degrees = std::trunc(degreeMinutes / 100.0);
    const double minutes = degreeMinutes - 100.0 * degrees;
    // Both tests are needed: 2275.0 fails with 75 minutes, while 9030.0 has valid minutes but
    // comes to 90.5 degrees, past the latitude limit. Exactly 9000.0 passes.
    return minutes < 60.0 && degreesFromDegreeMinutes(degreeMinutes) <= maxDegrees;
}

// The number of a coordinate text: digits with at most one decimal point, nothing else.
bool parseCoordinateText(const char* text, size_t room, double* value)
{
    // strnlen stops at the end of the array, so a text without a NUL is not read past it.
    const QByteArray field(text, int(strnlen(text, room)));
    if (field.isEmpty() || field.count('.') > 1)
        return false;
    for (char c : field) {
        if (c != '.' && (c < '0' || c > '9'))
            return false;
    }
    bool ok = false;
    *value = field.toDouble(&ok);
    return ok;
}

}  // namespace

GpsFix gpsFixFromDecoded(const DecodedGpsRecord& r)
{
    GpsFix fix;
    double lat = 0;
    double lon = 0;
    const bool latParsed = parseCoordinateText(r.latitude, sizeof r.latitude, &lat);
    const bool lonParsed = parseCoordinateText(r.longitude, sizeof r.longitude, &lon);
    fix.positionParsed =
        latParsed && lonParsed && isDegreeMinutes(lat, kMaxLatitude) && isDegreeMinutes(lon, kMaxLongitude);
    // Text that is a number but out of range is still converted, so the fix shows what was stored;
    // positionParsed is what marks it as no place.
    fix.latitude = latParsed ? degreesFromDegreeMinutes(lat) : 0;
    fix.longitude = lonParsed ? degreesFromDegreeMinutes(lon) : 0;
    fix.status = r.status;
    // The sign comes from the letter after conversion, since the stored number has none. A letter
    // other than S or W leaves the value positive.
    if (r.latHemisphere == 'S' || r.latHemisphere == 's')
        fix.latitude = -fix.latitude;
    if (r.lonHemisphere == 'W' || r.lonHemisphere == 'w')
        fix.longitude = -fix.longitude;
    fix.speedKmh = r.speed;
    fix.course = r.course;
    fix.hasTime = true;
    fix.year = r.year;
    fix.month = r.month;
    fix.day = r.day;
    fix.hour = r.hour;
    fix.minute = r.minute;
    fix.second = r.second;
    return fix;
}

GpsFix gpsFixFromPacked(const PackedGpsRecord& r)
{
    GpsFix fix;
    // The stored integer is ddmm.mmmm times a million: 2230500000 becomes 2230.5, then 22 + 30.5 /
    // 60, about 22.5083 degrees. hasTime stays false because no time is taken from this record.
    const double lat = double(r.latitude) / 1000000.0;
    const double lon = double(r.longitude) / 1000000.0;
    fix.positionParsed = isDegreeMinutes(lat, kMaxLatitude) && isDegreeMinutes(lon, kMaxLongitude);
    fix.latitude = degreesFromDegreeMinutes(lat);
    fix.longitude = degreesFromDegreeMinutes(lon);
    // The record's first byte carries the receiver's status letter where the recorder stores one.
    if (r.byte0 == 'A' || r.byte0 == 'V' || r.byte0 == 'a' || r.byte0 == 'v')
        fix.status = char(r.byte0);
    if (r.latHemisphere == 'S' || r.latHemisphere == 's')
        fix.latitude = -fix.latitude;
    if (r.lonHemisphere == 'W' || r.lonHemisphere == 'w')
        fix.longitude = -fix.longitude;
    fix.speedKmh = r.speedTenths / 10.0;
    // The packed record's second value: the course in tenths of a degree.
    fix.course = r.value3 / 10.0;
    return fix;
}

GpsFixFault gpsFixFault(const GpsFix& fix)
{
    // The lock is asked about first: a fix stored without one often has zero coordinates and would
    // otherwise be reported as ZeroPosition.
    if (fix.status == 'V' || fix.status == 'v')
        return GpsFixFault::NoLock;
    // positionParsed is true by default, so the range is tested again here for a GpsFix that did
    // not come from the two conversions above.
    if (!fix.positionParsed || !std::isfinite(fix.latitude) || !std::isfinite(fix.longitude) ||
        std::fabs(fix.latitude) > kMaxLatitude || std::fabs(fix.longitude) > kMaxLongitude)
        return GpsFixFault::BadPosition;
    // Negative zero compares equal to 0.0, so 0 S, 0 W is caught too.
    if (fix.latitude == 0.0 && fix.longitude == 0.0)
        return GpsFixFault::ZeroPosition;
    return GpsFixFault::None;
}

namespace {

bool isLatitudeLetter(char c)
{
    return c == 'N' || c == 'S' || c == 'n' || c == 's';
}

bool isLongitudeLetter(char c)
{
    return c == 'E' || c == 'W' || c == 'e' || c == 'w';
}

}  // namespace

bool gpsFixFromPayload(const uint8_t* payload, size_t size, GpsFix& fix)
{
    if (!payload)
        return false;
    // Size 40 belongs to the decoded record alone. A text payload needs at least 41 bytes to reach
    // its status letter, so failing here turns no text away.
    if (size == kDecodedGpsSize) {
        DecodedGpsRecord record;
        if (parseDecodedGps(payload, size, record) && isLatitudeLetter(record.latHemisphere) &&
            isLongitudeLetter(record.lonHemisphere)) {
            fix = gpsFixFromDecoded(record);
            return true;
        }
        return false;
    }
    // At this size the packed form is accepted without a look at its hemisphere letters; a poor
    // position is left for gpsFixFault to find.
    if (size == kPackedGpsSize) {
        PackedGpsRecord record;
        if (!parsePackedGps(payload, size, record))
            return false;
        fix = gpsFixFromPacked(record);
        return true;
    }
    // The size test comes first because it also covers the reads at 17 and 28. The two letters are
    // what tells a text payload from other data.
    if (size > kStatusAt && isLatitudeLetter(char(payload[kLatHemisphereAt])) &&
        isLongitudeLetter(char(payload[kLonHemisphereAt]))) {
        fix = gpsFixFromDecoded(decodeTextGps(payload, size));
        return true;
    }
    return false;
}
