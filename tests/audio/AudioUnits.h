// Frame records and voice frames for the audio tests: audio units as the readers hand them out,
// tones, and the samples the voice engine gives for a frame.
#pragma once

#include "reader/QMemUnit.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace audiotest {

using Pcm = std::vector<int16_t>;

// An audio frame record (22-byte header, then the payload) carrying bytes as its payload; the
// header's length field says declaredLength bytes (the payload's size when negative).
std::unique_ptr<QMemUnit> audioUnit(const QByteArray& bytes, int64_t declaredLength = -1);

// count samples of a tone of the given frequency and peak at 8000 samples per second.
Pcm tone(int frequency, int peak, size_t count);

// Voice frames (with headers) of pcm in a voice engine mode, samplesPerFrame samples each.
std::vector<QByteArray> encodeFrames(int mode, const Pcm& pcm, size_t samplesPerFrame);

// What a fresh decoder state of mode gives for each frame in turn, all frames appended.
Pcm decodeFrames(int mode, const std::vector<QByteArray>& frames);

// Signal-to-noise ratio in decibels of decoded against source over their common length.
double snrDb(const Pcm& source, const Pcm& decoded);

}  // namespace audiotest
