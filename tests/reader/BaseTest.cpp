// The shared pieces under every reader: the bounds-checked byte reader and writer, the frame
// container, the frame header layouts, the GPS records and the alarm table count.
#include "reader/ByteReader.h"
#include "reader/FrameRecord.h"
#include "reader/GpsRecord.h"
#include "reader/QMemUnit.h"
#include "reader/Records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// Feeds hand-built bytes through the shared decoders and encoders and checks values, lengths and
// refusals, mostly at the last size that fits and the first that does not. Byte order is
// little-endian throughout. Units and GPS records are also taken full circle: a header is encoded
// into a unit and decoded again, and text GPS becomes a decoded record, then bytes, then a fix in
// degrees. Each test builds its own buffers, so none depends on another having run.
TEST(ByteReader, ReadsLittleEndianAndRefusesToReadPastTheEnd)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    ByteReader in(bytes, sizeof bytes);
    EXPECT_EQ(in.u16(), 0x0201);
    EXPECT_EQ(in.u32(), 0x06050403u);
    EXPECT_TRUE(in.ok());
    // Two bytes wanted, one left: nothing is consumed and the reader is marked failed.
    EXPECT_EQ(in.u16(), 0);
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.pos(), 6u);
    // A failed read does not block later ones: the byte that was too few for u16 is still
    // delivered here. Callers must therefore check ok(), since a good value can follow a failure.
    EXPECT_EQ(in.u8(), 0x07);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(in.peek(1), nullptr);
}

TEST(ByteReader, LongReadsSeeksAndCopiesAreChecked)
{
    const uint8_t bytes[12] = {0xDA, 0xCA, 0xFA, 0x5A, 0x02, 0x05, 0, 0, 9, 9, 9, 9};
    // The edges are exact: seeking to 12, the size, is allowed and a copy of 0 bytes works there,
    // while 4 + 9 = 13 is refused. After the refused seek to 13 the position is still 0, so
    // copying one byte succeeds.
    struct Case {
        size_t seekTo;
        bool seekOk;
        size_t copy;
        bool copyOk;
    } cases[] = {{0, true, 12, true},
                 {4, true, 8, true},
                 {4, true, 9, false},
                 {12, true, 0, true},
                 {13, false, 1, true}};
    for (const Case& c : cases) {
        ByteReader in(bytes, sizeof bytes);
        EXPECT_EQ(in.seek(c.seekTo), c.seekOk) << c.seekTo;
        uint8_t dst[16];
        // The 0xEE fill differs from every source byte, so a partial copy would show in the first
        // byte.
        std::memset(dst, 0xEE, sizeof dst);
        EXPECT_EQ(in.bytes(dst, c.copy), c.copyOk) << c.seekTo << " " << c.copy;
        if (!c.copyOk) {
            EXPECT_EQ(dst[0], 0xEE) << "a failed copy must not touch the destination";
        }
    }
    ByteReader in(bytes, sizeof bytes);
    EXPECT_EQ(in.u32(), 0x5AFACADAu);
    EXPECT_EQ(in.u64(), 0x0909090900000502ull);
    // All 12 bytes are used by now (4 + 8), so this read returns 0. That 0 could pass for data,
    // and only ok() tells the difference.
    EXPECT_EQ(in.u64(), 0u);
    EXPECT_FALSE(in.ok());
}

TEST(ByteWriter, StopsAtTheEndOfItsBuffer)
{
    uint8_t buffer[6] = {0, 0, 0, 0, 0, 0xAA};
    // The writer is told of 5 bytes out of 6, which leaves the 0xAA as a guard that shows any
    // write past the limit.
    ByteWriter out(buffer, 5);
    out.u32(0x11223344);
    EXPECT_TRUE(out.ok());
    out.u16(0xBBCC);  // only one byte left: not written
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(buffer[0], 0x44);
    EXPECT_EQ(buffer[3], 0x11);
    // A value is written whole or not at all: the low byte 0xCC would have fitted here, but the
    // byte stays 0.
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[5], 0xAA);
}

TEST(QMemUnit, WriteKeepsWithinItsBuffer)
{
    QMemUnit unit;
    // The source is as large as the unit, so every count that is accepted has real bytes behind
    // it.
    std::vector<uint8_t> source(QMemUnit::kCapacity, 0x5C);
    struct Case {
        uint32_t count, offset, expected;
    } cases[] = {
        {22, 0, 22},
        {QMemUnit::kCapacity - 22, 22, QMemUnit::kCapacity - 22},
        {QMemUnit::kCapacity - 21, 22, 0},
        {1, QMemUnit::kCapacity, 0},
        {0, QMemUnit::kCapacity, 0},
        {16, 0xFFFFFFF8u, 0},  // offset + count wraps in 32 bits
    };
    for (const Case& c : cases) {
        // A marker length that no accepted write in the table produces, so an untouched length can
        // be told from one that was set.
        unit.length = 7;
        EXPECT_EQ(unit.write(source.data(), c.count, c.offset), c.expected) << c.count << "@" << c.offset;
        // There are three outcomes: an accepted write sets length to offset + count, a refused one
        // leaves 7, and a count of 0 returns 0 yet still moves length to the offset. A return of 0
        // alone therefore does not mean that nothing changed.
        EXPECT_EQ(unit.length, c.expected ? c.offset + c.count : (c.count == 0 ? c.offset : 7u));
    }
}

TEST(FrameHeader, EveryLayoutDecodesItsFields)
{
    // Puts the eight sync bytes before the rest, since every layout starts with them.
    auto with = [](const std::vector<uint8_t>& rest) {
        std::vector<uint8_t> b = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
        for (uint8_t v : rest)
            b.push_back(v);
        return b;
    };
    // The layouts differ in width and order. Header20 has a 16-bit length, so FF FF gives 65535.
    // Header24 skips two bytes after the kind, set to 0xEE here so that reading them into the
    // length would show. The 18-byte layouts start with a 32-bit time, 10 27 00 00 being 10000. In
    // Header18TypeLast the stored 0x02 comes out as 0x20, with the type in the high four bits as
    // elsewhere.
    struct Case {
        FrameLayout layout;
        std::vector<uint8_t> bytes;
        uint8_t typeChannel, kind;
        uint32_t length;
        uint64_t timestamp;
    } cases[] = {
        {FrameLayout::Header20, with({0x13, 1, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}), 0x13, 1, 65535,
         0x0807060504030201ull},
        {FrameLayout::Header22, with({0x21, 0, 0x10, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}), 0x21, 0, 16, 9},
        {FrameLayout::Header24, with({0x40, 2, 0xEE, 0xEE, 0x28, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}), 0x40, 2,
         40, 0x0100000000000001ull},
        {FrameLayout::Header18TimeFirst, with({0x10, 0x27, 0, 0, 0x64, 0, 0, 0, 0x12, 1}), 0x12, 1, 100,
         10000},
        {FrameLayout::Header18TypeLast, with({0x10, 0x27, 0, 0, 0x64, 0, 0, 0, 0x02, 0}), 0x20, 0, 100,
         10000},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.bytes.size(), frameHeaderSize(c.layout));
        FrameHeader h;
        ASSERT_TRUE(decodeFrameHeader(c.layout, c.bytes.data(), c.bytes.size(), h));
        EXPECT_TRUE(h.hasSyncWords());
        EXPECT_EQ(h.typeChannel, c.typeChannel);
        EXPECT_EQ(h.kind, c.kind);
        EXPECT_EQ(h.length, c.length);
        EXPECT_EQ(h.timestamp, c.timestamp);
        // One byte less than the layout's header must be refused, not decoded in part.
        EXPECT_FALSE(decodeFrameHeader(c.layout, c.bytes.data(), c.bytes.size() - 1, h));
    }
}

// The payload a unit holds is what follows the record header, however the unit was filled: none
// without a whole record header, or when the length says more than the buffer holds.
TEST(QMemUnit, PayloadIsWhatFollowsTheRecordHeader)
{
    QMemUnit unit;
    // Lengths 21 and 22 are the edge: 22 is a whole header with an empty payload, which has a
    // valid pointer, while 21 has no payload at all and gives null.
    const struct {
        uint32_t length;
        size_t payload;  // bytes of payload; 0 with a null pointer when none
        bool held;
    } cases[] = {
        {0, 0, false},
        {21, 0, false},
        {22, 0, true},
        {23, 1, true},
        {QMemUnit::kCapacity, QMemUnit::kPayloadCapacity, true},
        {QMemUnit::kCapacity + 1, 0, false},
    };
    for (const auto& c : cases) {
        unit.length = c.length;
        const ByteSpan payload = unit.payload();
        EXPECT_EQ(payload.size, c.payload) << c.length;
        EXPECT_EQ(payload.data, c.held ? unit.data + 22 : nullptr) << c.length;
    }
    const uint8_t bytes[3] = {7, 8, 9};
    ASSERT_EQ(unit.writePayload(bytes, 3), 3u);
    // writePayload counts the record header in the length: 22 + 3 = 25.
    EXPECT_EQ(unit.length, 25u);
    EXPECT_EQ(std::memcmp(unit.payload().data, bytes, 3), 0);
    EXPECT_EQ(unit.payload().first(2).size, 2u);
    // Asking for more than the payload holds is cut to its size, so 9 gives 3.
    EXPECT_EQ(unit.payload().first(9).size, 3u);
    std::vector<uint8_t> tooMany(QMemUnit::kPayloadCapacity + 1, 1);
    EXPECT_EQ(unit.writePayload(tooMany.data(), uint32_t(tooMany.size())), 0u);
    EXPECT_EQ(unit.length, 25u) << "a payload that does not fit changes nothing";
}

TEST(FrameRecord, RecordHeaderRoundTripsThroughAUnit)
{
    FrameHeader h;
    h.sync1 = kSyncWord1;
    h.sync2 = kSyncWord2;
    h.typeChannel = 0x13;
    h.kind = 1;
    // 511978 is 0x0007CFEA, stored below as EA CF 07 00. It needs more than 16 bits, so a length
    // field that was too narrow would show.
    h.length = 511978;
    h.timestamp = 0x123456789Aull;
    QMemUnit unit;
    encodeRecordHeader(h, unit.data);
    // encodeRecordHeader gets only the data pointer and cannot set the unit's length. Without this
    // call decodeRecordHeader would have no length that covers the header.
    unit.setPayloadLength(0);
    const uint8_t expected[22] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x13, 0x01, 0xEA,
                                  0xCF, 0x07, 0x00, 0x9A, 0x78, 0x56, 0x34, 0x12, 0,    0,    0};
    EXPECT_EQ(std::memcmp(unit.data, expected, sizeof expected), 0);
    FrameHeader back;
    ASSERT_TRUE(decodeRecordHeader(unit, back));
    EXPECT_EQ(back.type(), 1);
    EXPECT_EQ(back.channel(), 3);
    EXPECT_EQ(back.length, 511978u);
    // The header bytes are still in the buffer, but the length is one short of 22, and the length
    // decides.
    unit.length = 21;
    EXPECT_FALSE(decodeRecordHeader(unit, back));
}

namespace {

// A text GPS payload with its fields at their positions.
std::vector<uint8_t> textGps(const char* date, const char* time, char ns, const char* lat, char ew,
                             const char* lon, char status, const char* speed, const char* course)
{
    // The zero fill ends the texts: put copies characters without their NUL, so the zeros left
    // between fields do that work.
    std::vector<uint8_t> p(64, 0);
    auto put = [&](size_t at, const char* s) { std::memcpy(p.data() + at, s, std::strlen(s)); };
    put(0, date);
    put(7, time);
    p[17] = uint8_t(ns);
    put(18, lat);
    p[28] = uint8_t(ew);
    put(29, lon);
    p[40] = uint8_t(status);
    put(41, speed);
    put(47, course);
    return p;
}

}  // namespace

TEST(GpsRecord, TextPayloadBecomesTheDecodedRecord)
{
    // The date is day, month, two-digit year, and positions are degrees followed by minutes:
    // 2232.5860 is 22 degrees and 32.5860 minutes.
    const auto p = textGps("141226", "083015", 'N', "2232.5860", 'E', "11403.4740", 'A', "42.5", "38.5");
    const DecodedGpsRecord r = decodeTextGps(p.data(), p.size());
    EXPECT_EQ(r.latHemisphere, 'N');
    EXPECT_STREQ(r.latitude, "2232.5860");
    EXPECT_EQ(r.lonHemisphere, 'E');
    EXPECT_STREQ(r.longitude, "11403.4740");
    EXPECT_EQ(r.status, 'A');
    EXPECT_FLOAT_EQ(r.speed, 42.5f);
    EXPECT_FLOAT_EQ(r.course, 38.5f);
    EXPECT_EQ(r.year, 2026);
    EXPECT_EQ(r.month, 12);
    EXPECT_EQ(r.day, 14);
    EXPECT_EQ(r.hour, 8);
    EXPECT_EQ(r.minute, 30);
    EXPECT_EQ(r.second, 15);

    uint8_t bytes[kDecodedGpsSize];
    encodeDecodedGps(r, bytes);
    EXPECT_EQ(bytes[0], 'N');
    // Ten bytes are compared for nine characters, so the NUL is checked too.
    EXPECT_EQ(std::memcmp(bytes + 1, "2232.5860", 10), 0);
    EXPECT_EQ(bytes[11], 'E');
    EXPECT_EQ(bytes[23], 'A');
    EXPECT_EQ(bytes[32] | (bytes[33] << 8), 2026);
    EXPECT_EQ(bytes[34], 12);
    EXPECT_EQ(bytes[38], 15);
    EXPECT_EQ(bytes[39], 0);

    GpsFix fix;
    ASSERT_TRUE(gpsFixFromPayload(bytes, sizeof bytes, fix));
    // Minutes are divided by 60: 22 + 32.586 / 60 = 22.5431 degrees.
    EXPECT_NEAR(fix.latitude, 22 + 32.586 / 60, 1e-9);
    EXPECT_NEAR(fix.longitude, 114 + 3.474 / 60, 1e-9);
    EXPECT_DOUBLE_EQ(fix.speedKmh, 42.5);
    EXPECT_TRUE(fix.hasTime);
}

TEST(GpsRecord, OverlongAndShortTextsStayWithinTheRecord)
{
    // Latitude text runs into the next field position: only 9 characters and the NUL fit.
    auto p = textGps("010100", "000000", 'S', "123456789", 'W', "1234567890", 'V', "1", "2");
    p[27] = 'X';  // latitude text without its NUL before the longitude letter
    // With 'X' at 27 and 'W' at 28, the first zero after the latitude is at 39, behind the
    // longitude. Only the field's own width can stop the latitude text.
    const DecodedGpsRecord r = decodeTextGps(p.data(), p.size());
    EXPECT_EQ(std::strlen(r.latitude), 9u);
    EXPECT_EQ(std::strlen(r.longitude), 10u);
    GpsFix fix = gpsFixFromDecoded(r);
    // 'S' and 'W' make the degrees negative, and status 'V' does not keep the position from being
    // converted.
    EXPECT_LT(fix.latitude, 0);
    EXPECT_LT(fix.longitude, 0);

    // A payload cut after the date: the other fields read as empty, nothing past the bytes given.
    const std::vector<uint8_t> cut(p.begin(), p.begin() + 8);
    const DecodedGpsRecord s = decodeTextGps(cut.data(), cut.size());
    EXPECT_EQ(s.latHemisphere, 0);
    EXPECT_STREQ(s.latitude, "");
    EXPECT_EQ(s.day, 1);
    EXPECT_EQ(s.month, 1);
    EXPECT_EQ(s.year, 2000);
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_FALSE(gpsFixFromPayload(cut.data(), cut.size(), fix));
}

TEST(GpsRecord, PackedRecordGivesDegreesAndKmh)
{
    PackedGpsRecord r;
    r.speedTenths = 125;
    r.latHemisphere = 'N';
    // Packed positions are the same degrees-and-minutes number times 1000000. The longitude below,
    // 11403474000, exceeds 32 bits, so these fields need 64.
    r.latitude = 2232586000ull;  // 2232.586000
    r.lonHemisphere = 'E';
    r.longitude = 11403474000ull;
    uint8_t bytes[kPackedGpsSize];
    encodePackedGps(r, bytes);
    EXPECT_EQ(bytes[1], 125);
    EXPECT_EQ(bytes[5], 'N');
    GpsFix fix;
    ASSERT_TRUE(gpsFixFromPayload(bytes, sizeof bytes, fix));
    EXPECT_DOUBLE_EQ(fix.speedKmh, 12.5);
    EXPECT_NEAR(fix.latitude, 22.5431, 1e-9);
    EXPECT_NEAR(fix.longitude, 114.0579, 1e-9);
    // The packed record yields a position and speed but no time, so users of a fix must check
    // hasTime first.
    EXPECT_FALSE(fix.hasTime);
    EXPECT_FALSE(gpsFixFromPayload(bytes, sizeof bytes - 1, fix));
}

TEST(AlarmTable, RecordsInUseEndAtTheFirstEndingRecord)
{
    std::vector<uint8_t> table(kAlarmTableSize, 0);
    // Writes one record of three 32-bit values, through a writer limited to that record so that it
    // cannot spill into the next.
    auto set = [&](size_t i, uint32_t a, uint32_t b, uint32_t c) {
        ByteWriter out(table.data() + i * kAlarmRecordSize, kAlarmRecordSize);
        out.u32(a);
        out.u32(b);
        out.u32(c);
    };
    EXPECT_EQ(alarmRecordsInUse(table.data()), 0u);
    set(0, 1, 2, 3);
    set(1, 4, 5, 0);
    set(2, 7, 0, 9);  // second value 0 ends the list
    set(3, 1, 1, 1);
    // Record 1 counts although its third value is 0, record 2 ends the list, and record 3 is
    // ignored although it is filled.
    EXPECT_EQ(alarmRecordsInUse(table.data()), 2u);
    EXPECT_EQ(alarmRecordAt(table.data(), 1).values[1], 5u);
    for (size_t i = 0; i < kAlarmRecordCount; ++i)
        set(i, 1, 1, 1);
    // A full table has no ending record, so the count must stop at the table's size instead of
    // searching on past it.
    EXPECT_EQ(alarmRecordsInUse(table.data()), kAlarmRecordCount);
}
