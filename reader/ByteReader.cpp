// Bounds-checked little-endian reader and writer over byte buffers.
#include "reader/ByteReader.h"

#include <cstring>

// A cursor over the caller's buffer, which is neither copied nor owned and must outlive the reader
// or writer. A null buffer counts as size 0, so any access of one byte or more fails before
// touching it. Reads advance through take() and writes through room(), which check the length and
// record a failure. A failure stays recorded even if later accesses succeed. pos_ never passes
// size_, so remaining() cannot wrap around.
ByteReader::ByteReader(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0)
{ }

bool ByteReader::seek(size_t pos)
{
    // The end itself is a valid position, with nothing remaining.
    if (pos > size_) {
        ok_ = false;
        return false;
    }
    pos_ = pos;
    return true;
}

bool ByteReader::skip(size_t count)
{
    return take(count);
}

bool ByteReader::take(size_t count)
{
    // Compared with what remains, since pos_ + count could overflow for a huge count.
    if (count > remaining()) {
        ok_ = false;
        return false;
    }
    pos_ += count;
    return true;
}

const uint8_t* ByteReader::peek(size_t count) const
{
    // Does not mark the reader failed, unlike the reads.
    return count <= remaining() ? data_ + pos_ : nullptr;
}

uint8_t ByteReader::u8()
{
    // May be null here; it is used only once take() has accepted the same count.
    const uint8_t* p = peek(1);
    if (!take(1))
        return 0;
    return p[0];
}

uint16_t ByteReader::u16()
{
    const uint8_t* p = peek(2);
    if (!take(2))
        return 0;
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t ByteReader::u32()
{
    const uint8_t* p = peek(4);
    if (!take(4))
        return 0;
    // Widened before shifting, because a top byte of 0x80 or more shifted by 24 would overflow
    // int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t ByteReader::u64()
{
    // Checked for all eight bytes first; with five left, the first u32() would otherwise move the
    // cursor before the second failed.
    if (remaining() < 8) {
        ok_ = false;
        return 0;
    }
    const uint64_t low = u32();
    const uint64_t high = u32();
    return low | (high << 32);
}

float ByteReader::f32()
{
    const uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool ByteReader::bytes(void* dst, size_t count)
{
    const uint8_t* p = peek(count);
    if (!take(count))
        return false;
    // With a count of 0 either pointer may be null, which memcpy does not allow.
    if (count)
        std::memcpy(dst, p, count);
    return true;
}

ByteWriter::ByteWriter(void* data, size_t size) : data_(static_cast<uint8_t*>(data)), size_(data ? size : 0)
{ }

bool ByteWriter::seek(size_t pos)
{
    if (pos > size_) {
        ok_ = false;
        return false;
    }
    pos_ = pos;
    return true;
}

uint8_t* ByteWriter::room(size_t count)
{
    if (count > remaining()) {
        ok_ = false;
        return nullptr;
    }
    uint8_t* p = data_ + pos_;
    pos_ += count;
    return p;
}

void ByteWriter::u8(uint8_t v)
{
    if (uint8_t* p = room(1))
        p[0] = v;
}

void ByteWriter::u16(uint16_t v)
{
    if (uint8_t* p = room(2)) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
}

void ByteWriter::u32(uint32_t v)
{
    if (uint8_t* p = room(4)) {
        // Lowest byte first: 0x5AFACADA is written as DA CA FA 5A.
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(v >> (8 * i));
    }
}

void ByteWriter::u64(uint64_t v)
{
    if (uint8_t* p = room(8)) {
        for (int i = 0; i < 8; ++i)
            p[i] = uint8_t(v >> (8 * i));
    }
}

void ByteWriter::f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void ByteWriter::bytes(const void* src, size_t count)
{
    if (uint8_t* p = room(count)) {
        if (count)
            std::memcpy(p, src, count);
    }
}

void ByteWriter::fill(uint8_t value, size_t count)
{
    if (uint8_t* p = room(count)) {
        if (count)
            std::memset(p, value, count);
    }
}
