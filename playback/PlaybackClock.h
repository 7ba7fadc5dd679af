// PlaybackClock: the one clock of a playback, the moment being played in the recording's own
// timestamp milliseconds. It runs with the wall clock times the speed (negative backward), stands
// still while paused, and jumps on a seek. While the sound card plays the selected channel's audio,
// the audio thread makes it follow the sound card's played position, so that pictures keep with the
// sound even when the card's clock and the wall clock drift apart.
//
// Thread-safe: every member takes the clock's own lock, a leaf lock (nothing else is taken under
// it).
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

class PlaybackClock {
public:
    using Wall = std::chrono::steady_clock;
    // Further than this from the sound card's played position, the clock takes the position.
    static constexpr int64_t kAudioSlackMs = 30;

    // Sets the clock at a moment, running at rate times real time unless paused.
    void start(int64_t moment, int rate, bool paused);
    // Moves the clock to a moment (a seek); rate and pause stay.
    void moveTo(int64_t moment);
    // Changes the rate from the current moment on.
    void setRate(int rate);
    void setPaused(bool paused);
    // Pauses the clock at a moment (the end of a recording).
    void holdAt(int64_t moment);
    // Moves the clock to the sound card's played position when it is further away than the slack.
    void followAudio(int64_t playedMoment);

    int64_t now() const;
    int rate() const;
    bool isPaused() const;
    // Wall milliseconds until the clock reaches moment: 0 when it has (forward: the moment is not
    // ahead; backward: it is not behind), -1 while the clock is paused short of it.
    int64_t millisecondsUntil(int64_t moment) const;

    // The same against a given wall time (tests drive time themselves).
    int64_t nowAt(Wall::time_point wall) const;
    int64_t millisecondsUntilAt(int64_t moment, Wall::time_point wall) const;
    void startAt(int64_t moment, int rate, bool paused, Wall::time_point wall);
    void setPausedAt(bool paused, Wall::time_point wall);
    void setRateAt(int rate, Wall::time_point wall);

private:
    int64_t momentAt(Wall::time_point wall) const;  // with lock_ held

    mutable std::mutex lock_;
    int64_t anchorMoment_ = 0;       // the moment at anchorWall_
    Wall::time_point anchorWall_{};  // guarded by lock_, as are all these fields
    int rate_ = 1;
    bool paused_ = true;
};
