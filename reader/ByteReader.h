// Bounds-checked little-endian reading and writing over a byte buffer. Every recording format
// parses its headers, tables and frame headers through ByteReader: each read compares the wanted
// length with what remains and never forms a pointer past the end. A read that does not fit
// leaves the cursor where it was, returns zero bytes / zero values and marks the reader failed, so
// a whole structure can be parsed and checked once with ok().
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader {
public:
    ByteReader(const void* data, size_t size);

    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool ok() const { return ok_; }

    // Moves the cursor; fails (cursor unchanged) when the target lies beyond the end.
    bool seek(size_t pos);
    bool skip(size_t count);

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    float f32();
    // Copies count bytes to dst; on failure dst is left untouched.
    bool bytes(void* dst, size_t count);
    // Pointer to the next count bytes without copying, or null when fewer remain.
    const uint8_t* peek(size_t count) const;

private:
    bool take(size_t count);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    ByteWriter(void* data, size_t size);

    size_t pos() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool ok() const { return ok_; }
    bool seek(size_t pos);

    void u8(uint8_t v);
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void f32(float v);
    void bytes(const void* src, size_t count);
    void fill(uint8_t value, size_t count);

private:
    uint8_t* room(size_t count);

    uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};
