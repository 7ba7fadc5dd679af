// The row index of a recording list: linear probing over a table twice as long as its entries.
#include "catalogue/ui/VideoRowIndex.h"

#include <algorithm>
#include <cstdint>

namespace {

// A power of two, as the mask in placeOf needs; grow only ever doubles it.
constexpr int kFirstSize = 64;

size_t hashOf(const void* pointer)
{
    // Fibonacci hashing of the address without its always-zero low bits.
    return size_t((uintptr_t(pointer) >> 4) * uintptr_t(11400714819323198485ull));
}

}  // namespace

void VideoRowIndex::clear()
{
    table_ = QVector<Entry>();
    used_ = 0;
    apart_.clear();
}

int VideoRowIndex::placeOf(const QDiskVideo* video, const QVector<Entry>& table) const
{
    // With 64 places the mask is 63, so a probe past place 63 wraps to 0. The loop ends because
    // add keeps at least half the places free.
    const int mask = table.size() - 1;
    int place = int(hashOf(video) & size_t(mask));
    while (table[place].video && table[place].video != video)
        place = (place + 1) & mask;
    return place;
}

int VideoRowIndex::find(const QDiskVideo* video) const
{
    // An empty table has no place to probe, and null marks a free one.
    if (table_.isEmpty() || !video)
        return -1;
    const int place = placeOf(video, table_);
    return table_[place].video ? place : -1;
}

void VideoRowIndex::grow()
{
    QVector<Entry> larger(std::max(kFirstSize, table_.size() * 2));
    for (const Entry& entry : qAsConst(table_)) {
        // The longer mask changes places, so entries are probed afresh.
        if (entry.video)
            larger[placeOf(entry.video, larger)] = entry;
    }
    table_.swap(larger);
}

void VideoRowIndex::add(const QDiskVideo* video, int row)
{
    if (!video)
        return;
    // Growing comes first because it would invalidate the reference taken below; the 33rd
    // recording takes 64 places to 128.
    if ((used_ + 1) * 2 > table_.size())
        grow();
    Entry& entry = table_[placeOf(video, table_)];
    if (!entry.video) {
        entry = Entry{video, row, 1};
        ++used_;
    } else if (row == entry.first + entry.count) {
        ++entry.count;
    } else {
        // After rows 5 and 6, row 9 lands here, while row 7 would still extend the run.
        apart_.insert(video, row);
    }
}

QList<int> VideoRowIndex::rows(const QDiskVideo* video) const
{
    QList<int> rows;
    const int place = find(video);
    if (place < 0)
        return rows;
    const Entry& entry = table_[place];
    for (int i = 0; i < entry.count; ++i)
        rows.append(entry.first + i);
    const QList<int> others = apart_.values(video);
    if (!others.isEmpty()) {
        rows.append(others);
        // The hash returns its values in no ascending order.
        std::sort(rows.begin(), rows.end());
    }
    return rows;
}
