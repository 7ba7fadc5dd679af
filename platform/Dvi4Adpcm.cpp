// The IMA/DVI4 ADPCM step tables, the block decoder and the block encoder.
#include "platform/Dvi4Adpcm.h"

#include <algorithm>

namespace {

// Turns 4-bit codes into 16-bit samples and back. Both directions move their predictor through
// applyCode, so the encoder follows the same states the decoder will reach. The decoder starts
// each block from its header; the encoder writes its running state there and carries it on to the
// next block.
constexpr int16_t kStepSizes[kDvi4MaxStepIndex + 1] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Indexed by the code without its sign bit: small codes shrink the step, large ones widen it.
constexpr int kIndexSteps[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Applies one 4-bit code to the predictor and returns the new sample.
int16_t applyCode(Dvi4Predictor& predictor, int code)
{
    const int step = kStepSizes[predictor.stepIndex];
    // The eighth of a step is added even for code 0. With value 0 and step 7, code 6 gives 0 + 7 +
    // 3 = 10.
    int difference = step >> 3;
    if (code & 4)
        difference += step;
    if (code & 2)
        difference += step >> 1;
    if (code & 1)
        difference += step >> 2;
    const int value = (code & 8) ? predictor.value - difference : predictor.value + difference;
    predictor.value = std::clamp(value, -32768, 32767);
    // The clamp keeps the next lookup inside kStepSizes.
    predictor.stepIndex = std::clamp(predictor.stepIndex + kIndexSteps[code & 7], 0, kDvi4MaxStepIndex);
    return static_cast<int16_t>(predictor.value);
}

// The code that best moves the predictor towards sample (the standard IMA quantiser).
int chooseCode(const Dvi4Predictor& predictor, int sample)
{
    int step = kStepSizes[predictor.stepIndex];
    int difference = sample - predictor.value;
    int code = 0;
    if (difference < 0) {
        code = 8;
        difference = -difference;
    }
    for (int bit = 4; bit > 0; bit >>= 1) {
        // For a difference of 10 and step 7, bit 4 leaves 3, bit 2 (step 3) leaves 0, and the code
        // is 6.
        if (difference >= step) {
            code |= bit;
            difference -= step;
        }
        step >>= 1;
    }
    return code;
}

}  // namespace

size_t Dvi4Decoder::samplesFor(size_t payloadBytes) const
{
    return payloadBytes > kDvi4HeaderBytes ? (payloadBytes - kDvi4HeaderBytes) * 2 : 0;
}

bool Dvi4Decoder::decode(const uint8_t* payload, size_t payloadBytes, int16_t* samples, size_t capacity,
                         size_t* produced)
{
    *produced = 0;
    const size_t count = samplesFor(payloadBytes);
    // The count is tested first, so payload[2] is read only when the block is longer than its
    // header.
    if (count == 0 || count > capacity || payload[2] > kDvi4MaxStepIndex)
        return false;
    Dvi4Predictor predictor;
    predictor.value = static_cast<int16_t>(payload[0] | (payload[1] << 8));
    predictor.stepIndex = payload[2];
    const uint8_t* codes = payload + kDvi4HeaderBytes;
    for (size_t i = 0; i < count; i += 2) {
        const uint8_t byte = codes[i / 2];
        samples[i] = applyCode(predictor, byte >> 4);
        samples[i + 1] = applyCode(predictor, byte & 0x0F);
    }
    predictor_ = predictor;
    *produced = count;
    return true;
}

void Dvi4Encoder::encodeBlock(const int16_t* samples, size_t count, std::vector<uint8_t>& block)
{
    const uint16_t value = static_cast<uint16_t>(predictor_.value);
    block.push_back(static_cast<uint8_t>(value & 0xFF));
    block.push_back(static_cast<uint8_t>(value >> 8));
    block.push_back(static_cast<uint8_t>(predictor_.stepIndex));
    block.push_back(0);
    for (size_t i = 0; i + 1 < count; i += 2) {
        const int high = chooseCode(predictor_, samples[i]);
        // Applied at once, since the next code is chosen from the predictor this one leaves.
        applyCode(predictor_, high);
        const int low = chooseCode(predictor_, samples[i + 1]);
        applyCode(predictor_, low);
        block.push_back(static_cast<uint8_t>((high << 4) | low));
    }
}
