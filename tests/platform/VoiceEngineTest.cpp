// The voice engine decodes voice frames made by libavcodec's encoders (our own encoder for
// DVI4, through encodeVoiceFrames) back to PCM close to the source, keeps each state's codec state from frame to frame, and
// refuses malformed frames without reading past their bytes.
#include "platform/VoiceEngine.h"
#include "platform/Dvi4Adpcm.h"
#include "platform/VoiceEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kSampleRate = 8000;
constexpr size_t kSamplesPerFrame = 320;  // 40 ms, the recorders' usual voice frame
constexpr size_t kSourceSamples = 16000;

using Bytes = std::vector<uint8_t>;
using Pcm = std::vector<int16_t>;

// Two seconds of a voice-like signal: three partials under a slow swell.
Pcm makeSource()
{
    Pcm pcm(kSourceSamples);
    const double pi = std::acos(-1.0);
    for (size_t n = 0; n < pcm.size(); ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
        const double swell = 0.6 + 0.4 * std::sin(2 * pi * 3 * t);
        const double value = 6000 * std::sin(2 * pi * 350 * t) + 4000 * std::sin(2 * pi * 1250 * t + 0.3) +
            2000 * std::sin(2 * pi * 2600 * t + 1.1);
        pcm[n] = static_cast<int16_t>(std::lround(swell * value));
    }
    return pcm;
}

// The payloads of the voice frames that encodeVoiceFrames makes of pcm.
std::vector<Bytes> encodePayloads(int mode, const Pcm& pcm)
{
    std::vector<VoiceFrame> frames;
    std::vector<Bytes> payloads;
    if (!encodeVoiceFrames(mode, pcm.data(), pcm.size(), kSamplesPerFrame, frames))
        return payloads;
    for (const VoiceFrame& frame : frames)
        payloads.emplace_back(frame.begin() + HI_VOICE_HEADER_BYTES, frame.end());
    return payloads;
}

Bytes makeFrame(const Bytes& payload)
{
    Bytes frame(HI_VOICE_HEADER_BYTES);
    hiVoiceWriteHeader(frame.data(), payload.size());
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// Decodes one frame; returns the result code and appends the samples to out.
int decodeFrame(HiVoiceState& state, const Bytes& frame, Pcm* out = nullptr)
{
    Pcm output(HI_VOICE_MAX_SAMPLES);
    uint16_t length = static_cast<uint16_t>(frame.size());
    const int result = HI_VOICE_DecodeFrame(&state, frame.data(), output.data(), &length);
    if (result == HI_VOICE_OK && out)
        out->insert(out->end(), output.begin(), output.begin() + length);
    return result;
}

// Decodes payloads frame by frame with one state; false when any frame is refused.
bool decodeAll(HiVoiceState& state, const std::vector<Bytes>& payloads, Pcm& out)
{
    for (const Bytes& payload : payloads) {
        if (decodeFrame(state, makeFrame(payload), &out) != HI_VOICE_OK)
            return false;
    }
    return true;
}

double snrDb(const Pcm& source, const Pcm& decoded, size_t count)
{
    double signal = 0;
    double noise = 0;
    for (size_t i = 0; i < count; ++i) {
        signal += static_cast<double>(source[i]) * source[i];
        const double error = static_cast<double>(source[i]) - decoded[i];
        noise += error * error;
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

// libavcodec's own decoder run over the whole stream as one packet: the reference the frame by
// frame decoding with a carried state must match exactly.
Pcm decodeStreamWithLibav(AVCodecID codecId, int bitsPerCode, const Bytes& stream)
{
    Pcm pcm;
    const AVCodec* codec = avcodec_find_decoder(codecId);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = kSampleRate;
    context->bits_per_coded_sample = bitsPerCode;
    av_channel_layout_default(&context->ch_layout, 1);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avcodec_open2(context, codec, nullptr) == 0 &&
        av_new_packet(packet, static_cast<int>(stream.size())) == 0) {
        std::memcpy(packet->data, stream.data(), stream.size());
        avcodec_send_packet(context, packet);
        while (avcodec_receive_frame(context, frame) == 0) {
            const auto* samples = reinterpret_cast<const int16_t*>(frame->data[0]);
            pcm.insert(pcm.end(), samples, samples + frame->nb_samples);
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return pcm;
}

struct CodecCase {
    const char* name;
    int mode;
    AVCodecID codec;  // libavcodec's codec of the mode; AV_CODEC_ID_NONE for DVI4
    int bitsPerCode;
    double minSnrDb;  // what the codec keeps of this signal, less a few dB
};

const CodecCase kCodecCases[] = {
    {"G711ALaw", HI_VOICE_MODE_G711A, AV_CODEC_ID_PCM_ALAW, 8, 33},
    {"G711MuLaw", HI_VOICE_MODE_G711U, AV_CODEC_ID_PCM_MULAW, 8, 33},
    {"Dvi4", HI_VOICE_MODE_DVI4, AV_CODEC_ID_NONE, 4, 18},
    {"G726_16kLsbFirst", HI_VOICE_MODE_G726_16K, AV_CODEC_ID_ADPCM_G726LE, 2, 10},
    {"G726_24kLsbFirst", HI_VOICE_MODE_G726_24K, AV_CODEC_ID_ADPCM_G726LE, 3, 16},
    {"G726_32kLsbFirst", HI_VOICE_MODE_G726_32K, AV_CODEC_ID_ADPCM_G726LE, 4, 22},
    {"G726_40kLsbFirst", HI_VOICE_MODE_G726_40K, AV_CODEC_ID_ADPCM_G726LE, 5, 26},
    {"G726_16kMsbFirst", HI_VOICE_MODE_G726_16K_MSB, AV_CODEC_ID_ADPCM_G726, 2, 10},
    {"G726_24kMsbFirst", HI_VOICE_MODE_G726_24K_MSB, AV_CODEC_ID_ADPCM_G726, 3, 16},
    {"G726_32kMsbFirst", HI_VOICE_MODE_G726_32K_MSB, AV_CODEC_ID_ADPCM_G726, 4, 22},
    {"G726_40kMsbFirst", HI_VOICE_MODE_G726_40K_MSB, AV_CODEC_ID_ADPCM_G726, 5, 26},
};

class VoiceModeTest : public ::testing::TestWithParam<CodecCase> {
protected:
    void SetUp() override
    {
        source_ = makeSource();
        payloads_ = encodePayloads(GetParam().mode, source_);
        ASSERT_EQ(payloads_.size(), kSourceSamples / kSamplesPerFrame);
        for (const Bytes& payload : payloads_)
            stream_.insert(stream_.end(), payload.begin(), payload.end());
        ASSERT_EQ(HI_VOICE_DecReset(&state_, GetParam().mode), HI_VOICE_OK);
    }

    Pcm source_;
    std::vector<Bytes> payloads_;
    Bytes stream_;  // the payloads back to back: the coded stream as the encoder made it
    HiVoiceState state_;
};

TEST_P(VoiceModeTest, DecodesFrameByFrameCloseToTheSource)
{
    Pcm decoded;
    ASSERT_TRUE(decodeAll(state_, payloads_, decoded));
    ASSERT_EQ(decoded.size(), kSourceSamples);
    EXPECT_GE(snrDb(source_, decoded, kSourceSamples), GetParam().minSnrDb);
}

TEST_P(VoiceModeTest, EachFrameGivesTheSamplesItsBytesHold)
{
    const CodecCase& c = GetParam();
    for (const Bytes& payload : {payloads_.front(), payloads_.back()}) {
        Pcm decoded;
        ASSERT_EQ(decodeFrame(state_, makeFrame(payload), &decoded), HI_VOICE_OK);
        const size_t codeBytes =
            c.codec == AV_CODEC_ID_NONE ? payload.size() - kDvi4HeaderBytes : payload.size();
        EXPECT_EQ(decoded.size(), codeBytes * 8 / c.bitsPerCode);
    }
}

// The codec state carries over from frame to frame: decoding the frames one by one gives what
// the codec gives for the stream in one piece, and a fresh state gives something else for the
// middle of the stream.
// (G.711 and DVI4 frames carry no state between frames: G.726 only.)
class CarriedStateTest : public VoiceModeTest { };

TEST_P(CarriedStateTest, StateCarriesOverFromFrameToFrame)
{
    const CodecCase& c = GetParam();
    Pcm decoded;
    ASSERT_TRUE(decodeAll(state_, payloads_, decoded));
    EXPECT_EQ(decoded, decodeStreamWithLibav(c.codec, c.bitsPerCode, stream_));

    const size_t middle = payloads_.size() / 2;
    Pcm carried;
    Pcm fresh;
    ASSERT_EQ(HI_VOICE_DecReset(&state_, c.mode), HI_VOICE_OK);
    for (size_t i = 0; i <= middle; ++i)
        ASSERT_EQ(decodeFrame(state_, makeFrame(payloads_[i]), i == middle ? &carried : nullptr),
                  HI_VOICE_OK);
    HiVoiceState other;
    ASSERT_EQ(HI_VOICE_DecReset(&other, c.mode), HI_VOICE_OK);
    ASSERT_EQ(decodeFrame(other, makeFrame(payloads_[middle]), &fresh), HI_VOICE_OK);
    EXPECT_NE(carried, fresh);
    const size_t offset = middle * kSamplesPerFrame;
    EXPECT_TRUE(std::equal(carried.begin(), carried.end(), decoded.begin() + offset));

    // A reset drops the carried state: the first frame decodes as it did the first time.
    Pcm again;
    ASSERT_EQ(HI_VOICE_DecReset(&state_, c.mode), HI_VOICE_OK);
    ASSERT_EQ(decodeFrame(state_, makeFrame(payloads_[0]), &again), HI_VOICE_OK);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), decoded.begin()));
}

// Two states of one mode keep apart: frames of two streams interleaved over two states decode
// as each stream does alone.
TEST_P(VoiceModeTest, StatesAreIndependent)
{
    const CodecCase& c = GetParam();
    Pcm alone;
    ASSERT_TRUE(decodeAll(state_, payloads_, alone));

    std::vector<Bytes> reversed(payloads_.rbegin(), payloads_.rend());
    HiVoiceState first;
    HiVoiceState second;
    ASSERT_EQ(HI_VOICE_DecReset(&first, c.mode), HI_VOICE_OK);
    ASSERT_EQ(HI_VOICE_DecReset(&second, c.mode), HI_VOICE_OK);
    Pcm interleaved;
    Pcm noise;
    for (size_t i = 0; i < payloads_.size(); ++i) {
        ASSERT_EQ(decodeFrame(first, makeFrame(payloads_[i]), &interleaved), HI_VOICE_OK);
        ASSERT_EQ(decodeFrame(second, makeFrame(reversed[i]), &noise), HI_VOICE_OK);
    }
    EXPECT_EQ(interleaved, alone);
}

std::string caseName(const ::testing::TestParamInfo<CodecCase>& info)
{
    return info.param.name;
}

std::vector<CodecCase> g726Cases()
{
    std::vector<CodecCase> cases;
    for (const CodecCase& c : kCodecCases) {
        if (c.codec == AV_CODEC_ID_ADPCM_G726 || c.codec == AV_CODEC_ID_ADPCM_G726LE)
            cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, VoiceModeTest, ::testing::ValuesIn(kCodecCases), caseName);
INSTANTIATE_TEST_SUITE_P(G726Modes, CarriedStateTest, ::testing::ValuesIn(g726Cases()), caseName);

// The encoder cuts its stream into frames of the size asked for, each behind a normal header
// that gives its payload size in 16-bit words, and fills the last frame up.
TEST(VoiceEncoder, MakesWholeFramesWithHeaders)
{
    const Pcm pcm(1000, 1234);
    for (const CodecCase& c : kCodecCases) {
        SCOPED_TRACE(c.name);
        std::vector<VoiceFrame> frames;
        ASSERT_TRUE(encodeVoiceFrames(c.mode, pcm.data(), pcm.size(), kSamplesPerFrame, frames));
        ASSERT_EQ(frames.size(), 4u);
        const size_t payloadBytes =
            kSamplesPerFrame * c.bitsPerCode / 8 + (c.codec == AV_CODEC_ID_NONE ? kDvi4HeaderBytes : 0);
        for (const VoiceFrame& frame : frames) {
            ASSERT_EQ(frame.size(), HI_VOICE_HEADER_BYTES + payloadBytes);
            EXPECT_EQ(frame[0] | (frame[1] << 8), HI_VOICE_NORMAL_FRAME);
            EXPECT_EQ(static_cast<size_t>(frame[2] | (frame[3] << 8)), payloadBytes / 2);
        }
    }
    std::vector<VoiceFrame> frames;
    EXPECT_FALSE(encodeVoiceFrames(99, pcm.data(), pcm.size(), kSamplesPerFrame, frames));
    EXPECT_FALSE(encodeVoiceFrames(HI_VOICE_MODE_G711A, pcm.data(), pcm.size(), 0, frames));
    EXPECT_FALSE(encodeVoiceFrames(HI_VOICE_MODE_G711A, pcm.data(), pcm.size(), 321, frames));
    EXPECT_FALSE(encodeVoiceFrames(HI_VOICE_MODE_G726_24K, pcm.data(), pcm.size(), 4, frames))
        << "12 bits a frame";
    EXPECT_TRUE(frames.empty());
}

// DVI4 codes worked by hand from the IMA step and index tables.
TEST(Dvi4Decoder, DecodesKnownCodes)
{
    struct Case {
        Bytes payload;
        Pcm expected;
    };
    const Case cases[] = {
        // From silence: +11 (step 7), +30 (step 16), -63 (step 34), +9 (step 73).
        {{0x00, 0x00, 0x00, 0x00, 0x77, 0xF0}, {11, 41, -22, -13}},
        // Predictor 30000 at the largest step: clamped at the top, then down by 4095.
        {{0x30, 0x75, 88, 0x00, 0x78}, {32767, 28672}},
        // Predictor -1000 (little-endian) at step index 10 (19): +2 after a zero code.
        {{0x18, 0xFC, 10, 0x00, 0x08}, {-998, -1000}},
    };
    for (const Case& c : cases) {
        HiVoiceState state;
        ASSERT_EQ(HI_VOICE_DecReset(&state, HI_VOICE_MODE_DVI4), HI_VOICE_OK);
        Pcm decoded;
        ASSERT_EQ(decodeFrame(state, makeFrame(c.payload), &decoded), HI_VOICE_OK);
        EXPECT_EQ(decoded, c.expected);
    }
}

// A frame whose header names another size is decoded by the bytes present.
TEST(VoiceEngine, DecodesTheBytesPresentWhateverTheHeaderSays)
{
    HiVoiceState state;
    ASSERT_EQ(HI_VOICE_DecReset(&state, HI_VOICE_MODE_G711A), HI_VOICE_OK);
    for (const uint16_t words : {0, 40, 500}) {
        Bytes frame = makeFrame(Bytes(160, 0xD5));
        frame[2] = static_cast<uint8_t>(words & 0xFF);
        frame[3] = static_cast<uint8_t>(words >> 8);
        Pcm decoded;
        ASSERT_EQ(decodeFrame(state, frame, &decoded), HI_VOICE_OK) << words;
        EXPECT_EQ(decoded.size(), 160u);
    }
}

// Places a frame so that its last byte is the last readable byte before a page that may not be
// read: any read past the frame stops the test.
class GuardedFrame {
public:
    explicit GuardedFrame(const Bytes& frame)
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        span_ = ((frame.size() + page_ - 1) / page_ + 1) * page_;
        void* memory = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = memory == MAP_FAILED ? nullptr : static_cast<uint8_t*>(memory);
        if (!base_)
            return;
        mprotect(base_ + span_ - page_, page_, PROT_NONE);
        data_ = base_ + span_ - page_ - frame.size();
        if (!frame.empty())  // an empty frame has no data pointer to copy from
            std::memcpy(data_, frame.data(), frame.size());
    }
    ~GuardedFrame()
    {
        if (base_)
            munmap(base_, span_);
    }
    GuardedFrame(const GuardedFrame&) = delete;
    GuardedFrame& operator=(const GuardedFrame&) = delete;
    const uint8_t* data() const { return data_; }

private:
    size_t page_ = 0;
    size_t span_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

Bytes header(uint16_t first, uint16_t second)
{
    return {static_cast<uint8_t>(first & 0xFF), static_cast<uint8_t>(first >> 8),
            static_cast<uint8_t>(second & 0xFF), static_cast<uint8_t>(second >> 8)};
}

struct BadFrameCase {
    const char* what;
    int mode;
    Bytes frame;
    int expected;
};

TEST(VoiceEngine, RefusesBadFramesWithoutReadingPastThem)
{
    Bytes tooLong = header(HI_VOICE_NORMAL_FRAME, 0);
    tooLong.resize(HI_VOICE_HEADER_BYTES + HI_VOICE_MAX_SAMPLES + 1, 0x55);
    Bytes badStep = header(HI_VOICE_NORMAL_FRAME, 4);
    badStep.insert(badStep.end(), {0x00, 0x00, 89, 0x00, 0x12, 0x34, 0x56, 0x78});
    const BadFrameCase cases[] = {
        {"empty", HI_VOICE_MODE_G711A, {}, HI_VOICE_ERR_HEADER},
        {"short header", HI_VOICE_MODE_G711A, {0x00, 0x01, 0x02}, HI_VOICE_ERR_HEADER},
        {"wrong header word", HI_VOICE_MODE_G711A,
         [] {
             Bytes f = header(0x0200, 2);
             f.resize(8, 0xD5);
             return f;
         }(),
         HI_VOICE_ERR_HEADER},
        {"header word byte-swapped", HI_VOICE_MODE_G726_40K,
         [] {
             Bytes f = header(0x0001, 2);
             f.resize(8, 0xD5);
             return f;
         }(),
         HI_VOICE_ERR_HEADER},
        {"zero payload", HI_VOICE_MODE_G711U, header(HI_VOICE_NORMAL_FRAME, 0), HI_VOICE_ERR_NO_PAYLOAD},
        {"zero payload, size claimed", HI_VOICE_MODE_G726_32K_MSB, header(HI_VOICE_NORMAL_FRAME, 80),
         HI_VOICE_ERR_NO_PAYLOAD},
        {"DVI4 header only", HI_VOICE_MODE_DVI4,
         [] {
             Bytes f = header(HI_VOICE_NORMAL_FRAME, 2);
             f.resize(8, 0);
             return f;
         }(),
         HI_VOICE_ERR_DECODE},
        {"DVI4 step index past 88", HI_VOICE_MODE_DVI4, badStep, HI_VOICE_ERR_DECODE},
        {"more samples than the output holds", HI_VOICE_MODE_G711A, tooLong, HI_VOICE_ERR_TOO_LONG},
    };
    for (const BadFrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        HiVoiceState state;
        ASSERT_EQ(HI_VOICE_DecReset(&state, c.mode), HI_VOICE_OK);
        GuardedFrame guarded(c.frame);
        ASSERT_NE(guarded.data(), nullptr);
        Pcm output(HI_VOICE_MAX_SAMPLES, 0x7777);
        uint16_t length = static_cast<uint16_t>(c.frame.size());
        EXPECT_EQ(HI_VOICE_DecodeFrame(&state, guarded.data(), output.data(), &length), c.expected);
        EXPECT_EQ(length, 0);
    }
}

// Good frames of every mode, ending right before an unreadable page, decode without touching it.
TEST(VoiceEngine, ReadsNoByteAfterAGoodFrame)
{
    const Bytes payload = {0x00, 0x00, 0x10, 0x00, 0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A};
    for (const CodecCase& c : kCodecCases) {
        SCOPED_TRACE(c.name);
        HiVoiceState state;
        ASSERT_EQ(HI_VOICE_DecReset(&state, c.mode), HI_VOICE_OK);
        const Bytes frame = makeFrame(payload);
        GuardedFrame guarded(frame);
        Pcm output(HI_VOICE_MAX_SAMPLES);
        uint16_t length = static_cast<uint16_t>(frame.size());
        EXPECT_EQ(HI_VOICE_DecodeFrame(&state, guarded.data(), output.data(), &length), HI_VOICE_OK);
        EXPECT_GT(length, 0);
    }
}

TEST(VoiceEngine, UnknownModeAndUnresetStateRefuseEveryFrame)
{
    const Bytes frame = makeFrame(Bytes(160, 0xD5));
    for (const int mode : {0, 8, 35, 40, -1, 255}) {
        SCOPED_TRACE(mode);
        HiVoiceState state;
        EXPECT_EQ(HI_VOICE_DecReset(&state, mode), HI_VOICE_ERR_MODE);
        EXPECT_EQ(decodeFrame(state, frame), HI_VOICE_ERR_MODE);
    }
    HiVoiceState neverReset;
    EXPECT_EQ(decodeFrame(neverReset, frame), HI_VOICE_ERR_MODE);

    // A failed reset also drops a good mode that the state had.
    HiVoiceState state;
    ASSERT_EQ(HI_VOICE_DecReset(&state, HI_VOICE_MODE_G711A), HI_VOICE_OK);
    EXPECT_EQ(HI_VOICE_DecReset(&state, 99), HI_VOICE_ERR_MODE);
    EXPECT_EQ(decodeFrame(state, frame), HI_VOICE_ERR_MODE);

    Pcm output(HI_VOICE_MAX_SAMPLES);
    uint16_t length = static_cast<uint16_t>(frame.size());
    EXPECT_EQ(HI_VOICE_DecReset(nullptr, HI_VOICE_MODE_G711A), HI_VOICE_ERR_NULL_POINTER);
    EXPECT_EQ(HI_VOICE_DecodeFrame(&state, nullptr, output.data(), &length), HI_VOICE_ERR_NULL_POINTER);
}

}  // namespace
