// Makes voice frames from 8000 Hz mono 16-bit PCM in any voice-engine mode: libavcodec's G.711
// and G.726 encoders, and our DVI4 encoder. For sample recordings, tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using VoiceFrame = std::vector<uint8_t>;

// Encodes count samples as one continuous stream in mode (see platform/VoiceEngine.h) and cuts it
// into voice frames of samplesPerFrame samples each, every frame with its four-byte header. The
// last frame is filled up with silence. samplesPerFrame must be even and a whole number of
// bytes in every mode (a multiple of 8 does). False, with no frames, for an unknown mode or
// when the encoder cannot run.
bool encodeVoiceFrames(int mode, const int16_t* pcm, size_t count, size_t samplesPerFrame,
                       std::vector<VoiceFrame>& frames);

// The bits one sample takes in mode (DVI4 blocks add their four-byte header); 0 when unknown.
int voiceBitsPerSample(int mode);
