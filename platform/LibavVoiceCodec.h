// A voice codec that libavcodec decodes (G.711 A-law and mu-law, G.726 in both bit orders),
// driven through its send-packet / receive-frame interface with one decoder context per state,
// so the codec's state carries from one frame to the next.
#pragma once

#include "platform/VoiceCodec.h"

#include <libavcodec/codec_id.h>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class LibavVoiceCodec : public VoiceCodec {
public:
    // bitsPerCode: the bits of one coded sample (8 for G.711, 2 to 5 for G.726).
    LibavVoiceCodec(AVCodecID codecId, int bitsPerCode);
    ~LibavVoiceCodec() override;
    LibavVoiceCodec(const LibavVoiceCodec&) = delete;
    LibavVoiceCodec& operator=(const LibavVoiceCodec&) = delete;

    // True when the decoder opened.
    bool isOpen() const { return context_ != nullptr; }

    size_t samplesFor(size_t payloadBytes) const override;
    bool decode(const uint8_t* payload, size_t payloadBytes, int16_t* samples, size_t capacity,
                size_t* produced) override;

private:
    bool fillPacket(const uint8_t* payload, size_t payloadBytes);
    bool receiveSamples(int16_t* samples, size_t capacity, size_t* produced);
    void discardPendingFrames();

    int bitsPerCode_;
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;  // reused while libavcodec holds no other reference to it
    AVFrame* frame_ = nullptr;
};
