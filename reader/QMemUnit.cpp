// QMemUnit: a frame container with a fixed 512,000-byte buffer.
#include "reader/QMemUnit.h"

#include <cstring>
#include <new>

// Allocates one fixed buffer without throwing, so a failed allocation leaves data null, which
// write and payload check before they touch it.
QMemUnit::QMemUnit() : data(new (std::nothrow) uint8_t[kCapacity]), length(0)
{ }

QMemUnit::~QMemUnit()
{
    delete[] data;
}

uint32_t QMemUnit::write(const void* source, uint32_t count, uint32_t offset)
{
    // Subtracting only after the offset check keeps the arithmetic from wrapping; offset 511990
    // leaves room for 10 bytes.
    if (!data || offset > kCapacity || count > kCapacity - offset)
        return 0;
    if (count)
        std::memcpy(data + offset, source, count);
    length = offset + count;
    return count;
}

ByteSpan QMemUnit::payload() const
{
    if (!data || length < kRecordHeaderSize || length > kCapacity)
        return ByteSpan();
    return {data + kRecordHeaderSize, size_t(length - kRecordHeaderSize)};
}
