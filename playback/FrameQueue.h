// FrameQueue: one channel's queue of video frames not yet decoded, between the reading thread that
// appends them and the channel's decode thread that takes them, each frame with its timestamp and
// what kind of picture it holds. Frames are queued in the order they are decoded: in play order
// forward; backward, in groups of pictures from the latest group to the earliest, each group in
// its own (forward) order.
//
// planNext decides, for frames queued in play order, what the decode thread does at a moment of
// the playback clock. A channel shows, at every moment, its picture with the latest timestamp not
// after the clock. Forward, the front frame is due once the clock has reached it; frames whose
// time has passed while a later one is also due are skipped, up to the latest due key frame when
// there is one, and otherwise decoded without being shown (a disposable one is dropped
// undecoded). Backward (key frames one by one), the next frame is due once the clock has gone
// below the picture on screen; frames the clock has already gone below are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class QMemUnit;

struct QueuedFrame {
    QMemUnit* unit = nullptr;  // owned by the queue while queued, then by whoever took it
    int64_t timestamp = 0;
    bool key = false;         // starts a group of pictures
    bool disposable = false;  // no later picture refers to it
    bool groupEnd = false;    // the last frame of a group read for backward play
};

struct NextStep {
    enum Kind { Wait, Show, DecodeHidden, Drop };
    Kind kind = Wait;
    size_t count = 0;  // Drop: how many frames from the front
    int64_t due = -1;  // Wait: the front frame's moment, -1 when nothing is queued
};

// frames are in play order; direction is +1 forward, -1 backward; shown is the timestamp of the
// picture on screen, -1 when there is none.
NextStep planNext(const std::deque<QueuedFrame>& frames, int64_t clock, int direction, int64_t shown);

class FrameQueue {
public:
    FrameQueue() = default;
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Appends frames (one frame, or a whole group) read for a generation; the queue owns their
    // units. Frames read for an older generation (before a restart the reader had not yet heard
    // of) are deleted instead.
    void append(std::vector<QueuedFrame>&& frames, uint32_t generation);
    // Empties the queue for a new start (a seek, a change of direction) and gives the new
    // generation. The taking operations below are given the generation their caller started
    // from, and do nothing once it is over, so that a decode pass begun before the restart never
    // takes a frame meant for after it.
    uint32_t restart();
    uint32_t generation() const;
    // Plans the next step at the clock (see planNext). Drop drops the frames here; Show and
    // DecodeHidden hand the front frame to the caller, who owns its unit then.
    NextStep takeNext(uint32_t generation, int64_t clock, int direction, int64_t shown, QueuedFrame* taken);
    // Hands the front frame to the caller whatever its time; false when empty.
    bool takeFront(uint32_t generation, QueuedFrame* taken);
    // Drops frames from the front up to and including the next group end (backward play).
    void dropGroup(uint32_t generation);
    // A copy of the front frame's description (its unit stays queued); false when empty.
    bool front(uint32_t generation, QueuedFrame* out) const;
    void clear();
    int size() const;
    // Frames that start a group of pictures.
    int keyFrames() const;

private:
    mutable std::mutex queueLock;
    std::deque<QueuedFrame> videoQueue;  // guarded by queueLock
    uint32_t generation_ = 0;            // guarded by queueLock
};
