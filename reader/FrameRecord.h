// The frame record every reader hands out (22-byte packed header + payload in a QMemUnit), and the
// frame headers of the recording formats, decoded into one FrameHeader whatever their layout.
#pragma once

#include "reader/QMemUnit.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kSyncWord1 = 0x55667788;
constexpr uint32_t kSyncWord2 = 0x11223344;
constexpr uint32_t kEndMarkerWord = 0x88888888;
constexpr uint32_t kRecordHeaderSize = QMemUnit::kRecordHeaderSize;
// The largest payload a 512,000-byte unit can carry behind the record header.
constexpr uint32_t kMaxPayloadLength = QMemUnit::kPayloadCapacity;

enum FrameType : uint8_t { FrameVideo = 1, FrameAudio = 2, FrameGps = 4 };
constexpr uint8_t kKeyFrameKind = 1;

// One frame header as read from a file, in the fields of the frame record.
struct FrameHeader {
    uint32_t sync1 = 0;
    uint32_t sync2 = 0;
    uint8_t typeChannel = 0;  // type in the high four bits, channel in the low four
    uint8_t kind = 0;
    uint32_t length = 0;     // payload length as stored
    uint64_t timestamp = 0;  // milliseconds

    uint8_t type() const { return uint8_t(typeChannel >> 4); }
    uint8_t channel() const { return uint8_t(typeChannel & 0x0F); }
    bool hasSyncWords() const { return sync1 == kSyncWord1 && sync2 == kSyncWord2; }
    bool isEndMarker() const { return sync1 == kEndMarkerWord && sync2 == kEndMarkerWord; }
    bool isVideo() const { return type() == FrameVideo; }
    bool isKeyFrame() const { return kind == kKeyFrameKind; }
};

// The on-disk frame header layouts.
enum class FrameLayout {
    Header20,           // sync, sync, type|channel u8, kind u8, length u16, timestamp u64
    Header20PlainType,  // as Header20 with a plain type byte (no channel)
    Header22,           // sync, sync, type|channel u8, kind u8, length u32, timestamp u64
    Header24,           // sync, sync, type|channel u8, kind u8, 2 unused, length u32, timestamp u64
    Header18TimeFirst,  // sync, sync, timestamp u32, length u32, type|channel u8, kind u8
    Header18TypeLast,   // sync, sync, timestamp u32, length u32, type u8 (plain), kind u8
};

size_t frameHeaderSize(FrameLayout layout);
// Whether the layout stores a plain type byte (no channel bits), and that byte's offset.
bool hasPlainType(FrameLayout layout);
size_t plainTypeOffset(FrameLayout layout);

// Decodes a frame header of the given layout from size bytes. Fails when size is too small.
// For the plain-type layouts the type byte lands in the high four bits (channel 0).
bool decodeFrameHeader(FrameLayout layout, const uint8_t* bytes, size_t size, FrameHeader& out);

// Writes the 22-byte frame record header (length field = header.length) into dst.
void encodeRecordHeader(const FrameHeader& header, uint8_t* dst);

// Reads the 22-byte record header back out of a unit. Fails when the unit is shorter.
bool decodeRecordHeader(const QMemUnit& unit, FrameHeader& out);
