// Volume in hundredths of a decibel, as sound buffers take it: 0 is the samples as they are,
// kSilentVolume (-100 dB) and below is silence. Applies such a volume to PCM samples.
#pragma once

#include "platform/WaveFormat.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t kFullVolume = 0;
constexpr int32_t kSilentVolume = -10000;

// The amplitude factor of a volume: 10^(volume / 2000), 1 at full volume, 0 at kSilentVolume.
double volumeGain(int32_t volume);

// Scales bytes of PCM in format by gain in place (16-bit samples signed, 8-bit ones around 128),
// rounding to the nearest value.
void applyVolume(uint8_t* data, size_t bytes, const WaveFormat& format, double gain);
