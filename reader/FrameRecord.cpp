// Frame header layouts of the recording formats and the 22-byte frame record header.
#include "reader/FrameRecord.h"

#include "reader/ByteReader.h"
#include "reader/QMemUnit.h"

// Converts between stored frame headers and FrameHeader, the one form that later code has to
// handle. Decoding checks the byte count against the layout's size, reads the fields in that
// layout's order, then normalises the type byte. The record header has the same field order as
// Header22, so reading a record back reuses the general decoder.
size_t frameHeaderSize(FrameLayout layout)
{
    switch (layout) {
    case FrameLayout::Header20:
    case FrameLayout::Header20PlainType:
        return 20;
    case FrameLayout::Header22:
        return 22;
    case FrameLayout::Header24:
        return 24;
    case FrameLayout::Header18TimeFirst:
    case FrameLayout::Header18TypeLast:
        return 18;
    }
    return 0;
}

bool hasPlainType(FrameLayout layout)
{
    return layout == FrameLayout::Header20PlainType || layout == FrameLayout::Header18TypeLast;
}

// Meaningful only where hasPlainType is true, since all other layouts also get 8. The 16 is two
// sync words, timestamp and length, 4 bytes each.
size_t plainTypeOffset(FrameLayout layout)
{
    return layout == FrameLayout::Header18TypeLast ? 16 : 8;
}

// A plain type byte 2 becomes 0x20, so type() gives 2 and channel() gives 0.
bool decodeFrameHeader(FrameLayout layout, const uint8_t* bytes, size_t size, FrameHeader& out)
{
    if (!bytes || size < frameHeaderSize(layout))
        return false;
    ByteReader in(bytes, size);
    FrameHeader h;
    h.sync1 = in.u32();
    h.sync2 = in.u32();
    switch (layout) {
    case FrameLayout::Header20:
    case FrameLayout::Header20PlainType:
        h.typeChannel = in.u8();
        h.kind = in.u8();
        h.length = in.u16();
        h.timestamp = in.u64();
        break;
    case FrameLayout::Header22:
        h.typeChannel = in.u8();
        h.kind = in.u8();
        h.length = in.u32();
        h.timestamp = in.u64();
        break;
    case FrameLayout::Header24:
        h.typeChannel = in.u8();
        h.kind = in.u8();
        // Without this skip, length and timestamp would be read two bytes early.
        in.skip(2);
        h.length = in.u32();
        h.timestamp = in.u64();
        break;
    case FrameLayout::Header18TimeFirst:
    case FrameLayout::Header18TypeLast:
        h.timestamp = in.u32();
        h.length = in.u32();
        h.typeChannel = in.u8();
        h.kind = in.u8();
        break;
    }
    // A plain type byte goes to the high four bits, where the record keeps the type.
    if (hasPlainType(layout))
        h.typeChannel = uint8_t(h.typeChannel << 4);
    if (!in.ok())
        return false;
    // Assigned only on success, so a failed decode leaves the caller's header unchanged.
    out = h;
    return true;
}

// dst needs room for 4+4+1+1+4+8 = 22 bytes.
void encodeRecordHeader(const FrameHeader& header, uint8_t* dst)
{
    ByteWriter out(dst, kRecordHeaderSize);
    out.u32(header.sync1);
    out.u32(header.sync2);
    out.u8(header.typeChannel);
    out.u8(header.kind);
    out.u32(header.length);
    out.u64(header.timestamp);
}

bool decodeRecordHeader(const QMemUnit& unit, FrameHeader& out)
{
    if (unit.length < kRecordHeaderSize)
        return false;
    return decodeFrameHeader(FrameLayout::Header22, unit.data, unit.length, out);
}
