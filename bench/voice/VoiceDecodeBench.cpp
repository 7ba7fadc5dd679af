// Decoding speed of the voice engine, mode by mode: a minute of voice-like audio encoded in
// 320-sample voice frames, decoded frame by frame by HI_VOICE_DecodeFrame and, where libavcodec
// has the codec, by libavcodec's own send-packet / receive-frame interface over the same
// payloads (each frame's samples copied out, as any caller must). Rounds of the two alternate
// (their order swapping every round), timed by the thread's CPU clock so that other processes
// disturb the figures less. Prints the best round of each in samples per second, the median over
// the rounds of the ratio ours / libavcodec within one round (rounds next to each other see the
// same load), and the multiple of real time (8000 samples per second). A wrapper passes when
// that median is at least 1 less kNoise: the two runs then do the same work at the same speed.
#include "platform/VoiceEncoder.h"
#include "platform/VoiceEngine.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kSampleRate = 8000;
constexpr size_t kSamplesPerFrame = 320;
constexpr size_t kSeconds = 60;
constexpr int kRounds = 21;
constexpr double kOwnCodeGoal = 100.0;  // times real time, for codecs that are our own code
constexpr double kNoise = 0.03;         // round-to-round spread of equal work on a busy machine

struct ModeCase {
    const char* name;
    int mode;
    AVCodecID codec;  // AV_CODEC_ID_NONE: our own decoder, nothing to compare with
    int bitsPerCode;
};

const ModeCase kModes[] = {
    {"G.711 A-law", HI_VOICE_MODE_G711A, AV_CODEC_ID_PCM_ALAW, 8},
    {"G.711 mu-law", HI_VOICE_MODE_G711U, AV_CODEC_ID_PCM_MULAW, 8},
    {"IMA/DVI4 ADPCM", HI_VOICE_MODE_DVI4, AV_CODEC_ID_NONE, 4},
    {"G.726-16 LSB first", HI_VOICE_MODE_G726_16K, AV_CODEC_ID_ADPCM_G726LE, 2},
    {"G.726-24 LSB first", HI_VOICE_MODE_G726_24K, AV_CODEC_ID_ADPCM_G726LE, 3},
    {"G.726-32 LSB first", HI_VOICE_MODE_G726_32K, AV_CODEC_ID_ADPCM_G726LE, 4},
    {"G.726-40 LSB first", HI_VOICE_MODE_G726_40K, AV_CODEC_ID_ADPCM_G726LE, 5},
    {"G.726-16 MSB first", HI_VOICE_MODE_G726_16K_MSB, AV_CODEC_ID_ADPCM_G726, 2},
    {"G.726-24 MSB first", HI_VOICE_MODE_G726_24K_MSB, AV_CODEC_ID_ADPCM_G726, 3},
    {"G.726-32 MSB first", HI_VOICE_MODE_G726_32K_MSB, AV_CODEC_ID_ADPCM_G726, 4},
    {"G.726-40 MSB first", HI_VOICE_MODE_G726_40K_MSB, AV_CODEC_ID_ADPCM_G726, 5},
};

std::vector<int16_t> makeSource()
{
    std::vector<int16_t> pcm(kSeconds * kSampleRate);
    const double pi = std::acos(-1.0);
    for (size_t n = 0; n < pcm.size(); ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
        const double value = 6000 * std::sin(2 * pi * 350 * t) + 4000 * std::sin(2 * pi * 1250 * t + 0.3) +
            2000 * std::sin(2 * pi * 2600 * t + 1.1);
        pcm[n] = static_cast<int16_t>(std::lround((0.6 + 0.4 * std::sin(2 * pi * 3 * t)) * value));
    }
    return pcm;
}

// Decodes every frame with the voice engine; returns the samples produced (0 on a refusal).
size_t decodeWithEngine(int mode, const std::vector<VoiceFrame>& frames, std::vector<int16_t>& output)
{
    HiVoiceState state;
    if (HI_VOICE_DecReset(&state, mode) != HI_VOICE_OK)
        return 0;
    size_t total = 0;
    for (const VoiceFrame& frame : frames) {
        uint16_t length = static_cast<uint16_t>(frame.size());
        if (HI_VOICE_DecodeFrame(&state, frame.data(), output.data(), &length) != HI_VOICE_OK)
            return 0;
        total += length;
    }
    return total;
}

// Decodes the same payloads with libavcodec directly; returns the samples produced.
size_t decodeWithLibav(const ModeCase& c, const std::vector<std::vector<uint8_t>>& payloads,
                       std::vector<int16_t>& output)
{
    const AVCodec* codec = avcodec_find_decoder(c.codec);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = kSampleRate;
    context->bits_per_coded_sample = c.bitsPerCode;
    av_channel_layout_default(&context->ch_layout, 1);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    size_t total = 0;
    if (avcodec_open2(context, codec, nullptr) == 0) {
        for (const std::vector<uint8_t>& payload : payloads) {
            packet->data = const_cast<uint8_t*>(payload.data());
            packet->size = static_cast<int>(payload.size() - AV_INPUT_BUFFER_PADDING_SIZE);
            avcodec_send_packet(context, packet);
            while (avcodec_receive_frame(context, frame) == 0) {
                std::memcpy(output.data(), frame->data[0], frame->nb_samples * sizeof(int16_t));
                total += static_cast<size_t>(frame->nb_samples);
                av_frame_unref(frame);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return total;
}

// The fastest of the rounds so far, in samples per second, the speed of the last round, and
// the samples of one run.
struct Speed {
    double samplesPerSecond = 0;
    double lastRound = 0;
    size_t samples = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

void timeRound(const std::function<size_t()>& run, Speed& best)
{
    const double start = threadSeconds();
    const size_t samples = run();
    const double seconds = threadSeconds() - start;
    best.samples = samples;
    best.lastRound = samples > 0 && seconds > 0 ? samples / seconds : 0;
    best.samplesPerSecond = std::max(best.samplesPerSecond, best.lastRound);
}

bool benchMode(const ModeCase& c, const std::vector<int16_t>& source)
{
    std::vector<VoiceFrame> frames;
    if (!encodeVoiceFrames(c.mode, source.data(), source.size(), kSamplesPerFrame, frames)) {
        std::printf("%-20s cannot encode\n", c.name);
        return false;
    }
    std::vector<std::vector<uint8_t>> payloads;  // each with libavcodec's zeroed padding
    for (const VoiceFrame& frame : frames) {
        std::vector<uint8_t> payload(frame.begin() + HI_VOICE_HEADER_BYTES, frame.end());
        payload.resize(payload.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        payloads.push_back(std::move(payload));
    }
    std::vector<int16_t> output(HI_VOICE_MAX_SAMPLES);
    Speed ours;
    Speed libav;
    const auto runOurs = [&] { timeRound([&] { return decodeWithEngine(c.mode, frames, output); }, ours); };
    const auto runLibav = [&] {
        if (c.codec != AV_CODEC_ID_NONE)
            timeRound([&] { return decodeWithLibav(c, payloads, output); }, libav);
    };
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            runOurs();
            runLibav();
        } else {
            runLibav();
            runOurs();
        }
        if (libav.lastRound > 0)
            ratios.push_back(ours.lastRound / libav.lastRound);
    }
    const double realTime = ours.samplesPerSecond / kSampleRate;
    if (c.codec == AV_CODEC_ID_NONE) {
        const bool ok = realTime > kOwnCodeGoal;
        std::printf("%-20s %12.0f %12s %8s %10.0f  %s (goal: above %.0fx real time)\n", c.name,
                    ours.samplesPerSecond, "-", "-", realTime, ok ? "ok" : "TOO SLOW", kOwnCodeGoal);
        return ok;
    }
    const double ratio = median(ratios);
    const bool sameWork = ours.samples == libav.samples;
    const bool ok = sameWork && ratio >= 1.0 - kNoise;
    std::printf("%-20s %12.0f %12.0f %8.3f %10.0f  %s\n", c.name, ours.samplesPerSecond,
                libav.samplesPerSecond, ratio, realTime,
                !sameWork ? "SAMPLE COUNTS DIFFER"
                    : ok  ? "ok"
                          : "slower than libavcodec");
    return ok;
}

}  // namespace

int main()
{
    const std::vector<int16_t> source = makeSource();
    std::printf("Voice decoding, %zu s of audio in %zu-sample frames, best of %d rounds\n", kSeconds,
                kSamplesPerFrame, kRounds);
    std::printf("%-20s %12s %12s %8s %10s\n", "mode", "ours smp/s", "libav smp/s", "ratio*", "x realtime");
    bool allOk = true;
    for (const ModeCase& c : kModes)
        allOk = benchMode(c, source) && allOk;
    std::printf("* median of the per-round ratios ours / libavcodec; pass: at least %.2f\n", 1.0 - kNoise);
    std::printf("%s\n", allOk ? "all goals met" : "some goals missed");
    return allOk ? 0 : 1;
}
