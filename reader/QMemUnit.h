// QMemUnit: the container that carries one frame from a reader to its consumer. It owns a
// 512,000-byte buffer (allocated, not cleared) and counts the bytes in use. Ownership passes with
// every hand-over; whoever holds the unit last deletes it. When memory runs out, data is null and
// the unit holds nothing (readers then report a failed read).
#pragma once

#include <cstdint>

class QMemUnit {
public:
    static constexpr uint32_t kCapacity = 512000;

    QMemUnit();
    virtual ~QMemUnit();
    QMemUnit(const QMemUnit&) = delete;
    QMemUnit& operator=(const QMemUnit&) = delete;

    // Copies count bytes to data + offset and sets length to offset + count. Returns count, or 0
    // (nothing copied) when the bytes would not fit in the buffer.
    uint32_t write(const void* source, uint32_t count, uint32_t offset);

    uint8_t* data;
    uint32_t length;
};
