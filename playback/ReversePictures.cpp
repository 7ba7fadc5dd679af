// Decoded groups of pictures for backward play.
#include "playback/ReversePictures.h"

#include <cstring>

Yuv420Picture StoredPicture::view() const
{
    Yuv420Picture picture;
    const int chromaWidth = (width + 1) / 2;
    const size_t lumaBytes = size_t(width) * size_t(height);
    const size_t chromaBytes = size_t(chromaWidth) * size_t((height + 1) / 2);
    picture.width = width;
    picture.height = height;
    picture.planes[0] = bytes.data();
    picture.planes[1] = bytes.data() + lumaBytes;
    picture.planes[2] = bytes.data() + lumaBytes + chromaBytes;
    picture.pitches[0] = width;
    picture.pitches[1] = chromaWidth;
    picture.pitches[2] = chromaWidth;
    return picture;
}

void ReversePictures::beginGroup()
{
    releaseAll(decoding_);
    decodingOpen_ = true;
}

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
    const int chromaWidth = (picture.width + 1) / 2;
    const int chromaHeight = (picture.height + 1) / 2;
    stored->timestamp = timestamp;
    stored->width = picture.width;
    stored->height = picture.height;
    stored->bytes.resize(size_t(picture.width) * size_t(picture.height) +
                         2 * size_t(chromaWidth) * size_t(chromaHeight));
    uint8_t* out = stored->bytes.data();
    const int widths[3] = {picture.width, chromaWidth, chromaWidth};
    const int heights[3] = {picture.height, chromaHeight, chromaHeight};
    for (int plane = 0; plane < 3; ++plane) {
        for (int row = 0; row < heights[plane]; ++row) {
            std::memcpy(out, picture.planes[plane] + size_t(row) * size_t(picture.pitches[plane]),
                        size_t(widths[plane]));
            out += widths[plane];
        }
    }
    decoding_.push_back(std::move(stored));
}

void ReversePictures::finishGroup()
{
    if (!decodingOpen_)
        return;
    decodingOpen_ = false;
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
    clear();
    free_.clear();
    allocated_ = 0;
}
