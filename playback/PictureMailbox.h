// PictureMailbox: one channel's newest decoded picture on its way from the channel's decode thread
// to the drawing thread: a single slot, where a picture the drawing thread has not taken yet is
// replaced by a newer one (only the newest is worth drawing). The decode thread copies each
// picture in (into a buffer of its own, outside the lock), the drawing thread takes it out; three
// buffers go round, so neither allocates once the pictures' size is known.
#pragma once

#include "platform/AutoResetEvent.h"
#include "playback/StoredPicture.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class PictureMailbox {
public:
    // The event set at every picture put in (the drawing thread's wake-up); set before use.
    void setWake(AutoResetEvent* wake) { wake_ = wake; }

    // Decode thread: the picture of a playback becomes the newest; one not taken yet is dropped.
    void put(const Yuv420Picture& picture, int64_t timestamp, int playback);
    // Drawing thread: swaps the newest picture into `out` and gives its playback; false when none
    // came since the last take.
    bool take(StoredPicture& out, int* playback);
    // Forgets a picture not taken yet (the playback stopped); from any thread.
    void clear();
    // Pictures put in that the drawing thread never took (replaced by newer ones or cleared).
    uint64_t dropped() const { return dropped_; }

private:
    StoredPicture filling_;  // decode thread only
    std::mutex lock_;
    StoredPicture slot_;  // guarded by lock_, as are fresh_ and playback_
    bool fresh_ = false;
    int playback_ = 0;
    AutoResetEvent* wake_ = nullptr;
    std::atomic<uint64_t> dropped_{0};
};
