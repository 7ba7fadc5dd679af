// PlaybackClock: the one clock of a playback, the moment being played in the recording's own
// timestamp milliseconds. It runs with its time (the steady clock, or a test's own) times the
// speed (negative backward), stands still while paused or held (at a start until the channels can
// draw, at the end of the recording), and jumps on a seek. While the sound card plays the selected
// channel's audio, the audio thread makes it follow the sound card's played position, so that
// pictures keep with the sound even when the card's clock and the wall clock drift apart.
//
// Segments: every seek, change of rate, resume and start begins a new segment of the clock, with
// a number of its own. The sound card reports a played position together with the segment it was
// written in; a position from an older segment (sound written before a seek, played after it) is
// ignored, so that it never moves the clock back to where playback was.
//
// Thread-safe: every member takes the clock's own lock, a leaf lock (nothing else is taken under
// it).
#pragma once

#include "playback/PlaybackTime.h"

#include <cstdint>
#include <mutex>

class PlaybackClock {
public:
    using Wall = PlaybackTime::Clock;
    // Further than this from the sound card's played position, the clock takes the position.
    static constexpr int64_t kAudioSlackMs = 30;

    explicit PlaybackClock(PlaybackTime& time = PlaybackTime::system()) : time_(&time) { }
    // The time the clock runs by; changed only while nobody else uses the clock.
    void setTime(PlaybackTime& time) { time_ = &time; }
    PlaybackTime& time() const { return *time_; }

    // Sets the clock at a moment, running at rate times real time unless paused or held. Each of
    // these that changes where or how fast the clock runs begins a new segment, whose number it
    // gives.
    uint32_t start(int64_t moment, int rate, bool paused, bool held);
    // Moves the clock to a moment (a seek); rate, pause and hold stay.
    uint32_t moveTo(int64_t moment);
    // Moves the clock to a moment only while it is still in `segment` (nothing moved it since);
    // true when it moved.
    bool moveToIf(uint32_t segment, int64_t moment);
    // Changes the rate from the current moment on.
    uint32_t setRate(int rate);
    // Pauses (the segment stays) or resumes (a new segment).
    uint32_t setPaused(bool paused);
    // Holds the clock where it is, or lets it go on (a new segment).
    uint32_t setHeld(bool held);
    // Holds the clock at a moment (the end of a recording).
    void holdAt(int64_t moment);
    // Moves the clock to the sound card's played position, written in `segment`, when it is further
    // away than the slack; a position of another segment is ignored. True when it moved the clock.
    bool followAudio(int64_t playedMoment, uint32_t segment);

    int64_t now() const;
    int rate() const;
    uint32_t segment() const;
    bool isPaused() const;
    bool isHeld() const;
    // Runs: neither paused nor held.
    bool isRunning() const;
    // Time (in milliseconds of the clock's time) until the clock reaches moment: 0 when it has
    // (forward: the moment is not ahead; backward: it is not behind), -1 while the clock stands
    // short of it.
    int64_t millisecondsUntil(int64_t moment) const;

private:
    int64_t momentAt(Wall::time_point wall) const;  // with lock_ held
    void anchorNow();                               // with lock_ held

    PlaybackTime* time_;
    mutable std::mutex lock_;
    int64_t anchorMoment_ = 0;       // the moment at anchorWall_
    Wall::time_point anchorWall_{};  // guarded by lock_, as are all these fields
    int rate_ = 1;
    bool paused_ = true;
    bool held_ = false;
    uint32_t segment_ = 0;
};
