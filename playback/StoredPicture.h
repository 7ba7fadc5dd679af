// StoredPicture: a decoded picture in planar 4:2:0 in one buffer of its own, with its timestamp,
// for whoever keeps a picture beyond the decoder's call (backward play, the hand-over to drawing).
// Its buffer is kept and reused when a picture of the same size or smaller is stored again.
#pragma once

#include "playback/VideoDecoder.h"

#include <cstdint>
#include <vector>

struct StoredPicture {
    int64_t timestamp = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    // Copies the picture's planes in.
    void assign(const Yuv420Picture& picture, int64_t at);
    bool isEmpty() const { return width <= 0 || height <= 0; }
    Yuv420Picture view() const;
};
