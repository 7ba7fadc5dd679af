// SecondIndex: a reader's per-second index of its recording, entry n the file offset of the frame
// that starts second n, and the entry the reader stands at. The entries are kept as the format's
// index rule takes them from the file; lookups and steps move the current entry. Its own mutex
// guards it, so that another thread may ask where a reader stands while it reads.
#pragma once

#include "reader/FormatTraits.h"
#include "reader/Records.h"

#include <QMutex>

#include <cstddef>
#include <cstdint>
#include <vector>

class SecondIndex {
public:
    // Largest number of entries kept (one day of seconds); longer indexes are cut there so that a
    // hostile count cannot make a reader allocate without bound.
    static constexpr int kMaxEntries = 86400;

    void clear();
    // Ignored beyond kMaxEntries.
    void append(const IndexEntry& entry);
    // Appends the stored entries that the traits' index rule keeps (fileSize: the file's size).
    // StopImplausible stops before the first entry that is not plausible: an offset not below
    // the file size (files under 4 GiB), an offset more than the traits' gap beyond the previous
    // one (the first is compared with 0), time and offset both 0, or, where the traits say so,
    // both 0xFFFFFFFF (slots a repair had no frame for). SkipZeroEntries skips all-zero entries
    // and stops at the fifth.
    void appendStored(const std::vector<IndexEntry>& stored, const FormatTraits& traits, int64_t fileSize);
    // count stored entries of 8 bytes (time, offset) from bytes.
    static std::vector<IndexEntry> parse(const uint8_t* bytes, size_t count);

    int count() const;
    int current() const;
    bool entryAt(int n, IndexEntry& out) const;
    // Sets the current entry to n and gives its offset; 0 (current entry unchanged) when missing.
    uint32_t lookup(int n);
    // readFrame's steps: +1 moves to the next entry, -1 to the previous one. False when there is
    // none (the current entry stays); otherwise the entry's offset, which may be 0.
    bool step(int direction, uint32_t& offset);
    // (time of the last entry - time of the first) in unsigned 32-bit arithmetic; 0 when empty.
    uint32_t timeSpan() const;

private:
    mutable QMutex mutex_;
    int current_ = 0;                  // guarded by mutex_
    std::vector<IndexEntry> entries_;  // guarded by mutex_
};
