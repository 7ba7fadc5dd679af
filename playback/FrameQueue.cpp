// The channel's queue of undecoded video frames and the choice of the decode thread's next step.
#include "playback/FrameQueue.h"

#include "reader/QMemUnit.h"

#include <algorithm>

namespace {

// Plans the decode thread's next step from timestamps and flags, and carries it out on the queue
// under queueLock. takeNext runs planNext and applies its answer within one lock, so the planned
// frames are still in front when they are dropped or handed over. A Drop shows nothing by itself:
// the caller asks again and the plan is made anew from the new front. The generation ties reader
// and taker to one start, and restart ends the old one for both.
NextStep planForward(const std::deque<QueuedFrame>& frames, int64_t clock)
{
    NextStep step;
    if (frames.front().timestamp > clock) {
        step.due = frames.front().timestamp;
        return step;
    }
    // The last frame that is due: the one the channel should be showing now.
    size_t lastDue = 0;
    while (lastDue + 1 < frames.size() && frames[lastDue + 1].timestamp <= clock)
        ++lastDue;
    // Nothing later is due, so the front frame is the picture for this moment.
    if (lastDue == 0) {
        step.kind = NextStep::Show;
        return step;
    }
    // Behind: on to the latest due key frame, or through the frames up to the one due.
    for (size_t i = lastDue; i > 0; --i) {
        // With frames at 0, 40, 80 (key) and 120 and the clock at 130, lastDue is 3 and the key is
        // found at 2: two frames go and 80 becomes the front. Index 0 is left out, as dropping
        // zero frames would make no progress.
        if (frames[i].key) {
            step.kind = NextStep::Drop;
            step.count = i;
            return step;
        }
    }
    if (frames.front().disposable) {
        step.kind = NextStep::Drop;
        step.count = 1;
    } else {
        // Later pictures may refer to this one, so it has to pass through the decoder even though
        // its time is over.
        step.kind = NextStep::DecodeHidden;
    }
    return step;
}

NextStep planBackward(const std::deque<QueuedFrame>& frames, int64_t clock, int64_t shown)
{
    NextStep step;
    // The picture on screen holds until the clock goes below it.
    if (shown >= 0 && clock >= shown) {
        // The first clock value that ends the hold: a picture at 1000 stays until the clock reads
        // 999.
        step.due = shown - 1;
        return step;
    }
    size_t past = 0;
    while (past < frames.size() && frames[past].timestamp > clock)
        ++past;
    // With 900, 800 and 700 queued and the clock at 750, two frames are dropped and the next call
    // shows 700.
    if (past > 0) {
        step.kind = NextStep::Drop;
        step.count = past;
    } else {
        step.kind = NextStep::Show;
    }
    return step;
}

}  // namespace

NextStep planNext(const std::deque<QueuedFrame>& frames, int64_t clock, int direction, int64_t shown)
{
    // Both planners read the front frame unchecked and rely on this test.
    if (frames.empty())
        return NextStep();
    return direction > 0 ? planForward(frames, clock) : planBackward(frames, clock, shown);
}

FrameQueue::~FrameQueue()
{
    clear();
}

void FrameQueue::append(std::vector<QueuedFrame>&& frames, uint32_t generation)
{
    {
        std::lock_guard<std::mutex> guard(queueLock);
        // Compared under the lock that restart takes, so no restart can fall between the test and
        // the appending.
        if (generation == generation_) {
            for (QueuedFrame& frame : frames)
                videoQueue.push_back(frame);
            frames.clear();
            return;
        }
    }
    for (const QueuedFrame& frame : frames)
        delete frame.unit;
    frames.clear();
}

uint32_t FrameQueue::restart()
{
    std::lock_guard<std::mutex> guard(queueLock);
    for (const QueuedFrame& frame : videoQueue)
        delete frame.unit;
    videoQueue.clear();
    return ++generation_;
}

uint32_t FrameQueue::generation() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return generation_;
}

NextStep FrameQueue::takeNext(uint32_t generation, int64_t clock, int direction, int64_t shown,
                              QueuedFrame* taken)
{
    std::lock_guard<std::mutex> guard(queueLock);
    // A caller from an older generation gets the same answer as for an empty queue: Wait with due
    // -1.
    if (generation != generation_)
        return NextStep();
    const NextStep step = planNext(videoQueue, clock, direction, shown);
    switch (step.kind) {
    case NextStep::Drop:
        for (size_t i = 0; i < step.count; ++i) {
            delete videoQueue.front().unit;
            videoQueue.pop_front();
        }
        break;
    case NextStep::Show:
    case NextStep::DecodeHidden:
        *taken = videoQueue.front();
        videoQueue.pop_front();
        break;
    case NextStep::Wait:
        break;
    }
    return step;
}

bool FrameQueue::takeFront(uint32_t generation, QueuedFrame* taken)
{
    std::lock_guard<std::mutex> guard(queueLock);
    if (generation != generation_ || videoQueue.empty())
        return false;
    *taken = videoQueue.front();
    videoQueue.pop_front();
    return true;
}

void FrameQueue::dropGroup(uint32_t generation)
{
    std::lock_guard<std::mutex> guard(queueLock);
    while (generation == generation_ && !videoQueue.empty()) {
        // Read before the pop destroys the entry; without a group end in the queue, everything
        // queued is dropped.
        const bool end = videoQueue.front().groupEnd;
        delete videoQueue.front().unit;
        videoQueue.pop_front();
        if (end)
            break;
    }
}

bool FrameQueue::front(uint32_t generation, QueuedFrame* out) const
{
    std::lock_guard<std::mutex> guard(queueLock);
    if (generation != generation_ || videoQueue.empty())
        return false;
    *out = videoQueue.front();
    return true;
}

// Unlike restart, this keeps the generation, so frames read for it can still be appended
// afterwards.
void FrameQueue::clear()
{
    std::lock_guard<std::mutex> guard(queueLock);
    for (const QueuedFrame& frame : videoQueue)
        delete frame.unit;
    videoQueue.clear();
}

int FrameQueue::size() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return int(videoQueue.size());
}

int FrameQueue::keyFrames() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return int(
        std::count_if(videoQueue.begin(), videoQueue.end(), [](const QueuedFrame& f) { return f.key; }));
}
