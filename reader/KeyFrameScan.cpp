// KeyFrameScan: the entries a scan of the frame headers has found so far.
#include "reader/KeyFrameScan.h"

#include <cstdint>

const std::vector<IndexEntry>& KeyFrameScan::entries(int channel) const
{
    static const std::vector<IndexEntry> none;
    if (channel < 0 || channel >= kChannelSlots)
        return none;
    return entries_[size_t(channel)];
}

int KeyFrameScan::durationSeconds(int channel, DurationRule rule) const
{
    const std::vector<IndexEntry>& found = entries(channel);
    if (found.empty())
        return 0;
    const uint32_t span = found.back().time - found.front().time;
    return int(rule == DurationRule::IndexSpan ? span / 1000u : span / 1000u + 1u);
}

bool KeyFrameScan::addKeyFrame(int channel, uint64_t timestamp, int64_t offset)
{
    if (channel < 0 || channel >= kChannelSlots)
        return true;
    const size_t slot = size_t(channel);
    std::vector<IndexEntry>& found = entries_[slot];
    if (!started_[slot]) {
        started_[slot] = true;
        firstTime_[slot] = timestamp;
    }
    // Times before the channel's first key frame, older than its last one or too far from the
    // first for an entry to hold are not a time line a seek can follow.
    if (timestamp < firstTime_[slot] || timestamp - firstTime_[slot] > UINT32_MAX)
        return false;
    const uint32_t time = uint32_t(timestamp - firstTime_[slot]);
    if (!found.empty() && time < found.back().time)
        return false;
    if (found.size() < size_t(kMaxEntries))
        found.push_back({time, uint32_t(offset)});
    return true;
}

void KeyFrameScan::finish(int64_t end)
{
    end_ = end;
    done_ = true;
}
