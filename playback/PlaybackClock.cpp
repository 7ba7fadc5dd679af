// The playback clock: an anchor (a moment at a wall time) moved on at the rate.
#include "playback/PlaybackClock.h"

#include <cstdlib>

int64_t PlaybackClock::momentAt(Wall::time_point wall) const
{
    if (paused_)
        return anchorMoment_;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(wall - anchorWall_);
    return anchorMoment_ + elapsed.count() * rate_ / 1000;
}

void PlaybackClock::startAt(int64_t moment, int rate, bool paused, Wall::time_point wall)
{
    std::lock_guard<std::mutex> guard(lock_);
    anchorMoment_ = moment;
    anchorWall_ = wall;
    rate_ = rate;
    paused_ = paused;
}

void PlaybackClock::start(int64_t moment, int rate, bool paused)
{
    startAt(moment, rate, paused, Wall::now());
}

void PlaybackClock::moveTo(int64_t moment)
{
    std::lock_guard<std::mutex> guard(lock_);
    anchorMoment_ = moment;
    anchorWall_ = Wall::now();
}

void PlaybackClock::setRateAt(int rate, Wall::time_point wall)
{
    std::lock_guard<std::mutex> guard(lock_);
    anchorMoment_ = momentAt(wall);
    anchorWall_ = wall;
    rate_ = rate;
}

void PlaybackClock::setRate(int rate)
{
    setRateAt(rate, Wall::now());
}

void PlaybackClock::setPausedAt(bool paused, Wall::time_point wall)
{
    std::lock_guard<std::mutex> guard(lock_);
    anchorMoment_ = momentAt(wall);
    anchorWall_ = wall;
    paused_ = paused;
}

void PlaybackClock::setPaused(bool paused)
{
    setPausedAt(paused, Wall::now());
}

void PlaybackClock::holdAt(int64_t moment)
{
    std::lock_guard<std::mutex> guard(lock_);
    anchorMoment_ = moment;
    anchorWall_ = Wall::now();
    paused_ = true;
}

void PlaybackClock::followAudio(int64_t playedMoment)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (paused_)
        return;
    const Wall::time_point wall = Wall::now();
    if (std::llabs(momentAt(wall) - playedMoment) <= kAudioSlackMs)
        return;
    anchorMoment_ = playedMoment;
    anchorWall_ = wall;
}

int64_t PlaybackClock::nowAt(Wall::time_point wall) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return momentAt(wall);
}

int64_t PlaybackClock::now() const
{
    return nowAt(Wall::now());
}

int PlaybackClock::rate() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return rate_;
}

bool PlaybackClock::isPaused() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return paused_;
}

int64_t PlaybackClock::millisecondsUntil(int64_t moment) const
{
    return millisecondsUntilAt(moment, Wall::now());
}

int64_t PlaybackClock::millisecondsUntilAt(int64_t moment, Wall::time_point wall) const
{
    std::lock_guard<std::mutex> guard(lock_);
    const int64_t distance = moment - momentAt(wall);
    // Reached: forward when the moment is not ahead, backward when it is not behind.
    if (rate_ > 0 ? distance <= 0 : distance >= 0)
        return 0;
    if (paused_)
        return -1;
    // Rounded up: a moment not reached yet is at least a millisecond away.
    const int64_t speed = std::llabs(int64_t(rate_));
    return (std::llabs(distance) + speed - 1) / speed;
}
