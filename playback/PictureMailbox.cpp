// The one-slot hand-over of decoded pictures.
#include "playback/PictureMailbox.h"

#include <utility>

// Copies each picture in before taking the lock and only swaps buffers under it, while fresh_
// tells whether the slot holds a picture not yet taken.
void PictureMailbox::put(const Yuv420Picture& picture, int64_t timestamp, int playback)
{
    if (picture.width <= 0 || picture.height <= 0)
        return;
    filling_.assign(picture, timestamp);
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (fresh_)
            ++dropped_;
        std::swap(filling_, slot_);
        fresh_ = true;
        playback_ = playback;
    }
    // Signalled after the lock is released, so the woken thread need not wait for this one to
    // leave it.
    if (wake_)
        wake_->set();
}

bool PictureMailbox::take(StoredPicture& out, int* playback)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!fresh_)
        return false;
    std::swap(out, slot_);
    *playback = playback_;
    fresh_ = false;
    return true;
}

void PictureMailbox::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (fresh_)
        ++dropped_;
    fresh_ = false;
}
