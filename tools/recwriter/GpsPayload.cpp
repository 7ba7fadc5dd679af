// GPS fixes and voice frames as the recorder stores them: the NUL-separated text record, the
// 33-byte packed record, the degrees-and-minutes text both share, and the voice-frame header.
//
// Text record (64 bytes, zero-filled), fields read by position:
//   0 date "ddmmyy", 7 time "hhmmss", 17 latitude hemisphere, 18 latitude "ddmm.mmmm",
//   28 longitude hemisphere, 29 longitude "dddmm.mmmm", 40 status letter, 41 speed km/h text
//   (at most 5 characters), 47 course text (at most 5 characters); every text ends with NUL.
// Packed record (33 bytes): 0 status letter, 1 u16 speed in tenths of km/h, 3 u16 course in
//   tenths of degrees, 5 latitude hemisphere letter, 6 u64 latitude ddmm.mmmm x 1 000 000,
//   14 longitude hemisphere letter, 15 u64 longitude dddmm.mmmm x 1 000 000, 23 u8 0,
//   24 u16 year, 26 u8 month, 27 u8 day, 28 u8 hour, 29 u8 minute, 30 u16 second, 32 u8 0.
#include "tools/recwriter/RecordingWriter.h"

#include "tools/recwriter/LittleEndian.h"

#include <cmath>
#include <cstdio>

namespace recwriter {

namespace {

constexpr int64_t kMinuteUnits = 10000;  // minutes are written with four decimals
constexpr int64_t kDegreeUnits = 60 * kMinuteUnits;
constexpr double kMaxSpeedText = 999.9;  // five characters
constexpr double kMaxCourseText = 999.9;

// The absolute value of a coordinate in ten-thousandths of a minute.
int64_t minuteUnits(double degrees)
{
    return std::llround(std::fabs(degrees) * 60.0 * kMinuteUnits);
}

// ddmm.mmmm x 1 000 000 as the packed record stores it.
uint64_t packedDegreesMinutes(double degrees)
{
    const int64_t units = minuteUnits(degrees);
    const uint64_t whole = static_cast<uint64_t>(units / kDegreeUnits);
    const uint64_t minutes = static_cast<uint64_t>(units % kDegreeUnits);
    return whole * 100000000ull + minutes * 100ull;
}

QByteArray decimalText(double value, double maximum)
{
    const double clamped = std::fmin(std::fabs(value), maximum);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", clamped);
    return QByteArray(text);
}

QDateTime fixTime(const GpsFix& fix)
{
    return fix.time.isValid() ? fix.time.toUTC() : QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
}

uint16_t tenths(double value)
{
    const double scaled = std::fabs(value) * 10.0;
    return static_cast<uint16_t>(std::lround(std::fmin(scaled, 65535.0)));
}

}  // namespace

QByteArray degreesMinutesText(double degrees, int degreeDigits)
{
    const int64_t units = minuteUnits(degrees);
    const int64_t whole = units / kDegreeUnits;
    const int64_t minutes = units % kDegreeUnits;
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld", degreeDigits, static_cast<long long>(whole),
                  static_cast<long long>(minutes / kMinuteUnits),
                  static_cast<long long>(minutes % kMinuteUnits));
    return QByteArray(text);
}

QByteArray encodeTextGps(const GpsFix& fix)
{
    QByteArray bytes(kTextGpsPayloadBytes, '\0');
    const QDateTime time = fixTime(fix);
    putText(bytes, 0, time.date().toString(QStringLiteral("ddMMyy")).toLatin1(), 7);
    putText(bytes, 7, time.time().toString(QStringLiteral("HHmmss")).toLatin1(), 10);
    bytes[17] = fix.latitude < 0 ? 'S' : 'N';
    putText(bytes, 18, degreesMinutesText(fix.latitude, 2), 10);
    bytes[28] = fix.longitude < 0 ? 'W' : 'E';
    putText(bytes, 29, degreesMinutesText(fix.longitude, 3), 11);
    bytes[40] = fix.status;
    putText(bytes, 41, decimalText(fix.speedKmh, kMaxSpeedText), 6);
    putText(bytes, 47, decimalText(fix.course, kMaxCourseText), 6);
    return bytes;
}

QByteArray encodePackedGps(const GpsFix& fix)
{
    const QDateTime time = fixTime(fix);
    QByteArray bytes;
    appendU8(bytes, static_cast<uint8_t>(fix.status));
    appendU16(bytes, tenths(fix.speedKmh));
    appendU16(bytes, tenths(fix.course));
    appendU8(bytes, fix.latitude < 0 ? 'S' : 'N');
    appendU64(bytes, packedDegreesMinutes(fix.latitude));
    appendU8(bytes, fix.longitude < 0 ? 'W' : 'E');
    appendU64(bytes, packedDegreesMinutes(fix.longitude));
    appendU8(bytes, 0);
    appendU16(bytes, static_cast<uint16_t>(time.date().year()));
    appendU8(bytes, static_cast<uint8_t>(time.date().month()));
    appendU8(bytes, static_cast<uint8_t>(time.date().day()));
    appendU8(bytes, static_cast<uint8_t>(time.time().hour()));
    appendU8(bytes, static_cast<uint8_t>(time.time().minute()));
    appendU16(bytes, static_cast<uint16_t>(time.time().second()));
    appendU8(bytes, 0);
    return bytes;
}

QByteArray voiceFrameHeader()
{
    return QByteArray::fromRawData("\x00\x01\xA0\x00", kVoiceFrameHeaderBytes);
}

}  // namespace recwriter
