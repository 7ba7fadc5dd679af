// Decoded groups of pictures for backward play.
#include "playback/ReversePictures.h"

void ReversePictures::beginGroup()
{
    releaseAll(decoding_);
    decodingOpen_ = true;
}

// Buffers are reused from free_, and new ones are made only up to maxPictures_. Once both run out,
// further pictures of the group are dropped.
void ReversePictures::addPicture(const Yuv420Picture& picture, int64_t timestamp)
{
    if (!decodingOpen_ || picture.width <= 0 || picture.height <= 0)
        return;
    Picture stored;
    if (!free_.empty()) {
        stored = std::move(free_.back());
        free_.pop_back();
    } else if (allocated_ < maxPictures_) {
        stored = std::make_unique<StoredPicture>();
        ++allocated_;
    } else {
        return;
    }
    stored->assign(picture, timestamp);
    decoding_.push_back(std::move(stored));
}

void ReversePictures::finishGroup()
{
    if (!decodingOpen_)
        return;
    decodingOpen_ = false;
    // From here pictureAt may swap this group in.
    nextReady_ = true;
}

void ReversePictures::abandonGroup()
{
    releaseAll(decoding_);
    decodingOpen_ = false;
}

const StoredPicture* ReversePictures::pictureAt(int64_t clock)
{
    for (;;) {
        if (showing_.empty() || (showing_.front()->timestamp > clock && nextReady_)) {
            // The group on screen is used up: the waiting one takes its place.
            if (!nextReady_)
                return nullptr;
            // The buffers go back to the pool before the swap, which also leaves decoding_ empty
            // for the next group.
            releaseAll(showing_);
            showing_.swap(decoding_);
            nextReady_ = false;
            continue;
        }
        // Pictures after the clock have had their turn (or came too late for it).
        while (showing_.size() > 1 && showing_.back()->timestamp > clock) {
            release(std::move(showing_.back()));
            showing_.pop_back();
        }
        return showing_.back().get();
    }
}

int64_t ReversePictures::nextChange() const
{
    if (showing_.empty())
        return -1;
    // A picture at 80 gives way once the clock falls to 79.
    return showing_.back()->timestamp - 1;
}

void ReversePictures::release(Picture picture)
{
    if (picture)
        free_.push_back(std::move(picture));
}

void ReversePictures::releaseAll(std::deque<Picture>& pictures)
{
    for (Picture& picture : pictures)
        release(std::move(picture));
    pictures.clear();
}

void ReversePictures::clear()
{
    releaseAll(showing_);
    releaseAll(decoding_);
    decodingOpen_ = false;
    nextReady_ = false;
}

void ReversePictures::freeBuffers()
{
    // Clearing first moves every buffer into free_, so that emptying it frees them all and the
    // count can restart at 0.
    clear();
    free_.clear();
    allocated_ = 0;
}
