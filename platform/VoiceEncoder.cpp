// Voice frames from PCM: libavcodec's encoders as one continuous stream, cut into frames.
#include "platform/VoiceEncoder.h"

#include "platform/Dvi4Adpcm.h"
#include "platform/VoiceEngine.h"
#include "platform/VoiceModes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>

namespace {

// Picks an encoder by the mode's table entry and turns PCM into frames that each begin with the
// engine's header. A mode with a libavcodec id goes through encodeStream() as one stream, which is
// then cut into equal payloads; a mode without one goes through encodeDvi4(), which makes one
// payload per block. Both paths fill the last frame up with silence and build their frames with
// frameOf().
constexpr int kSampleRate = 8000;

VoiceFrame frameOf(const uint8_t* payload, size_t bytes)
{
    VoiceFrame frame(HI_VOICE_HEADER_BYTES);
    hiVoiceWriteHeader(frame.data(), bytes);
    frame.insert(frame.end(), payload, payload + bytes);
    return frame;
}

// Appends every packet the encoder has ready to stream.
bool drainPackets(AVCodecContext* context, AVPacket* packet, std::vector<uint8_t>& stream)
{
    // One frame sent may yield no packet or several. EAGAIN means that the encoder wants more
    // input and EOF that its flush is complete, so both end the loop normally.
    for (;;) {
        const int result = avcodec_receive_packet(context, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        stream.insert(stream.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
}

bool sendSamples(AVCodecContext* context, AVFrame* frame, const int16_t* pcm, size_t available,
                 size_t frameSize)
{
    // The sample count, format and channel layout must be set before av_frame_get_buffer(), which
    // sizes the buffer from them. The unref below clears them, so they are set again on each call.
    frame->nb_samples = static_cast<int>(frameSize);
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = kSampleRate;
    av_channel_layout_default(&frame->ch_layout, 1);
    if (av_frame_get_buffer(frame, 0) < 0)
        return false;
    // Zeroing first leaves silence behind a short tail: with 100 samples available and a frame of
    // 160, the last 60 stay 0.
    std::memset(frame->data[0], 0, frameSize * sizeof(int16_t));
    std::memcpy(frame->data[0], pcm, std::min(available, frameSize) * sizeof(int16_t));
    const int result = avcodec_send_frame(context, frame);
    av_frame_unref(frame);
    return result >= 0;
}

// The whole of pcm as one stream from libavcodec's encoder, padded with silence to at least
// paddedCount samples and to whole encoder frames.
bool encodeStream(const VoiceModeInfo& entry, const int16_t* pcm, size_t count, size_t paddedCount,
                  std::vector<uint8_t>& stream)
{
    const AVCodec* codec = avcodec_find_encoder(entry.codecId);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // No early return from here on: the free calls at the end accept null pointers, so a partly
    // failed setup is released the same way as a full one.
    bool ok = context && frame && packet;
    if (ok) {
        context->sample_rate = kSampleRate;
        context->sample_fmt = AV_SAMPLE_FMT_S16;
        context->bit_rate = static_cast<int64_t>(entry.bitsPerCode) * kSampleRate;
        av_channel_layout_default(&context->ch_layout, 1);
        ok = avcodec_open2(context, codec, nullptr) >= 0;
    }
    if (ok) {
        // A frame_size of 0 means that the encoder takes any number of samples, so the whole
        // padded input then goes in one frame.
        const size_t frameSize =
            context->frame_size > 0 ? static_cast<size_t>(context->frame_size) : paddedCount;
        for (size_t start = 0; ok && start < paddedCount; start += frameSize) {
            const size_t available = start < count ? count - start : 0;
            // Once start passes count, available is 0 and the pointer stops at pcm + count, so the
            // frame sent is pure silence.
            ok = sendSamples(context, frame, pcm + std::min(start, count), available, frameSize) &&
                drainPackets(context, packet, stream);
        }
        // The null frame starts the flush, which brings out packets the encoder was still holding
        // back.
        ok = ok && avcodec_send_frame(context, nullptr) >= 0 && drainPackets(context, packet, stream);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return ok;
}

bool encodeDvi4(const int16_t* pcm, size_t count, size_t samplesPerFrame, std::vector<VoiceFrame>& frames)
{
    Dvi4Encoder encoder;
    std::vector<int16_t> block(samplesPerFrame);
    for (size_t start = 0; start < count; start += samplesPerFrame) {
        // Clears the previous block's samples, which would otherwise follow a short last block.
        std::fill(block.begin(), block.end(), 0);
        std::copy(pcm + start, pcm + std::min(count, start + samplesPerFrame), block.begin());
        std::vector<uint8_t> payload;
        encoder.encodeBlock(block.data(), block.size(), payload);
        frames.push_back(frameOf(payload.data(), payload.size()));
    }
    return true;
}

}  // namespace

int voiceBitsPerSample(int mode)
{
    const VoiceModeInfo* entry = findVoiceMode(mode);
    return entry ? entry->bitsPerCode : 0;
}

bool encodeVoiceFrames(int mode, const int16_t* pcm, size_t count, size_t samplesPerFrame,
                       std::vector<VoiceFrame>& frames)
{
    frames.clear();
    const VoiceModeInfo* entry = findVoiceMode(mode);
    // Each frame must end on a byte boundary for the stream to be cut: at 5 bits a sample, 8
    // samples make 5 bytes, while 4 samples make 20 bits and are refused.
    if (!entry || !pcm || samplesPerFrame == 0 || samplesPerFrame % 2 != 0 ||
        samplesPerFrame * entry->bitsPerCode % 8 != 0)
        return false;
    if (entry->codecId == AV_CODEC_ID_NONE)
        return encodeDvi4(pcm, count, samplesPerFrame, frames);
    // Rounded up, so 400 samples in frames of 160 give 3 frames and a padded length of 480.
    const size_t wanted = (count + samplesPerFrame - 1) / samplesPerFrame;
    std::vector<uint8_t> stream;
    if (!encodeStream(*entry, pcm, count, wanted * samplesPerFrame, stream))
        return false;
    const size_t frameBytes = samplesPerFrame * entry->bitsPerCode / 8;
    // Only payloads wholly present in the stream become frames, and silence encoded beyond the
    // wanted ones is dropped. At 5 bits a sample, 160 samples take 100 bytes.
    for (size_t i = 0; i < wanted && (i + 1) * frameBytes <= stream.size(); ++i)
        frames.push_back(frameOf(stream.data() + i * frameBytes, frameBytes));
    return !frames.empty() || count == 0;
}
