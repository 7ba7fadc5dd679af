// libavcodec's G.711 and G.726 decoders behind the voice codec interface.
#include "platform/LibavVoiceCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>

namespace {
// Turns coded voice payloads into 16-bit mono samples with one libavcodec decoder per object.
// decode copies the payload into packet_, sends it, then drains the resulting frames into the
// caller's array. Payloads must arrive in stream order, since G.726 adapts to what it decoded
// before. When the constructor cannot open the decoder, context_ stays null and decode refuses
// every payload.
constexpr int kSampleRate = 8000;
}

LibavVoiceCodec::LibavVoiceCodec(AVCodecID codecId, int bitsPerCode) : bitsPerCode_(bitsPerCode)
{
    const AVCodec* codec = avcodec_find_decoder(codecId);
    if (!codec)
        return;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    // packet_ and frame_ may be set here while the context is not; the destructor frees them.
    if (!context || !packet_ || !frame_) {
        avcodec_free_context(&context);
        return;
    }
    context->sample_rate = kSampleRate;
    av_channel_layout_default(&context->ch_layout, 1);
    // Set before the decoder opens, because G.726 takes its code size from this field at that
    // point.
    context->bits_per_coded_sample = bitsPerCode;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return;
    }
    // Stored only once opened, so a non-null context_ means a usable decoder.
    context_ = context;
}

LibavVoiceCodec::~LibavVoiceCodec()
{
    avcodec_free_context(&context_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
}

size_t LibavVoiceCodec::samplesFor(size_t payloadBytes) const
{
    // Rounds down: 160 bytes give 160 samples at 8 bits and 640 at 2 bits, while 100 bytes at 3
    // bits give 266.
    return payloadBytes * 8 / static_cast<size_t>(bitsPerCode_);
}

bool LibavVoiceCodec::decode(const uint8_t* payload, size_t payloadBytes, int16_t* samples, size_t capacity,
                             size_t* produced)
{
    *produced = 0;
    // The upper bound lets payload plus padding fit the int sizes libavcodec takes.
    if (!context_ || payloadBytes == 0 || payloadBytes > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    if (!fillPacket(payload, payloadBytes))
        return false;
    if (avcodec_send_packet(context_, packet_) < 0)
        return false;
    return receiveSamples(samples, capacity, produced);
}

// Copies the payload into the packet's own buffer with the zeroed padding libavcodec's bit
// readers may touch, so that nothing past the caller's bytes is ever read.
bool LibavVoiceCodec::fillPacket(const uint8_t* payload, size_t payloadBytes)
{
    const int size = static_cast<int>(payloadBytes);
    // The decoder may still hold a reference to the last buffer; overwriting it then would change
    // data in use, so a new one is allocated.
    const bool reusable = packet_->buf && av_buffer_is_writable(packet_->buf) &&
        packet_->buf->size >= payloadBytes + AV_INPUT_BUFFER_PADDING_SIZE;
    if (reusable) {
        packet_->data = packet_->buf->data;
        packet_->size = size;
    } else {
        av_packet_unref(packet_);
        if (av_new_packet(packet_, size) < 0)
            return false;
    }
    std::memcpy(packet_->data, payload, payloadBytes);
    std::memset(packet_->data + payloadBytes, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return true;
}

bool LibavVoiceCodec::receiveSamples(int16_t* samples, size_t capacity, size_t* produced)
{
    for (;;) {
        const int result = avcodec_receive_frame(context_, frame_);
        // The decoder has given all it can until the next packet: the normal end, even when no
        // sample came out.
        if (result == AVERROR(EAGAIN))
            return true;
        if (result < 0)
            return false;
        const size_t count = static_cast<size_t>(frame_->nb_samples);
        // *produced never exceeds capacity, as each earlier frame passed this test, so the
        // subtraction cannot wrap.
        const bool fits = frame_->format == AV_SAMPLE_FMT_S16 && frame_->ch_layout.nb_channels == 1 &&
            count <= capacity - *produced;
        if (fits)
            std::memcpy(samples + *produced, frame_->data[0], count * sizeof(int16_t));
        av_frame_unref(frame_);
        if (!fits) {
            // Frames left in the decoder would otherwise come out as the start of the next
            // payload's samples.
            discardPendingFrames();
            return false;
        }
        *produced += count;
    }
}

// Leaves the decoder ready for the next packet after a frame that was refused half-way.
void LibavVoiceCodec::discardPendingFrames()
{
    while (avcodec_receive_frame(context_, frame_) >= 0)
        av_frame_unref(frame_);
}
