// SecondIndex: the entries of a reader's per-second index, the rules that keep them, and the
// moves of the current entry.
#include "reader/SecondIndex.h"

#include "reader/ByteReader.h"

#include <QMutexLocker>

namespace {

// The fifth all-zero index entry ends the index under IndexRule::SkipZeroEntries.
constexpr int kZeroEntriesEndingIndex = 5;

}  // namespace

// Gives the memory back as well as the entries, and resets the current entry so that it cannot
// point past the emptied list.
void SecondIndex::clear()
{
    QMutexLocker lock(&mutex_);
    entries_.clear();
    entries_.shrink_to_fit();
    current_ = 0;
}

void SecondIndex::append(const IndexEntry& entry)
{
    QMutexLocker lock(&mutex_);
    if (entries_.size() < size_t(kMaxEntries))
        entries_.push_back(entry);
}

// Touches no member and takes no lock; bytes must hold count * 8 bytes.
std::vector<IndexEntry> SecondIndex::parse(const uint8_t* bytes, size_t count)
{
    ByteReader in(bytes, count * kIndexEntrySize);
    std::vector<IndexEntry> stored(count);
    for (IndexEntry& e : stored) {
        e.time = in.u32();
        e.offset = in.u32();
    }
    return stored;
}

// Must not hold mutex_ itself: append locks it for each entry, and a QMutex is not recursive by
// default. Another thread can therefore see the index partly filled.
void SecondIndex::appendStored(const std::vector<IndexEntry>& stored, const FormatTraits& traits,
                               int64_t fileSize)
{
    if (traits.index == IndexRule::SkipZeroEntries) {
        int zeroEntries = 0;
        for (const IndexEntry& e : stored) {
            if (e.time == 0 && e.offset == 0) {
                // Zero entries are counted over the whole index, not in a row. Those skipped leave
                // no gap, so later entries move down to lower numbers.
                if (++zeroEntries == kZeroEntriesEndingIndex)
                    break;
                continue;
            }
            append(e);
        }
        return;
    }
    // From 4 GiB up, a 32-bit offset is below the file size anyway, so the comparison could stop
    // nothing.
    const bool sizeCheck = fileSize < (int64_t(1) << 32);
    uint32_t previous = 0;
    for (const IndexEntry& e : stored) {
        if (sizeCheck && int64_t(e.offset) >= fileSize)
            break;
        // The subtraction is unsigned, so a step backwards wraps: 900 after 1000 gives 4294967196,
        // which ends the index unless the gap allowed is that large.
        if (uint32_t(e.offset - previous) > traits.indexMaxGap)
            break;
        if (e.time == 0 && e.offset == 0)
            break;
        if (traits.indexStopsAtAllOnes && e.time == 0xFFFFFFFFu && e.offset == 0xFFFFFFFFu)
            break;
        append(e);
        previous = e.offset;
    }
}

int SecondIndex::count() const
{
    QMutexLocker lock(&mutex_);
    // Fits an int because append stops at kMaxEntries.
    return int(entries_.size());
}

int SecondIndex::current() const
{
    QMutexLocker lock(&mutex_);
    return current_;
}

bool SecondIndex::entryAt(int n, IndexEntry& out) const
{
    QMutexLocker lock(&mutex_);
    if (n < 0 || n >= int(entries_.size()))
        return false;
    out = entries_[size_t(n)];
    return true;
}

// A stored offset of 0 gives the same result as a missing entry; entryAt tells the two apart and
// does not move the current entry.
uint32_t SecondIndex::lookup(int n)
{
    QMutexLocker lock(&mutex_);
    if (n < 0 || n >= int(entries_.size()))
        return 0;
    current_ = n;
    return entries_[size_t(n)].offset;
}

// Any direction that is not positive, 0 included, steps back.
bool SecondIndex::step(int direction, uint32_t& offset)
{
    QMutexLocker lock(&mutex_);
    if (direction > 0) {
        const int next = current_ + 1;
        if (next >= int(entries_.size()))
            return false;
        current_ = next;
    } else {
        if (current_ <= 0)
            return false;
        --current_;
    }
    if (current_ >= int(entries_.size()))
        return false;
    offset = entries_[size_t(current_)].offset;
    return true;
}

uint32_t SecondIndex::timeSpan() const
{
    QMutexLocker lock(&mutex_);
    if (entries_.empty())
        return 0;
    return entries_.back().time - entries_.front().time;
}
