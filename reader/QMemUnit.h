// QMemUnit: the container that carries one frame from a reader to its consumer. It owns a
// 512,000-byte buffer (allocated, not cleared) and counts the bytes in use: the 22-byte frame
// record header, then the payload. Ownership passes with every hand-over; whoever holds the unit
// last deletes it. When memory runs out, data is null and the unit holds nothing (readers then
// report a failed read).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// A run of bytes that belongs to someone else: where it starts and how many bytes it has.
struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool empty() const { return size == 0; }
    const uint8_t* begin() const { return data; }
    const uint8_t* end() const { return data + size; }
    // The first count bytes, or all of them when there are fewer.
    ByteSpan first(size_t count) const { return {data, std::min(count, size)}; }
};

class QMemUnit {
public:
    static constexpr uint32_t kCapacity = 512000;
    // The frame record header in front of the payload (FrameRecord.h gives its fields).
    static constexpr uint32_t kRecordHeaderSize = 22;
    static constexpr uint32_t kPayloadCapacity = kCapacity - kRecordHeaderSize;

    QMemUnit();
    virtual ~QMemUnit();
    QMemUnit(const QMemUnit&) = delete;
    QMemUnit& operator=(const QMemUnit&) = delete;

    // Copies count bytes to data + offset and sets length to offset + count. Returns count, or 0
    // (nothing copied) when the bytes would not fit in the buffer.
    uint32_t write(const void* source, uint32_t count, uint32_t offset);

    // The payload stored after the record header: empty when the unit holds no whole record
    // header. Its size is what the unit holds, which a consumer compares with the record's
    // payload length field.
    ByteSpan payload() const;
    // Where a reader puts the payload (kPayloadCapacity bytes of room; null without a buffer),
    // and the payload's stored length, which sets the length in use.
    uint8_t* payloadArea() { return data ? data + kRecordHeaderSize : nullptr; }
    void setPayloadLength(uint32_t count) { length = kRecordHeaderSize + std::min(count, kPayloadCapacity); }
    // Copies count bytes in as the payload (after a record header already in place) and sets the
    // length; returns count, or 0 (nothing copied) when they would not fit.
    uint32_t writePayload(const void* source, uint32_t count)
    {
        return write(source, count, kRecordHeaderSize);
    }

    uint8_t* data;
    uint32_t length;
};
