// KeyFrameScan: an index of a recording's key frames found by reading its frame headers, for a
// recording whose stored second index is missing or damaged. It holds, for each channel of the
// file, what a repair would write into the file's index (entry n: the channel's n-th key frame,
// its time since the channel's first key frame and the offset of its frame header), but only in
// memory: the file is never changed. A reader fills it a slice at a time
// (QFileReader::scanKeyFrames), so that the thread that reads the recording can play it meanwhile.
//
// The scan stops at the first thing it cannot trust: a short read, the end marker, wrong sync
// words, a frame that runs past the end of the file or past what a frame container holds, an
// offset an index entry cannot hold, or a channel's key frame older than the one before it. What
// it found up to there is kept. Memory is bounded: at most kMaxEntries entries a channel.
#pragma once

#include "reader/FormatTraits.h"
#include "reader/Records.h"
#include "reader/SecondIndex.h"

#include <array>
#include <cstdint>
#include <vector>

class KeyFrameScan {
public:
    // Channel numbers a frame header can carry (four bits); one-channel files file under 0.
    static constexpr int kChannelSlots = 16;
    static constexpr int kMaxEntries = SecondIndex::kMaxEntries;

    // The scan has reached the end of the frames, or something it could not trust.
    bool done() const { return done_; }
    // Frame headers read so far.
    int64_t framesRead() const { return framesRead_; }
    // The key frames of a channel (the frame header's channel number in multi-channel files, 0 in
    // one-channel files); empty for a channel without key frames or out of range.
    const std::vector<IndexEntry>& entries(int channel) const;
    // Where the frames the scan trusts end: a seek past the last entry goes there.
    int64_t endOffset() const { return end_; }
    // The length in seconds that a repaired file of these entries gives, by the format's rule: the
    // span of their times (and a second, except where the format counts the span alone).
    int durationSeconds(int channel, DurationRule rule) const;

private:
    friend class QFileReader;
    // Files a key frame; false (and the scan ends) when its time runs backward.
    bool addKeyFrame(int channel, uint64_t timestamp, int64_t offset);
    void finish(int64_t end);

    std::array<std::vector<IndexEntry>, kChannelSlots> entries_;
    std::array<uint64_t, kChannelSlots> firstTime_{};
    std::array<bool, kChannelSlots> started_{};
    int64_t next_ = -1;  // the next frame header to read, -1 before the first slice
    int64_t end_ = 0;
    int64_t framesRead_ = 0;
    bool done_ = false;
};
