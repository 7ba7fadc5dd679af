// Volume to amplitude conversion and the scaling of PCM samples.
#include "platform/SoundVolume.h"

#include <cmath>

// Turns a volume into an amplitude factor and multiplies PCM samples by it in place, 16-bit ones
// as little-endian byte pairs and other depths as bytes centred on 128.
double volumeGain(int32_t volume)
{
    if (volume >= kFullVolume)
        return 1.0;
    if (volume <= kSilentVolume)
        return 0.0;
    // A volume of -2000 gives 0.1, and -600 gives about 0.501.
    return std::pow(10.0, volume / 2000.0);
}

namespace {

void scale16(uint8_t* data, size_t bytes, double gain)
{
    // An odd byte left at the end is not touched.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const int16_t sample = static_cast<int16_t>(data[i] | (data[i + 1] << 8));
        const auto scaled = static_cast<int16_t>(std::lround(sample * gain));
        data[i] = static_cast<uint8_t>(scaled & 0xFF);
        data[i + 1] = static_cast<uint8_t>((static_cast<uint16_t>(scaled) >> 8) & 0xFF);
    }
}

void scale8(uint8_t* data, size_t bytes, double gain)
{
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(128 + std::lround((data[i] - 128) * gain));
}

}  // namespace

void applyVolume(uint8_t* data, size_t bytes, const WaveFormat& format, double gain)
{
    // A gain of 1 or more leaves the data as it is, so samples are never amplified past their
    // range.
    if (gain >= 1.0)
        return;
    if (format.bitsPerSample == 16)
        scale16(data, bytes, gain);
    else
        scale8(data, bytes, gain);
}
