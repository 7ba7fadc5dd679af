// The playback clock: an anchor (a moment at a time) moved on at the rate.
#include "playback/PlaybackClock.h"

#include <cstdlib>

// Works out the current moment on demand from an anchor, a moment paired with the wall time it
// held at, and the rate; nothing ticks. A change of rate, pause or hold first re-anchors under the
// old settings and then stores the new one, while a seek overwrites the anchor outright. Moves
// that make earlier sound positions meaningless raise segment_, and moveToIf and followAudio
// refuse a caller whose number no longer matches. The lock is not recursive, so momentAt and
// anchorNow rely on the public method having taken it.
int64_t PlaybackClock::momentAt(Wall::time_point wall) const
{
    if (paused_ || held_)
        return anchorMoment_;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(wall - anchorWall_);
    // Multiplies before dividing to keep fractions: 1,500 microseconds at rate 2 give 3 ms, where
    // dividing first would give 2.
    return anchorMoment_ + elapsed.count() * rate_ / 1000;
}

void PlaybackClock::anchorNow()
{
    const Wall::time_point wall = time_->now();
    // Both halves of the anchor come from one wall reading; with a second one, the time between
    // the two would be lost.
    anchorMoment_ = momentAt(wall);
    anchorWall_ = wall;
}

uint32_t PlaybackClock::start(int64_t moment, int rate, bool paused, bool held)
{
    std::lock_guard<std::mutex> guard(lock_);
    anchorMoment_ = moment;
    anchorWall_ = time_->now();
    rate_ = rate;
    paused_ = paused;
    held_ = held;
    return ++segment_;
}

uint32_t PlaybackClock::moveTo(int64_t moment)
{
    std::lock_guard<std::mutex> guard(lock_);
    anchorMoment_ = moment;
    anchorWall_ = time_->now();
    return ++segment_;
}

bool PlaybackClock::moveToIf(uint32_t segment, int64_t moment)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (segment != segment_)
        return false;
    anchorMoment_ = moment;
    anchorWall_ = time_->now();
    ++segment_;
    return true;
}

uint32_t PlaybackClock::setRate(int rate)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Must come before the new rate is stored: 10 s played at rate 1 would otherwise turn into 40
    // s on a change to rate 4.
    anchorNow();
    rate_ = rate;
    return ++segment_;
}

uint32_t PlaybackClock::setPaused(bool paused)
{
    std::lock_guard<std::mutex> guard(lock_);
    // While the clock stands, this renews only the wall time, so the length of a pause is not
    // played at the resume.
    anchorNow();
    const bool resumed = paused_ && !paused;
    paused_ = paused;
    return resumed ? ++segment_ : segment_;
}

uint32_t PlaybackClock::setHeld(bool held)
{
    std::lock_guard<std::mutex> guard(lock_);
    anchorNow();
    const bool released = held_ && !held;
    held_ = held;
    return released ? ++segment_ : segment_;
}

void PlaybackClock::holdAt(int64_t moment)
{
    std::lock_guard<std::mutex> guard(lock_);
    anchorMoment_ = moment;
    anchorWall_ = time_->now();
    held_ = true;
}

bool PlaybackClock::followAudio(int64_t playedMoment, uint32_t segment)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (paused_ || held_ || segment != segment_)
        return false;
    const Wall::time_point wall = time_->now();
    // Exactly 30 ms apart still leaves the clock alone; 31 moves it. The segment stays, so the
    // card's next positions remain acceptable.
    if (std::llabs(momentAt(wall) - playedMoment) <= kAudioSlackMs)
        return false;
    anchorMoment_ = playedMoment;
    anchorWall_ = wall;
    return true;
}

int64_t PlaybackClock::now() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return momentAt(time_->now());
}

int PlaybackClock::rate() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return rate_;
}

uint32_t PlaybackClock::segment() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return segment_;
}

bool PlaybackClock::isPaused() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return paused_;
}

bool PlaybackClock::isHeld() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return held_;
}

bool PlaybackClock::isRunning() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return !paused_ && !held_;
}

int64_t PlaybackClock::millisecondsUntil(int64_t moment) const
{
    std::lock_guard<std::mutex> guard(lock_);
    const int64_t distance = moment - momentAt(time_->now());
    // Reached: forward when the moment is not ahead, backward when it is not behind.
    if (rate_ > 0 ? distance <= 0 : distance >= 0)
        return 0;
    if (paused_ || held_)
        return -1;
    // Rounded up: a moment not reached yet is at least a millisecond away.
    const int64_t speed = std::llabs(int64_t(rate_));
    // For example, 100 ms at speed 3 gives (100 + 2) / 3 = 34.
    return (std::llabs(distance) + speed - 1) / speed;
}
