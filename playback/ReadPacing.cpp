// The reading thread's wait table.
#include "playback/ReadPacing.h"

#include <algorithm>
#include <cstdlib>

namespace pacing {

bool isAcceptedSpeed(int speed)
{
    return speed >= kSlowestSpeed && speed <= kFastestSpeed;
}

bool isKeyFramesOnly(int speed)
{
    return speed >= 8 || speed <= -2;
}

int playableSpeed(int speed, bool hasKeyFrameIndex)
{
    if (hasKeyFrameIndex)
        return speed;
    return std::clamp(speed, 0, kFastestWithoutIndex);
}

namespace {
// Up to speed 8 the wait is 1000 divided by the speed, as 125 for 8. Above that it is longer: 16
// waits 80, not 62.
int keyFrameWait(int speed)
{
    switch (speed) {
    case 8:
    case -8:
        return 125;
    case 16:
    case -16:
        return 80;
    case 32:
    case -32:
        return 40;
    case 64:
        return 20;
    case -4:
        return 250;
    default:
        return 500;
    }
}
}  // namespace

int waitAfterStep(int speed, bool keyFramesOnly, int minFrameInterval, int maxFrameRate)
{
    if (speed == 0)
        return std::max(minFrameInterval, 0);
    if (keyFramesOnly)
        return keyFrameWait(speed);
    // A recording whose channels report no frame rate would divide by zero.
    const int rate = maxFrameRate > 0 ? maxFrameRate : kFallbackFrameRate;
    // Speed 2 at 25 frames a second waits 1000 / 50 = 20 ms. Speed 0 has returned above, so the
    // divisor is never zero.
    return 1000 / (std::abs(speed) * rate);
}

uint32_t StepDeadline::advance(int waitMs, Clock::time_point now)
{
    next_ += std::chrono::milliseconds(std::max(waitMs, 0));
    // A deadline 60 ms past is kept, so the following steps catch up; one more than 500 ms past is
    // moved to now and the lost time is dropped.
    if (next_ + kLargestLag < now)
        next_ = now;
    if (next_ <= now)
        return 0;
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(next_ - now).count());
}

}  // namespace pacing
