// A picture's planes copied into one buffer and viewed from it.
#include "playback/StoredPicture.h"

#include <cstring>

// Packs the Y, U and V planes back to back without the row padding the source may carry, so width
// and height alone describe the buffer. view() works out the plane offsets again from those two
// numbers, so the layout must be changed in both places together. The view points into bytes and
// holds only until the next assign() or the end of this object.
void StoredPicture::assign(const Yuv420Picture& picture, int64_t at)
{
    // Rounded up for odd sizes: a 5 x 3 picture has 3 x 2 chroma planes, so 15 + 2 * 6 = 27 bytes.
    const int chromaWidth = (picture.width + 1) / 2;
    const int chromaHeight = (picture.height + 1) / 2;
    timestamp = at;
    width = picture.width;
    height = picture.height;
    bytes.resize(size_t(picture.width) * size_t(picture.height) +
                 2 * size_t(chromaWidth) * size_t(chromaHeight));
    uint8_t* out = bytes.data();
    const int widths[3] = {picture.width, chromaWidth, chromaWidth};
    const int heights[3] = {picture.height, chromaHeight, chromaHeight};
    for (int plane = 0; plane < 3; ++plane) {
        for (int row = 0; row < heights[plane]; ++row) {
            std::memcpy(out, picture.planes[plane] + size_t(row) * size_t(picture.pitches[plane]),
                        size_t(widths[plane]));
            out += widths[plane];
        }
    }
}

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
