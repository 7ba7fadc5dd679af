// The bytes of a looping sound buffer and its bookkeeping, without any device: the play and
// write cursors, notification positions, and lock / unlock of a span that may wrap around the
// end. Not thread-safe by itself: LoopingSoundBuffer guards it with its lock.
//
// The device takes the ring in chunks with render(). The play cursor is where the chunk being
// played starts, the write cursor where the next chunk will start: bytes from the write cursor on
// may still be written for this pass of the loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SoundRing {
public:
    static constexpr size_t kMaxNotifications = 16;

    // Makes a ring of size bytes filled with the silence value; clears locks and notifications.
    void allocate(uint32_t size, uint8_t silence);
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

    // Sets the notification offsets (each below size()); false, changing nothing, otherwise.
    bool setNotifications(const uint32_t* offsets, size_t count);

    // Moves both cursors to offset (below size()).
    bool setPosition(uint32_t offset);
    uint32_t playCursor() const { return playCursor_; }
    uint32_t writeCursor() const { return writeCursor_; }

    // Locks bytes (1..size()) from offset (below size()) for writing: the first region runs to
    // the end of the ring at most, the second, when the span wraps, from the start (else null
    // and 0). The regions hold the ring's bytes until unlock() stores them back. One lock at a
    // time.
    bool lock(uint32_t offset, uint32_t bytes, uint8_t** first, uint32_t* firstBytes, uint8_t** second,
              uint32_t* secondBytes);

    // Stores the written part of the locked regions: the pointers lock() gave, and how many
    // bytes of each were written (at most what was locked).
    bool unlock(const uint8_t* first, uint32_t firstBytes, const uint8_t* second, uint32_t secondBytes);
    bool isLocked() const { return locked_; }

    // Copies the next bytes of the loop, from the write cursor on, into out and advances the
    // cursors. Returns the indices of the notifications whose offsets the chunk covered, as
    // bits (bit i: notification i).
    uint32_t render(uint8_t* out, size_t bytes);

private:
    uint32_t notificationsIn(uint32_t start, uint32_t length) const;

    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> staging_;  // what lock() handed out, stored back by unlock()
    std::vector<uint32_t> notifications_;
    uint32_t playCursor_ = 0;
    uint32_t writeCursor_ = 0;
    bool locked_ = false;
    uint32_t lockOffset_ = 0;
    uint32_t lockFirst_ = 0;
    uint32_t lockSecond_ = 0;
};
