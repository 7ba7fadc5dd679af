// The moving test picture of one camera channel in the sample recordings: a background in the
// channel's own colour, the channel number and the clock drawn in, a square that moves across the
// picture, and a strip of black and white cells along the bottom that stamps the picture with the
// second of the recording and the frame within that second, so that tests can read back which
// picture a decoder or a renderer showed.
#pragma once

#include <QColor>
#include <QImage>
#include <QTime>

#include <cstdint>
#include <vector>

namespace samplegen {

// Where a picture stands in its recording.
struct PatternStamp {
    int second = 0;  // whole seconds since the first picture of the recording
    int frame = 0;   // picture number within that second, from 0
};

// Number of distinct channel colours; channels above it reuse them in order.
constexpr int kPatternColours = 8;
// Cells of the bottom strip: the second (16 bits) then the frame within the second (8 bits).
constexpr int kStampSecondBits = 16;
constexpr int kStampFrameBits = 8;
constexpr int kStampCells = kStampSecondBits + kStampFrameBits;

// The background colour of channel 1, 2, ... (channel 0 counts as 1).
QColor channelColour(int channel);

// The channel (1 .. kPatternColours) whose colour lies nearest to the given one, and the squared
// RGB distance to it through distanceOut when that is not null.
int nearestChannelColour(const QColor& colour, int* distanceOut = nullptr);

// The most frequent colour of a picture, counted over coarse colour bins and returned as the mean
// of the pixels in the fullest bin: the background of a test picture whatever is drawn over it.
QColor dominantColour(const QImage& picture);

// A picture in planar YUV 4:2:0 (BT.601, limited range), the form the encoders take.
struct YuvPicture {
    int width = 0;              // even
    int height = 0;             // even
    std::vector<uint8_t> y;     // width x height
    std::vector<uint8_t> u, v;  // width / 2 x height / 2

    void resize(int w, int h);
    // Fills a rectangle with one colour (chroma over the 2 x 2 blocks it touches), clipped.
    void fill(int x, int y, int w, int h, const QColor& colour);
    // Sets only the luma of a rectangle, clipped.
    void fillLuma(int x, int y, int w, int h, uint8_t luma);
    QImage toImage() const;
};

class TestPattern {
public:
    TestPattern(int width, int height, int channel);

    // Draws the picture for one moment: the clock shows wallClock, the strip holds stamp.
    // The returned picture stays valid until the next call.
    const YuvPicture& draw(const QTime& wallClock, const PatternStamp& stamp);

    int width() const { return picture_.width; }
    int height() const { return picture_.height; }

    // Lays a texture that scrolls with time over the background, its luma varying by up to
    // amplitude (0 to 100; 0, the default, leaves the background flat). Detailed pictures make
    // encoded video as costly to decode as camera pictures, for benchmarks.
    void setDetail(int amplitude);

    // Height in pixels of the bottom strip of a picture of the given height.
    static int stripHeight(int pictureHeight);

    // Reads the strip back from an 8-bit luma plane (a decoded picture's Y plane, or any grey
    // picture). Returns false when the strip does not hold a valid stamp.
    static bool readStamp(const uint8_t* luma, int lineSize, int width, int height, PatternStamp* out);

private:
    void drawText(int x, int y, int scale, const QByteArray& text);
    void drawStrip(const PatternStamp& stamp);
    void drawMovingSquare(const PatternStamp& stamp);
    void drawTexture(const PatternStamp& stamp);

    YuvPicture picture_;
    std::vector<int8_t> texture_;  // width x height luma offsets, empty for a flat background
    int channel_;
};

}  // namespace samplegen
