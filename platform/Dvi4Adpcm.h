// IMA/DVI4 ADPCM as the recorders store it: each block starts with a four-byte header (the
// predictor as a little-endian signed 16-bit value, the step index 0..88, a reserved byte), then
// two 4-bit codes per byte, the first sample in the high four bits. The header holds the state
// before the block's first sample, so every block decodes on its own. The encoder makes such
// blocks from PCM (for sample recordings, tests and benchmarks).
#pragma once

#include "platform/VoiceCodec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of a block header, and the largest step index.
constexpr size_t kDvi4HeaderBytes = 4;
constexpr int kDvi4MaxStepIndex = 88;

// The running state of the ADPCM predictor.
struct Dvi4Predictor {
    int value = 0;      // the predicted sample, -32768..32767
    int stepIndex = 0;  // 0..kDvi4MaxStepIndex
};

class Dvi4Decoder : public VoiceCodec {
public:
    size_t samplesFor(size_t payloadBytes) const override;
    // Refuses a block shorter than its header, with no codes, or with a step index past 88.
    bool decode(const uint8_t* payload, size_t payloadBytes, int16_t* samples, size_t capacity,
                size_t* produced) override;

    // The predictor after the last block decoded.
    const Dvi4Predictor& predictor() const { return predictor_; }

private:
    Dvi4Predictor predictor_;
};

class Dvi4Encoder {
public:
    // Encodes an even number of samples (an odd last sample is dropped) as one block with its
    // header, appended to block. The encoder's predictor carries over to the next block.
    void encodeBlock(const int16_t* samples, size_t count, std::vector<uint8_t>& block);

private:
    Dvi4Predictor predictor_;
};
