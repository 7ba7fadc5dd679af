// Volumes in hundredths of a decibel and their effect on 16-bit and 8-bit samples.
#include "platform/SoundVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Expected gains follow 10^(volume / 2000), so -602 gives about 0.5; volumes above 0 are held at
// 1.0, and -10000 or lower gives exactly silence.
TEST(SoundVolume, GainFollowsTheDecibels)
{
    struct Case {
        int32_t volume;
        double gain;
    };
    const Case cases[] = {
        {0, 1.0},      {100, 1.0},     // full volume, and above it
        {-2000, 0.1},  {-4000, 0.01},  // 20 dB is a tenth of the amplitude
        {-602, 0.5},   {-1204, 0.25},  // 6.02 dB halves it
        {-10000, 0.0}, {-20000, 0.0},  // silence
    };
    for (const Case& c : cases)
        EXPECT_NEAR(volumeGain(c.volume), c.gain, 1e-3) << c.volume;
    // The 1e-3 tolerance above cannot tell a tiny gain from zero, so these two checks pin the last
    // step before silence: -9999 gives about 0.00001, not 0.
    EXPECT_GT(volumeGain(-9999), 0.0);
    EXPECT_LT(volumeGain(-9999), 1e-4);
}

// Lays the values out low byte first, whatever the host's byte order: -1000 is 0xFC18 and becomes
// 0x18, 0xFC.
std::vector<uint8_t> samples16(const std::vector<int16_t>& values)
{
    std::vector<uint8_t> bytes;
    for (const int16_t v : values) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    }
    return bytes;
}

TEST(SoundVolume, ScalesSixteenBitSamples)
{
    WaveFormat format;
    std::vector<uint8_t> bytes = samples16({1000, -1000, 32767, -32768, 5, 0});
    applyVolume(bytes.data(), bytes.size(), format, 0.1);
    // Results round to nearest, halves away from zero: 3276.7 becomes 3277 and 0.5 becomes 1.
    EXPECT_EQ(bytes, samples16({100, -100, 3277, -3277, 1, 0}));

    bytes = samples16({1234, -4321});
    applyVolume(bytes.data(), bytes.size(), format, 1.0);
    EXPECT_EQ(bytes, samples16({1234, -4321}));
    applyVolume(bytes.data(), bytes.size(), format, 0.0);
    EXPECT_EQ(bytes, samples16({0, 0}));
}

TEST(SoundVolume, ScalesEightBitSamplesAroundTheMiddle)
{
    WaveFormat format;
    format.bitsPerSample = 8;
    format.blockAlign = 1;
    format.bytesPerSecond = 8000;
    std::vector<uint8_t> bytes = {128, 228, 28, 255, 0};
    applyVolume(bytes.data(), bytes.size(), format, 0.5);
    // Eight-bit samples are unsigned with silence at 128, so only the distance from 128 is scaled:
    // 255 is 127 above, 63.5 rounds to 64, giving 192.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{128, 178, 78, 192, 64}));
}

}  // namespace
