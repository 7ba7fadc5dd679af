// The time line of an MP4 export: maps frame-record timestamps (milliseconds) to output times
// that start at 0. Gaps within a recording keep their length, so a recording with missing frames
// plays at its real pace; a step backwards, a jump beyond kMaxGapMs and the change to another
// recording continue one frame interval after the last picture instead.
#pragma once

#include <cstdint>

class MediaClock {
public:
    // The longest gap between two pictures that is kept as it is.
    static constexpr int64_t kMaxGapMs = 60000;

    explicit MediaClock(int64_t frameIntervalMs = 40);

    // The output time of a picture; strictly increasing from 0.
    int64_t videoTime(uint64_t timestampMs);
    // The output time of a voice frame, placed against the last picture (0 before any picture).
    int64_t audioTime(uint64_t timestampMs) const;
    // The next picture does not follow on from the last one.
    void breakContinuity() { continuous_ = false; }
    bool started() const { return haveVideo_; }

private:
    int64_t interval_;
    bool haveVideo_ = false;
    bool continuous_ = false;
    uint64_t lastTimestamp_ = 0;
    int64_t lastTime_ = 0;
};
