// The looping byte ring of a sound buffer: cursors, notifications, wrapped locks.
#include "platform/SoundRing.h"

#include <algorithm>
#include <cstring>

// Samples go in through lock() and unlock(), which work on a staging copy, and come out through
// render(), which copies from the write cursor and reports the notifications it passed. Offsets
// are checked against size() on entry, so both cursors stay inside the ring. An empty ring, as
// before allocate(), refuses every lock and position and renders nothing.
void SoundRing::allocate(uint32_t size, uint8_t silence)
{
    bytes_.assign(size, silence);
    staging_.assign(size, silence);
    notifications_.clear();
    playCursor_ = 0;
    writeCursor_ = 0;
    locked_ = false;
}

bool SoundRing::setNotifications(const uint32_t* offsets, size_t count)
{
    // A count of 0 is accepted even with null offsets and clears the list. The limit of 16 keeps
    // every index within the 32-bit mask that render() returns.
    if (count > kMaxNotifications || (count > 0 && !offsets))
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (offsets[i] >= size())
            return false;
    }
    notifications_.assign(offsets, offsets + count);
    return true;
}

bool SoundRing::setPosition(uint32_t offset)
{
    if (offset >= size())
        return false;
    playCursor_ = offset;
    writeCursor_ = offset;
    return true;
}

bool SoundRing::lock(uint32_t offset, uint32_t bytes, uint8_t** first, uint32_t* firstBytes, uint8_t** second,
                     uint32_t* secondBytes)
{
    if (locked_ || !first || !firstBytes || !second || !secondBytes)
        return false;
    if (offset >= size() || bytes == 0 || bytes > size())
        return false;
    lockOffset_ = offset;
    // In a ring of 100 bytes, a lock of 30 at offset 80 gives a first part of 20 and a second of
    // 10 from the ring's start. The parts lie end to end in staging_.
    lockFirst_ = std::min(bytes, size() - offset);
    lockSecond_ = bytes - lockFirst_;
    std::memcpy(staging_.data(), bytes_.data() + offset, lockFirst_);
    std::memcpy(staging_.data() + lockFirst_, bytes_.data(), lockSecond_);
    *first = staging_.data();
    *firstBytes = lockFirst_;
    *second = lockSecond_ ? staging_.data() + lockFirst_ : nullptr;
    *secondBytes = lockSecond_;
    locked_ = true;
    return true;
}

bool SoundRing::unlock(const uint8_t* first, uint32_t firstBytes, const uint8_t* second, uint32_t secondBytes)
{
    // A refused unlock changes nothing and leaves the lock held, so the caller can try again with
    // the right pointers and counts.
    if (!locked_ || first != staging_.data() || firstBytes > lockFirst_ || secondBytes > lockSecond_)
        return false;
    if (secondBytes > 0 && second != staging_.data() + lockFirst_)
        return false;
    std::memcpy(bytes_.data() + lockOffset_, staging_.data(), firstBytes);
    std::memcpy(bytes_.data(), staging_.data() + lockFirst_, secondBytes);
    locked_ = false;
    return true;
}

uint32_t SoundRing::render(uint8_t* out, size_t bytes)
{
    uint32_t reached = 0;
    // A request longer than the ring is served in passes of at most size() bytes, so playCursor_
    // ends at the start of the last pass.
    while (bytes > 0 && size() > 0) {
        const uint32_t start = writeCursor_;
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(bytes, size()));
        const uint32_t head = std::min(length, size() - start);
        std::memcpy(out, bytes_.data() + start, head);
        std::memcpy(out + head, bytes_.data(), length - head);
        reached |= notificationsIn(start, length);
        playCursor_ = start;
        writeCursor_ = (start + length) % size();
        out += length;
        bytes -= length;
    }
    return reached;
}

// The notifications whose offsets lie in [start, start + length) around the ring.
uint32_t SoundRing::notificationsIn(uint32_t start, uint32_t length) const
{
    uint32_t reached = 0;
    for (size_t i = 0; i < notifications_.size(); ++i) {
        // This is the distance forward from start; adding size() first keeps the difference from
        // going below zero. With size 100, start 80 and length 30, offset 5 gives 25 and is
        // covered, while offset 79 gives 99 and is not.
        const uint32_t distance = (notifications_[i] + size() - start) % size();
        if (distance < length)
            reached |= 1u << i;
    }
    return reached;
}
