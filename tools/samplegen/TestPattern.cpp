// Drawing and reading back the per-channel test pictures of the sample recordings. Pictures are
// drawn straight into YUV planes, and text with a small built-in bitmap font, so that neither a
// colour conversion per picture nor a font system (nor a GUI application) is needed.
#include "tools/samplegen/TestPattern.h"

#include <algorithm>
#include <array>
#include <vector>

namespace samplegen {

namespace {

// Background colours, chosen far apart in hue so that a decoded picture tells its channel.
const std::array<QRgb, kPatternColours> kChannelColours = {
    qRgb(210, 40, 40),    // 1 red
    qRgb(40, 180, 60),    // 2 green
    qRgb(40, 70, 210),    // 3 blue
    qRgb(225, 205, 40),   // 4 yellow
    qRgb(200, 50, 200),   // 5 magenta
    qRgb(40, 190, 205),   // 6 cyan
    qRgb(240, 130, 30),   // 7 orange
    qRgb(128, 128, 128),  // 8 grey
};

// 5 x 7 glyphs, one byte per row, the five low bits are the pixels from left to right.
struct Glyph {
    char character;
    // Rows run from top to bottom, and drawText tests 0x10 >> col, so bit 4 is the leftmost pixel.
    // The 0x11 rows of 'H' light columns 0 and 4, its two uprights.
    uint8_t rows[7];
};

// The table holds the characters draw() needs for "CH", the channel digits and the hh:mm:ss clock.
// Any other character comes out as a blank gap, so new label text needs its glyphs added here
// first.
const Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// One empty column after each glyph keeps neighbouring characters apart.
constexpr int kGlyphAdvance = kGlyphWidth + 1;
// The strip: a white guard cell, the stamp bits (most significant first), a black guard cell.
constexpr int kStripCells = kStampCells + 2;
// Luma thresholds of a readable cell: below kDarkLuma is black, above kLightLuma white.
constexpr int kDarkLuma = 90;
// Means from 90 to 165 count as neither colour, so readStamp rejects the picture instead of
// guessing a bit. Drawn cells have luma 16 or 235, which leaves a wide margin on both sides for
// coding noise.
constexpr int kLightLuma = 165;
// Seconds the moving square takes to cross the picture one way.
constexpr int kCrossingSeconds = 4;

const Glyph* findGlyph(char c)
{
    for (const Glyph& g : kGlyphs) {
        if (g.character == c)
            return &g;
    }
    return nullptr;
}

int colourIndex(int channel)
{
    const int c = channel < 1 ? 1 : channel;
    // Channels wrap around after the eighth: channel 9 gives index 0, red again.
    return (c - 1) % kPatternColours;
}

// The square root is left out because only the order of distances matters. The largest result, 3 *
// 255 * 255 = 195075, fits an int easily.
int squaredDistance(QRgb a, const QColor& b)
{
    const int dr = qRed(a) - b.red();
    const int dg = qGreen(a) - b.green();
    const int db = qBlue(a) - b.blue();
    return dr * dr + dg * dg + db * db;
}

// Mean luma of the middle half of a cell, so that ringing at the cell edges does not count.
int cellLuma(const uint8_t* luma, int lineSize, int x0, int x1, int y0, int y1)
{
    // A quarter is cut from each side, so a cell 24 pixels wide is averaged over its middle 12.
    // Below 4 pixels the division gives 0 and the whole cell counts.
    const int qx = (x1 - x0) / 4;
    const int qy = (y1 - y0) / 4;
    long sum = 0;
    long count = 0;
    for (int y = y0 + qy; y < y1 - qy; ++y) {
        for (int x = x0 + qx; x < x1 - qx; ++x) {
            sum += luma[static_cast<long>(y) * lineSize + x];
            ++count;
        }
    }
    // An empty area gives -1, which no real mean can be and which readStamp treats as unreadable.
    return count ? static_cast<int>(sum / count) : -1;
}

}  // namespace

QColor channelColour(int channel)
{
    return QColor(kChannelColours[colourIndex(channel)]);
}

// The strict comparison lets the lower channel win a tie. Since colours repeat, a picture of
// channel 9 is reported as channel 1.
int nearestChannelColour(const QColor& colour, int* distanceOut)
{
    int best = 0;
    int bestDistance = squaredDistance(kChannelColours[0], colour);
    for (int i = 1; i < kPatternColours; ++i) {
        const int d = squaredDistance(kChannelColours[i], colour);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (distanceOut)
        *distanceOut = bestDistance;
    return best + 1;
}

QColor dominantColour(const QImage& picture)
{
    // The conversion guarantees 32-bit pixels, without which the scan lines could not be read as
    // QRgb below.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    constexpr int kBins = 8 * 8 * 8;
    std::vector<long> count(kBins, 0);
    std::vector<long> sumR(kBins, 0), sumG(kBins, 0), sumB(kBins, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            // The top three bits of each component pick one of 512 bins. Red (210, 40, 40) gives 6
            // * 64 + 1 * 8 + 1 = 393.
            const int bin = (r >> 5) * 64 + (g >> 5) * 8 + (b >> 5);
            ++count[bin];
            sumR[bin] += r;
            sumG[bin] += g;
            sumB[bin] += b;
        }
    }
    const auto fullest = std::max_element(count.begin(), count.end()) - count.begin();
    // The fullest bin is empty only when the picture has no pixels. The invalid colour returned
    // then also avoids a division by zero.
    if (count[fullest] == 0)
        return QColor();
    const long n = count[fullest];
    // Averaging the real values in the bin gives a finer answer than the bin's own steps of 32.
    return QColor(int(sumR[fullest] / n), int(sumG[fullest] / n), int(sumB[fullest] / n));
}

void YuvPicture::resize(int w, int h)
{
    width = w;
    height = h;
    // Luma 16 with chroma 128 is black in limited range. assign() overwrites the old contents, so
    // nothing survives a resize.
    y.assign(static_cast<size_t>(w) * h, 16);
    u.assign(static_cast<size_t>(w / 2) * (h / 2), 128);
    v.assign(static_cast<size_t>(w / 2) * (h / 2), 128);
}

void YuvPicture::fillLuma(int x, int top, int w, int h, uint8_t luma)
{
    const int x0 = std::max(0, x), y0 = std::max(0, top);
    const int x1 = std::min(width, x + w), y1 = std::min(height, top + h);
    // The test x0 < x1 matters when the rectangle lies wholly left or right of the picture:
    // std::fill would otherwise get a reversed range.
    for (int row = y0; row < y1 && x0 < x1; ++row)
        std::fill(y.begin() + row * width + x0, y.begin() + row * width + x1, luma);
}

void YuvPicture::fill(int x, int top, int w, int h, const QColor& colour)
{
    const int r = colour.red(), g = colour.green(), b = colour.blue();
    // The BT.601 weights are scaled by 256, and the added 128 rounds. White gives (220 * 255 +
    // 128) >> 8 = 219, plus 16 is 235; black gives 16.
    fillLuma(x, top, w, h, static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16));
    // The weights of each chroma sum add up to zero, so every grey, black and white included,
    // lands on the neutral value 128.
    const uint8_t cb = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    const uint8_t cr = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    const int cw = width / 2, ch = height / 2;
    const int x0 = std::max(0, x / 2), y0 = std::max(0, top / 2);
    // The end is rounded up and the start down so that partly covered blocks are included: x = 3,
    // w = 2 fills chroma columns 1 and 2, which colour pixels 2 to 5.
    const int x1 = std::min(cw, (x + w + 1) / 2), y1 = std::min(ch, (top + h + 1) / 2);
    for (int row = y0; row < y1 && x0 < x1; ++row) {
        std::fill(u.begin() + row * cw + x0, u.begin() + row * cw + x1, cb);
        std::fill(v.begin() + row * cw + x0, v.begin() + row * cw + x1, cr);
    }
}

QImage YuvPicture::toImage() const
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < width; ++col) {
            // Each chroma sample serves a block of 2 x 2 pixels, hence the halved row and column.
            // The integer weights undo those of fill(), apart from rounding.
            const int c = y[row * width + col] - 16;
            const int d = u[(row / 2) * (width / 2) + col / 2] - 128;
            const int e = v[(row / 2) * (width / 2) + col / 2] - 128;
            // Some YUV combinations lie outside the RGB cube, so each component is clamped before
            // it is packed into a byte.
            line[col] = qRgb(std::clamp((298 * c + 409 * e + 128) >> 8, 0, 255),
                             std::clamp((298 * c - 100 * d - 208 * e + 128) >> 8, 0, 255),
                             std::clamp((298 * c + 516 * d + 128) >> 8, 0, 255));
        }
    }
    return image;
}

TestPattern::TestPattern(int width, int height, int channel) : channel_(channel)
{
    // Clearing the lowest bit rounds odd sizes down, 641 to 640, because the chroma planes need
    // even dimensions. width() and height() report the rounded size.
    picture_.resize(width & ~1, height & ~1);
}

int TestPattern::stripHeight(int pictureHeight)
{
    // Drawing and reading both take the strip height from here, so a change moves both together. A
    // height of 480 gives 40 rows; below 96 the minimum of 8 applies.
    return std::max(8, pictureHeight / 12);
}

const YuvPicture& TestPattern::draw(const QTime& wallClock, const PatternStamp& stamp)
{
    // The order of the steps matters. The full repaint wipes the previous picture, and the texture
    // adds to the luma in place, so it must follow the repaint or offsets would pile up. Square,
    // labels and strip come later so that the texture does not disturb them, and the strip is last
    // so that nothing covers its cells.
    picture_.fill(0, 0, picture_.width, picture_.height, channelColour(channel_));
    drawTexture(stamp);
    drawMovingSquare(stamp);

    const int scale = std::max(1, picture_.height / 72);
    const int margin = std::max(2, picture_.height / 24);
    const int boxHeight = (kGlyphHeight + 2) * scale;

    const QByteArray label = "CH" + QByteArray::number(channel_);
    // Each character takes six font columns, and one more is the left border: "CH1" needs 3 * 6 +
    // 1 = 19 columns times scale.
    picture_.fill(margin, margin, (label.size() * kGlyphAdvance + 1) * scale, boxHeight, Qt::black);
    drawText(margin + scale, margin + scale, scale, label);

    const QByteArray clock = wallClock.toString("hh:mm:ss").toLatin1();
    const int clockWidth = (clock.size() * kGlyphAdvance + 1) * scale;
    // On a narrow picture the clock box starts at the left edge instead of at a negative position.
    const int clockX = std::max(0, picture_.width - margin - clockWidth);
    picture_.fill(clockX, margin, clockWidth, boxHeight, Qt::black);
    drawText(clockX + scale, margin + scale, scale, clock);

    drawStrip(stamp);
    return picture_;
}

void TestPattern::setDetail(int amplitude)
{
    texture_.clear();
    amplitude = std::clamp(amplitude, 0, 100);
    if (amplitude == 0)
        return;
    // Blocks of 4 x 4 pixels of pseudo-random brightness, different for every channel.
    constexpr int kBlock = 4;
    texture_.resize(static_cast<size_t>(picture_.width) * picture_.height);
    // The seed depends on the channel alone, so the same channel, size and amplitude give the same
    // texture on every run.
    uint32_t seed = 0x9E3779B9u * static_cast<uint32_t>(channel_ + 1);
    const int blocksAcross = (picture_.width + kBlock - 1) / kBlock;
    std::vector<int8_t> blocks(static_cast<size_t>(blocksAcross) * ((picture_.height + kBlock - 1) / kBlock));
    for (int8_t& b : blocks) {
        seed = seed * 1664525u + 1013904223u;
        // The upper bits are used because the low bits of such a generator repeat quickly. With
        // amplitude 100 the remainder runs from 0 to 200 and the offset from -100 to 100, which
        // fits int8_t.
        b = static_cast<int8_t>(static_cast<int>((seed >> 16) % (2 * amplitude + 1)) - amplitude);
    }
    for (int row = 0; row < picture_.height; ++row) {
        for (int col = 0; col < picture_.width; ++col)
            texture_[static_cast<size_t>(row) * picture_.width + col] =
                blocks[(row / kBlock) * blocksAcross + col / kBlock];
    }
}

void TestPattern::drawTexture(const PatternStamp& stamp)
{
    if (texture_.empty())
        return;
    // The texture pans two pixels a picture, as a camera turning slowly would see it.
    const int shift = (stamp.second * 64 + stamp.frame) * 2 % picture_.width;
    for (int row = 0; row < picture_.height; ++row) {
        uint8_t* luma = picture_.y.data() + static_cast<size_t>(row) * picture_.width;
        const int8_t* offsets = texture_.data() + static_cast<size_t>(row) * picture_.width;
        for (int col = 0; col < picture_.width; ++col) {
            // Columns pushed past the right edge wrap to the left, so the pan never runs out of
            // texture. It depends only on the stamp, and equal stamps give equal pictures.
            const int source = (col + shift) % picture_.width;
            // Clamping keeps the sum within limited-range luma. Chroma is left alone, so the
            // channel keeps its hue.
            luma[col] = static_cast<uint8_t>(std::clamp(luma[col] + offsets[source], 16, 235));
        }
    }
}

void TestPattern::drawText(int x, int y, int scale, const QByteArray& text)
{
    constexpr uint8_t kWhiteLuma = 235;
    for (char c : text) {
        const Glyph* glyph = findGlyph(c);
        // A character without a glyph skips the loop but still advances x. Only luma is set, so
        // the text is white because the box beneath it has neutral chroma.
        for (int row = 0; glyph && row < kGlyphHeight; ++row) {
            for (int col = 0; col < kGlyphWidth; ++col) {
                if (glyph->rows[row] & (0x10 >> col))
                    picture_.fillLuma(x + col * scale, y + row * scale, scale, scale, kWhiteLuma);
            }
        }
        x += kGlyphAdvance * scale;
    }
}

void TestPattern::drawMovingSquare(const PatternStamp& stamp)
{
    const int side = std::max(4, picture_.height / 4);
    const int travel = std::max(1, picture_.width - side);
    // Position along a back-and-forth path; the frame number moves it within the second.
    const int stepsPerCrossing = kCrossingSeconds * 64;
    const int step = (stamp.second * 64 + std::min(stamp.frame, 63)) % (2 * stepsPerCrossing);
    // The path is a triangle wave over 512 steps, 8 seconds there and back. Step 300 is past the
    // turn at 256 and maps to 512 - 300 = 212.
    const int along = step < stepsPerCrossing ? step : 2 * stepsPerCrossing - step;
    const int x = static_cast<int>(static_cast<long>(travel) * along / stepsPerCrossing);
    const int band = picture_.height - stripHeight(picture_.height) - side;
    // Channels with an odd colour index run lower. At height 480 the strip is 40 and the square
    // 120, so band is 320 and y is 106 or 212.
    const int y = band / 3 + (band / 3) * (colourIndex(channel_) % 2);
    picture_.fill(x, y, side, side, QColor(245, 245, 245));
    picture_.fill(x + side / 4, y + side / 4, side / 2, side / 2, QColor(20, 20, 20));
}

void TestPattern::drawStrip(const PatternStamp& stamp)
{
    const int h = stripHeight(picture_.height);
    const int top = picture_.height - h;
    // Second 3, frame 5 packs to 0x000305. The masks make the second wrap at 65536 and the frame
    // at 256, so neither can spill into the other field.
    const uint32_t bits = (static_cast<uint32_t>(stamp.second & 0xFFFF) << kStampFrameBits) |
        static_cast<uint32_t>(stamp.frame & 0xFF);
    for (int cell = 0; cell < kStripCells; ++cell) {
        bool white;
        if (cell == 0)
            white = true;
        else if (cell == kStripCells - 1)
            white = false;
        else
            white = (bits >> (kStampCells - cell)) & 1u;
        // Multiplying before dividing spreads the spare pixels over the cells, so the last one
        // ends exactly at the picture's edge. readStamp must use the same formula to find the same
        // cells.
        const int x0 = cell * picture_.width / kStripCells;
        const int x1 = (cell + 1) * picture_.width / kStripCells;
        picture_.fill(x0, top, x1 - x0, h, white ? Qt::white : Qt::black);
    }
}

bool TestPattern::readStamp(const uint8_t* luma, int lineSize, int width, int height, PatternStamp* out)
{
    // Fewer pixels across than the 26 cells would leave some cells empty.
    if (!luma || !out || width < kStripCells || height < 16 || lineSize < width)
        return false;
    const int h = stripHeight(height);
    const int top = height - h;
    uint32_t bits = 0;
    for (int cell = 0; cell < kStripCells; ++cell) {
        const int x0 = cell * width / kStripCells;
        const int x1 = (cell + 1) * width / kStripCells;
        const int value = cellLuma(luma, lineSize, x0, x1, top, height);
        const bool white = value > kLightLuma;
        if (!white && (value < 0 || value >= kDarkLuma))
            return false;  // neither clearly black nor clearly white: no strip here
        // The two guard cells differ, so a plain dark area fails at the first and a plain bright
        // one at the last.
        if (cell == 0 && !white)
            return false;
        if (cell == kStripCells - 1 && white)
            return false;
        // Bits arrive most significant first, matching drawStrip, and the guards are left out of
        // the value.
        if (cell > 0 && cell < kStripCells - 1)
            bits = (bits << 1) | (white ? 1u : 0u);
    }
    // The result is written only after every cell has passed, so a failed read leaves *out
    // unchanged.
    out->second = static_cast<int>(bits >> kStampFrameBits);
    out->frame = static_cast<int>(bits & 0xFF);
    return true;
}

}  // namespace samplegen
