// The codec behind one voice-engine state: turns the payload of one voice frame into 16-bit PCM,
// keeping whatever state the codec carries from one frame to the next.
#pragma once

#include <cstddef>
#include <cstdint>

class VoiceCodec {
public:
    virtual ~VoiceCodec() = default;

    // The number of samples a payload of this many bytes decodes to.
    virtual size_t samplesFor(size_t payloadBytes) const = 0;

    // Decodes payloadBytes bytes into at most capacity samples; false when the payload cannot be
    // decoded. Reads nothing outside the payload and writes nothing past capacity.
    virtual bool decode(const uint8_t* payload, size_t payloadBytes, int16_t* samples, size_t capacity,
                        size_t* produced) = 0;
};
