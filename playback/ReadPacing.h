// The speed steps of playback and the reading thread's wait between two steps.
#pragma once

#include <chrono>
#include <cstdint>

namespace pacing {

// The speeds the panel accepts: -32 to 64 (0 is normal speed).
constexpr int kSlowestSpeed = -32;
constexpr int kFastestSpeed = 64;
// Without a key-frame index a recording plays only forward, at 0 to 4.
constexpr int kFastestWithoutIndex = 4;
// The frame rate taken when no channel reports one.
constexpr int kFallbackFrameRate = 25;

bool isAcceptedSpeed(int speed);
// Key frames only: from speed 8 upwards, and in every backward speed.
bool isKeyFramesOnly(int speed);
// The speed a recording can play: unchanged with a key-frame index, else clamped to 0..4.
int playableSpeed(int speed, bool hasKeyFrameIndex);
// Milliseconds the reading thread waits after a step at this speed.
int waitAfterStep(int speed, bool keyFramesOnly, int minFrameInterval, int maxFrameRate);

// The start times of the reading thread's steps. Each step starts one wait after the previous
// one started, not one wait after it ended, so that the time a step takes does not slow playback
// down; a thread that fell far behind (paused, or a slow disk) starts afresh instead of racing.
class StepDeadline {
public:
    using Clock = std::chrono::steady_clock;
    // Behind by more than this, the deadlines start again from now.
    static constexpr std::chrono::milliseconds kLargestLag{500};

    // The next step is due now.
    void restart(Clock::time_point now) { next_ = now; }
    // Moves the deadline one wait on and gives the milliseconds from now until it (0 when due).
    uint32_t advance(int waitMs, Clock::time_point now);

private:
    Clock::time_point next_{};
};

}  // namespace pacing
