// Output times of the MP4 export from the frame records' timestamps.
#include "export/MediaClock.h"

#include <algorithm>

MediaClock::MediaClock(int64_t frameIntervalMs) : interval(std::max<int64_t>(1, frameIntervalMs)) {}

int64_t MediaClock::videoTime(uint64_t timestampMs)
{
    if (!haveVideo) {
        haveVideo = true;
        lastTime = 0;
    } else if (continuous && timestampMs > lastTimestamp &&
               timestampMs - lastTimestamp <= uint64_t(kMaxGapMs)) {
        lastTime += int64_t(timestampMs - lastTimestamp);
    } else {
        lastTime += interval;
    }
    continuous = true;
    lastTimestamp = timestampMs;
    return lastTime;
}

int64_t MediaClock::audioTime(uint64_t timestampMs) const
{
    if (!haveVideo)
        return 0;
    // Differences are taken in unsigned arithmetic and limited before they become signed.
    if (timestampMs >= lastTimestamp)
        return lastTime + int64_t(std::min(timestampMs - lastTimestamp, uint64_t(kMaxGapMs)));
    return std::max<int64_t>(0, lastTime - int64_t(std::min(lastTimestamp - timestampMs, uint64_t(kMaxGapMs))));
}
