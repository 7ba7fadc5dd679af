// Output times of the MP4 export from the frame records' timestamps.
#include "export/MediaClock.h"

#include <algorithm>

MediaClock::MediaClock(int64_t frameIntervalMs) : interval_(std::max<int64_t>(1, frameIntervalMs))
{ }

int64_t MediaClock::videoTime(uint64_t timestampMs)
{
    if (!haveVideo_) {
        haveVideo_ = true;
        lastTime_ = 0;
    } else if (continuous_ && timestampMs > lastTimestamp_ &&
               timestampMs - lastTimestamp_ <= uint64_t(kMaxGapMs)) {
        lastTime_ += int64_t(timestampMs - lastTimestamp_);
    } else {
        lastTime_ += interval_;
    }
    continuous_ = true;
    lastTimestamp_ = timestampMs;
    return lastTime_;
}

int64_t MediaClock::audioTime(uint64_t timestampMs) const
{
    if (!haveVideo_)
        return 0;
    // Differences are taken in unsigned arithmetic and limited before they become signed.
    if (timestampMs >= lastTimestamp_)
        return lastTime_ + int64_t(std::min(timestampMs - lastTimestamp_, uint64_t(kMaxGapMs)));
    return std::max<int64_t>(
        0, lastTime_ - int64_t(std::min(lastTimestamp_ - timestampMs, uint64_t(kMaxGapMs))));
}
