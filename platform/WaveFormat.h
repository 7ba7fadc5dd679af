// The PCM wave format of a sound buffer, laid out as the recorders' players describe it: format
// tag, channels, sample rate, bytes per second, block alignment and bits per sample.
#pragma once

#include <cstdint>

struct WaveFormat {
    static constexpr uint16_t kPcmTag = 1;

    uint16_t formatTag = kPcmTag;
    uint16_t channels = 1;
    uint32_t samplesPerSecond = 8000;
    uint32_t bytesPerSecond = 16000;
    uint16_t blockAlign = 2;
    uint16_t bitsPerSample = 16;

    // PCM, 1 or 2 channels, 8 (unsigned) or 16 (signed little-endian) bits, a rate from 1000 to
    // 192000 Hz, and block alignment and bytes per second that agree with those.
    bool isValid() const
    {
        const bool known = formatTag == kPcmTag && (channels == 1 || channels == 2) &&
            (bitsPerSample == 8 || bitsPerSample == 16) && samplesPerSecond >= 1000 &&
            samplesPerSecond <= 192000;
        return known && blockAlign == channels * bitsPerSample / 8 &&
            bytesPerSecond == samplesPerSecond * blockAlign;
    }
};
