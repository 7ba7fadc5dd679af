// ReversePictures: the decoded pictures a channel keeps for backward play at every frame. Backward
// play reads one group of pictures at a time, from the latest group to the earliest; the decode
// thread decodes each group forward into this store and shows its pictures backward as the
// playback clock goes back: the group on screen and, decoded meanwhile, the one before it. Picture
// buffers are reused from group to group, at most a fixed number of them.
//
// Used by the channel's decode thread only.
#pragma once

#include "playback/StoredPicture.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class ReversePictures {
public:
    explicit ReversePictures(size_t maxPictures) : maxPictures_(maxPictures) { }

    // Decoding: a group starting at `start` is decoded picture by picture, then finished. The
    // store holds at most one finished group waiting besides the one shown.
    bool canDecode() const { return !nextReady_; }
    bool isDecoding() const { return decodingOpen_; }
    void beginGroup();
    // Copies a decoded picture into the group being decoded; dropped when every buffer is in use.
    void addPicture(const Yuv420Picture& picture, int64_t timestamp);
    void finishGroup();
    void abandonGroup();

    // The picture for the clock: the latest picture not after the clock in the group shown,
    // moving to the waiting group once the clock has gone below the first picture of the one
    // shown. Pictures after the clock are given back. Null when there is nothing to show.
    const StoredPicture* pictureAt(int64_t clock);
    // The moment below which the picture returned last gives way to an earlier one; -1 when none.
    int64_t nextChange() const;

    // Gives back every picture; the buffers stay for the next groups.
    void clear();
    // Gives back every picture and frees the buffers.
    void freeBuffers();
    size_t buffersInUse() const { return showing_.size() + decoding_.size(); }

private:
    using Picture = std::unique_ptr<StoredPicture>;
    void release(Picture picture);
    void releaseAll(std::deque<Picture>& pictures);

    const size_t maxPictures_;
    std::deque<Picture> showing_;   // ascending timestamps
    std::deque<Picture> decoding_;  // ascending timestamps
    bool decodingOpen_ = false;
    bool nextReady_ = false;
    std::vector<Picture> free_;
    size_t allocated_ = 0;
};
