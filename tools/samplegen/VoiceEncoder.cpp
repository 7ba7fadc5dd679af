// Tone generation and voice-frame encoding. G.711 and G.726 go through libavcodec's encoders as
// one continuous stream per channel, cut into 320-sample frames (the codecs keep their state from
// frame to frame, as the recorder's engine does); DVI4 blocks come from the platform layer's
// encoder, whose predictor carries over from block to block.
#include "tools/samplegen/VoiceEncoder.h"

#include "platform/Dvi4Adpcm.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <vector>

namespace samplegen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A 320-sample frame therefore takes 320 * 5 / 8 = 200 bytes.
constexpr int kG726BitsPerSample = 5;  // 40 kbit/s at 8000 samples per second

const char* libavcodecEncoderName(VoiceCodec codec)
{
    switch (codec) {
    case VoiceCodec::ALaw:
        return "pcm_alaw";
    case VoiceCodec::MuLaw:
        return "pcm_mulaw";
    case VoiceCodec::G726Msb:
        return "g726";
    case VoiceCodec::G726Lsb:
        return "g726le";
    case VoiceCodec::Dvi4:
        // DVI4 does not go through libavcodec, so State::open() must not be called for it.
        return nullptr;
    }
    return nullptr;
}

// Payload bytes of one 320-sample frame.
int payloadBytes(VoiceCodec codec)
{
    switch (codec) {
    case VoiceCodec::ALaw:
    case VoiceCodec::MuLaw:
        // G.711 stores one byte per sample.
        return kVoiceFrameSamples;
    case VoiceCodec::G726Msb:
    case VoiceCodec::G726Lsb:
        return kVoiceFrameSamples * kG726BitsPerSample / 8;
    case VoiceCodec::Dvi4:
        return 4 + kVoiceFrameSamples / 2;
    }
    return 0;
}

}  // namespace

uint8_t audioCodeOf(VoiceCodec codec)
{
    switch (codec) {
    case VoiceCodec::ALaw:
        return 4;
    case VoiceCodec::MuLaw:
        return 5;
    case VoiceCodec::G726Msb:
        return 6;
    case VoiceCodec::G726Lsb:
        return 0;
    case VoiceCodec::Dvi4:
        return 2;
    }
    return 0;
}

const char* voiceCodecName(VoiceCodec codec)
{
    switch (codec) {
    case VoiceCodec::ALaw:
        return "alaw";
    case VoiceCodec::MuLaw:
        return "mulaw";
    case VoiceCodec::G726Msb:
        return "g726";
    case VoiceCodec::G726Lsb:
        return "g726le";
    case VoiceCodec::Dvi4:
        return "dvi4";
    }
    return "";
}

bool voiceCodecFromName(const QByteArray& name, VoiceCodec* out)
{
    // A codec missing from this list cannot be found by name, so a new enum value must be added
    // here as well as in voiceCodecName.
    const VoiceCodec all[] = {VoiceCodec::ALaw, VoiceCodec::MuLaw, VoiceCodec::G726Msb, VoiceCodec::G726Lsb,
                              VoiceCodec::Dvi4};
    for (VoiceCodec c : all) {
        // The match is exact, including case. *out is written only on a match, so a caller's
        // default survives an unknown name.
        if (name == voiceCodecName(c)) {
            *out = c;
            return true;
        }
    }
    return false;
}

int toneFrequency(int channel)
{
    // Channel 1 gives 400 Hz, channel 2 gives 500 Hz and so on, so channels can be told apart by
    // pitch. Numbers below 1 count as 1.
    return 300 + 100 * (channel < 1 ? 1 : channel);
}

QByteArray voiceFrameHeader(int payloadBytes)
{
    // The length is counted in 16-bit words: a G.726 payload of 200 bytes gives 100, stored as the
    // bytes 0x64 0x00. Writing marker and length byte by byte, low byte first, makes the header
    // independent of the host's byte order.
    const uint16_t words = static_cast<uint16_t>(payloadBytes / 2);
    const char header[kVoiceHeaderBytes] = {static_cast<char>(kVoiceFrameMarker & 0xFF),
                                            static_cast<char>(kVoiceFrameMarker >> 8),
                                            static_cast<char>(words & 0xFF), static_cast<char>(words >> 8)};
    return QByteArray(header, kVoiceHeaderBytes);
}

// Each successful open() installs a new State, so phase, codec history and pending bytes start
// afresh with every stream.
struct VoiceEncoder::State {
    VoiceCodec codec = VoiceCodec::ALaw;
    double phase = 0;
    // Radians the tone advances per sample.
    double phaseStep = 0;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    QByteArray pending;  // encoded bytes not yet cut into frames
    ::Dvi4Encoder dvi;

    ~State()
    {
        // The pointers stay null for DVI4 or after a failed open(), which these functions accept.
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }

    // The phase carries over from call to call, so the sine runs on without a jump where one block
    // meets the next.
    void tone(int16_t* samples, int count)
    {
        for (int i = 0; i < count; ++i) {
            samples[i] = static_cast<int16_t>(std::lround(kToneAmplitude * std::sin(phase)));
            phase += phaseStep;
            // Wrapping keeps the phase small, so that sin() does not lose precision in long
            // recordings. One subtraction is enough as long as the frequency stays below the
            // sample rate.
            if (phase > 2 * kPi)
                phase -= 2 * kPi;
        }
    }

    bool open()
    {
        const AVCodec* encoder = avcodec_find_encoder_by_name(libavcodecEncoderName(codec));
        if (!encoder)
            return false;
        context = avcodec_alloc_context3(encoder);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!context || !frame || !packet)
            return false;
        context->sample_fmt = AV_SAMPLE_FMT_S16;
        context->sample_rate = kVoiceSampleRate;
        av_channel_layout_default(&context->ch_layout, 1);
        // The G.726 encoder derives its bits per sample from bit rate over sample rate: 40000 /
        // 8000 = 5, which payloadBytes relies on.
        context->bit_rate = kVoiceSampleRate * kG726BitsPerSample;
        if (avcodec_open2(context, encoder, nullptr) < 0)
            return false;
        // The PCM encoders take any count; G.726 has a fixed frame size.
        const int samples = context->frame_size > 0 ? context->frame_size : kVoiceFrameSamples;
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = kVoiceSampleRate;
        frame->nb_samples = samples;
        av_channel_layout_default(&frame->ch_layout, 1);
        // The buffer size follows from the format, sample count and channel layout, so these have
        // to be set before this call.
        return av_frame_get_buffer(frame, 0) >= 0;
    }

    // Encodes one more block of tone through libavcodec into pending.
    bool encodeMore()
    {
        // The encoder may still refer to the previous block's buffer, so the frame must be made
        // writable before new samples go in.
        if (av_frame_make_writable(frame) < 0)
            return false;
        tone(reinterpret_cast<int16_t*>(frame->data[0]), frame->nb_samples);
        if (avcodec_send_frame(context, frame) < 0)
            return false;
        // Takes every packet that is ready. Any non-zero result ends the loop, including the usual
        // one that says more input is needed, so a call may add nothing to pending and still
        // succeed.
        while (avcodec_receive_packet(context, packet) == 0) {
            pending.append(reinterpret_cast<const char*>(packet->data), packet->size);
            av_packet_unref(packet);
        }
        return true;
    }
};

VoiceEncoder::VoiceEncoder() = default;
VoiceEncoder::~VoiceEncoder() = default;

bool VoiceEncoder::open(VoiceCodec codec, int frequency)
{
    auto s = std::make_unique<State>();
    s->codec = codec;
    // At 400 Hz the step is 2 * pi / 20, which makes 20 samples per period.
    s->phaseStep = 2 * kPi * frequency / kVoiceSampleRate;
    if (codec != VoiceCodec::Dvi4 && !s->open())
        return false;
    // The new state replaces the old one only on success, so after a failed open() an earlier
    // stream can still be continued.
    state_ = std::move(s);
    return true;
}

bool VoiceEncoder::nextFrame(QByteArray* frame, bool withHeader)
{
    if (!state_ || !frame)
        return false;
    QByteArray payload;
    if (state_->codec == VoiceCodec::Dvi4) {
        int16_t samples[kVoiceFrameSamples];
        // DVI4 encodes exactly one frame of samples per call, so it needs no pending buffer.
        state_->tone(samples, kVoiceFrameSamples);
        std::vector<uint8_t> block;
        state_->dvi.encodeBlock(samples, kVoiceFrameSamples, block);
        payload = QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<int>(block.size()));
    } else {
        const int bytes = payloadBytes(state_->codec);
        // The encoder's block size need not match a frame, so blocks are added until a whole frame
        // is there.
        while (state_->pending.size() < bytes) {
            if (!state_->encodeMore())
                return false;
        }
        payload = state_->pending.left(bytes);
        // Bytes beyond this frame stay in pending and begin the next one, so the encoded stream is
        // cut without loss.
        state_->pending.remove(0, bytes);
    }
    *frame = withHeader ? voiceFrameHeader(payload.size()) + payload : payload;
    return true;
}

}  // namespace samplegen
