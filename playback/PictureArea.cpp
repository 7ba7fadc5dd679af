// The centred, proportional area of a picture in its cell.
#include "playback/PictureArea.h"

#include <algorithm>
#include <cstdint>

namespace {
// a * b / c rounded to the nearest integer, without overflow for any int sizes.
int scaled(int a, int b, int c)
{
    return int((int64_t(a) * int64_t(b) + int64_t(c) / 2) / int64_t(c));
}
}  // namespace

PictureArea letterboxArea(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight)
{
    PictureArea area{0, 0, std::max(outputWidth, 0), std::max(outputHeight, 0)};
    if (outputWidth <= 0 || outputHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return area;
    // The cell is wider than the picture when outputWidth / outputHeight > pictureWidth /
    // pictureHeight: the picture then fills the height, with bars left and right.
    if (int64_t(outputWidth) * pictureHeight > int64_t(pictureWidth) * outputHeight) {
        area.width = std::clamp(scaled(outputHeight, pictureWidth, pictureHeight), 1, outputWidth);
        area.x = (outputWidth - area.width) / 2;
    } else {
        area.height = std::clamp(scaled(outputWidth, pictureHeight, pictureWidth), 1, outputHeight);
        area.y = (outputHeight - area.height) / 2;
    }
    return area;
}
