// The sample generator's parts on their own: voice frames of every codec decode back to the tone
// (through libavcodec's decoders, and the platform layer's DVI4 decoder), the drive moves as fast as
// its fixes say and stops at lights, and the picture stamp reads back only from a real strip.
#include "platform/Dvi4Adpcm.h"
#include "tools/samplegen/DriveRoute.h"
#include "tools/samplegen/TestPattern.h"
#include "tools/samplegen/VoiceEncoder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <vector>

namespace {

using namespace samplegen;
using samplegen::VoiceCodec;  // not the platform layer's codec class of the same name

constexpr double kPi = 3.14159265358979323846;

// DVI4 blocks decoded by the player's voice engine codec, one block per frame.
std::vector<int16_t> decodeDvi4Blocks(const std::vector<QByteArray>& blocks)
{
    // One decoder serves the whole run of blocks. A block that fails to decode makes the function
    // return nothing at all, which the caller's check on the sample count then reports.
    Dvi4Decoder decoder;
    std::vector<int16_t> out;
    for (const QByteArray& block : blocks) {
        // The buffer is sized from the block's byte count before decoding, and only the samples
        // reported as produced are kept.
        std::vector<int16_t> samples(decoder.samplesFor(size_t(block.size())));
        size_t produced = 0;
        if (!decoder.decode(reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size()),
                            samples.data(), samples.size(), &produced))
            return {};
        out.insert(out.end(), samples.begin(), samples.begin() + long(produced));
    }
    return out;
}

// Returns an empty vector when the codec is missing or will not open, so both cases show up as a
// wrong sample count in the test.
std::vector<int16_t> decodeWithLibavcodec(AVCodecID id, const std::vector<QByteArray>& payloads)
{
    std::vector<int16_t> samples;
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec)
        return samples;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    // Bare payloads carry no stream parameters, so rate, channel count and code size have to be
    // set before the codec is opened.
    ctx->sample_rate = kVoiceSampleRate;
    av_channel_layout_default(&ctx->ch_layout, 1);
    ctx->bits_per_coded_sample = 5;  // G.726 at 40 kbit/s
    ctx->bit_rate = 40000;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        for (const QByteArray& p : payloads) {
            // The packet gets its own buffer with the padding libavcodec's decoders require, so
            // the payload is copied in rather than pointed at.
            av_new_packet(packet, p.size());
            std::copy(p.begin(), p.end(), packet->data);
            avcodec_send_packet(ctx, packet);
            av_packet_unref(packet);
            // One packet may yield several frames or none yet, so the decoder is drained before
            // the next packet is sent.
            while (avcodec_receive_frame(ctx, frame) == 0) {
                // The decoders used here give 16-bit mono, so plane 0 holds all the samples.
                const auto* s = reinterpret_cast<const int16_t*>(frame->data[0]);
                samples.insert(samples.end(), s, s + frame->nb_samples);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return samples;
}

// Signal-to-noise ratio of decoded samples against the ideal tone, in dB, over the samples after
// a short settling time (the adaptive codecs start from silence).
double toneSnr(const std::vector<int16_t>& samples, int frequency)
{
    // Settling samples are skipped, not removed: i still counts from the first decoded sample, so
    // the ideal tone keeps its phase. A lost or added sample would shift the rest against it and
    // lower the ratio.
    constexpr size_t kSettle = 400;
    double signal = 0, noise = 0;
    for (size_t i = kSettle; i < samples.size(); ++i) {
        const double ideal =
            std::lround(kToneAmplitude * std::sin(2 * kPi * frequency * double(i) / kVoiceSampleRate));
        signal += ideal * ideal;
        noise += (samples[i] - ideal) * (samples[i] - ideal);
    }
    // An exact match would divide by zero, so it scores 200 dB. A vector of 400 samples or fewer
    // also scores 200, because the loop never runs; callers must check the length first.
    return noise > 0 ? 10 * std::log10(signal / noise) : 200;
}

struct VoiceCase {
    VoiceCodec codec;
    AVCodecID decoder;  // AV_CODEC_ID_NONE: the platform layer's DVI4 decoder
    // Bytes in one frame after the header.
    int payloadBytes;
    // In dB, exclusive: 30 means the noise power must stay below a thousandth of the signal's.
    double minSnr;
};

class VoiceFrames : public ::testing::TestWithParam<VoiceCase> { };

TEST_P(VoiceFrames, DecodeBackToTheChannelTone)
{
    const VoiceCase& c = GetParam();
    VoiceEncoder encoder;
    ASSERT_TRUE(encoder.open(c.codec, toneFrequency(3)));
    std::vector<QByteArray> payloads;
    for (int i = 0; i < kVoiceFramesPerSecond; ++i) {
        QByteArray frame;
        ASSERT_TRUE(encoder.nextFrame(&frame));
        ASSERT_EQ(frame.size(), kVoiceHeaderBytes + c.payloadBytes);
        // The header fields are little-endian, so 0x0100 is the bytes 00 01. The casts to uint8_t
        // matter because char may be signed: a length byte of 160 would otherwise widen to a
        // negative number.
        EXPECT_EQ(uint8_t(frame[0]) | (uint8_t(frame[1]) << 8), 0x0100);
        // The second field holds half the payload size: 160 for 320 bytes, 100 for 200, 82 for
        // 164.
        EXPECT_EQ(uint8_t(frame[2]) | (uint8_t(frame[3]) << 8), c.payloadBytes / 2);
        payloads.push_back(frame.mid(kVoiceHeaderBytes));
    }
    const std::vector<int16_t> samples = c.decoder == AV_CODEC_ID_NONE
        ? decodeDvi4Blocks(payloads)
        : decodeWithLibavcodec(c.decoder, payloads);
    // One second of frames must decode to exactly one second of samples. This also guards toneSnr
    // against short input.
    ASSERT_EQ(samples.size(), size_t(kVoiceSampleRate));
    EXPECT_GT(toneSnr(samples, toneFrequency(3)), c.minSnr);
    // Two unrelated tones of equal strength differ by about twice the power of one, or roughly -3
    // dB, well under this limit.
    EXPECT_LT(toneSnr(samples, toneFrequency(4)), 3.0) << "another channel's tone does not match";
}

// The payload sizes follow from the code width: A-law and mu-law use one byte a sample, while 200
// bytes of 5-bit G.726 codes hold 200 * 8 / 5 = 320 samples. The two G.726 rows differ in bit
// packing, so each needs its own decoder.
INSTANTIATE_TEST_SUITE_P(Codecs, VoiceFrames,
                         ::testing::Values(VoiceCase{VoiceCodec::ALaw, AV_CODEC_ID_PCM_ALAW, 320, 30},
                                           VoiceCase{VoiceCodec::MuLaw, AV_CODEC_ID_PCM_MULAW, 320, 30},
                                           VoiceCase{VoiceCodec::G726Msb, AV_CODEC_ID_ADPCM_G726, 200, 20},
                                           VoiceCase{VoiceCodec::G726Lsb, AV_CODEC_ID_ADPCM_G726LE, 200, 20},
                                           VoiceCase{VoiceCodec::Dvi4, AV_CODEC_ID_NONE, 164, 15}));

TEST(VoiceFrames, BareALawFramesNeverLookLikeAHeader)
{
    for (int channel = 1; channel <= 15; ++channel) {
        VoiceEncoder encoder;
        ASSERT_TRUE(encoder.open(VoiceCodec::ALaw, toneFrequency(channel)));
        for (int i = 0; i < 2 * kVoiceFramesPerSecond; ++i) {
            QByteArray frame;
            // The false argument asks for the frame without its header, leaving one A-law byte per
            // sample.
            ASSERT_TRUE(encoder.nextFrame(&frame, false));
            ASSERT_EQ(frame.size(), kVoiceFrameSamples);
            // Stricter than ruling out the pair 00 01: neither byte may match its header value
            // even alone.
            EXPECT_FALSE(frame.at(0) == char(0) || frame.at(1) == char(1))
                << "channel " << channel << " frame " << i;
        }
    }
}

TEST(DriveRouteTest, MovesAsFastAsItsFixesSayAndStopsAtLights)
{
    const DriveRoute route;
    EXPECT_GT(route.lapLength(), 15000);
    EXPECT_LT(route.lapLength(), 30000);
    const QDateTime start(QDate(2026, 12, 14), QTime(8, 0, 0), Qt::UTC);
    recwriter::GpsFix previous = route.fixAt(start);
    int stopped = 0;
    double driven = 0;
    for (int s = 1; s <= 600; ++s) {
        const recwriter::GpsFix fix = route.fixAt(start.addSecs(s));
        const double metres =
            DriveRoute::distance({previous.latitude, previous.longitude}, {fix.latitude, fix.longitude});
        // The second between two fixes is driven at the mean of their speeds; a corner of the
        // road inside that second shortens the straight line between them.
        const double expected = (previous.speedKmh + fix.speedKmh) / 2 / 3.6;
        EXPECT_LE(metres, expected * 1.02 + 0.1) << "second " << s;
        EXPECT_GE(metres, expected * 0.7 - 0.1) << "second " << s;
        // The route takes the given clock time as eight hours ahead of UTC: 08:00:01 gives a fix
        // stamped 00:00:01 the same day.
        EXPECT_EQ(fix.time, QDateTime(start.date(), start.time(), Qt::UTC).addSecs(s - 8 * 3600));
        EXPECT_GE(fix.course, 0);
        EXPECT_LT(fix.course, 360);
        stopped += fix.speedKmh == 0;
        driven += metres;
        previous = fix;
    }
    EXPECT_GE(stopped, 40) << "two waits at lights in ten minutes";
    EXPECT_GT(driven, 4000);
}

TEST(DriveRouteTest, ParkedBeforeSettingOff)
{
    const DriveRoute route;
    const recwriter::GpsFix early = route.fixAt(QDateTime(QDate(2026, 12, 14), QTime(6, 0, 0), Qt::UTC));
    EXPECT_EQ(early.speedKmh, 0);
    EXPECT_DOUBLE_EQ(early.latitude, route.points().front().latitude);
    EXPECT_DOUBLE_EQ(early.longitude, route.points().front().longitude);
}

TEST(TestPatternTest, StampReadsBackOnlyFromAStrip)
{
    TestPattern pattern(352, 288, 5);
    const YuvPicture& picture = pattern.draw(QTime(8, 30, 15), PatternStamp{1234, 17});
    PatternStamp stamp;
    ASSERT_TRUE(
        TestPattern::readStamp(picture.y.data(), picture.width, picture.width, picture.height, &stamp));
    EXPECT_EQ(stamp.second, 1234);
    EXPECT_EQ(stamp.frame, 17);

    // An even grey picture has no contrast between cells, so no stamp may be found in it.
    const std::vector<uint8_t> grey(352 * 288, 128);
    EXPECT_FALSE(TestPattern::readStamp(grey.data(), 352, 352, 288, &stamp));
    std::vector<uint8_t> inverted(picture.y);
    for (uint8_t& v : inverted)
        v = static_cast<uint8_t>(255 - v);
    EXPECT_FALSE(TestPattern::readStamp(inverted.data(), 352, 352, 288, &stamp)) << "guard cells swapped";
}

TEST(TestPatternTest, BackgroundIsTheChannelsColour)
{
    for (int channel = 1; channel <= kPatternColours; ++channel) {
        TestPattern pattern(320, 240, channel);
        const QImage image = pattern.draw(QTime(23, 59, 59), PatternStamp{7, 3}).toImage();
        int distance = 0;
        EXPECT_EQ(nearestChannelColour(dominantColour(image), &distance), channel);
        // Some colour is always the nearest, so the match alone would accept a poor one; the limit
        // demands a close one.
        EXPECT_LT(distance, 12 * 12);
    }
}

TEST(TestPatternTest, DetailTexturesTheBackgroundAndPansWithTime)
{
    TestPattern flat(320, 240, 2);
    TestPattern detailed(320, 240, 2);
    detailed.setDetail(40);
    // The luma planes are copied, so drawing again with the same pattern cannot alter what is
    // compared.
    const std::vector<uint8_t> flatLuma = flat.draw(QTime(9, 0, 0), PatternStamp{3, 4}).y;
    const std::vector<uint8_t> first = detailed.draw(QTime(9, 0, 0), PatternStamp{3, 4}).y;
    PatternStamp stamp;
    ASSERT_TRUE(TestPattern::readStamp(first.data(), 320, 320, 240, &stamp)) << "the strip stays readable";
    EXPECT_EQ(stamp.second, 3);
    EXPECT_EQ(stamp.frame, 4);
    // A background row (under the labels, above the square) varies where the flat one does not.
    const int row = 40 * 320;
    int spread = 0, changed = 0;
    for (int x = 0; x < 320; ++x)
        spread = std::max(spread, std::abs(first[row + x] - flatLuma[row + x]));
    // The texture must reach at least half the detail setting of 40 and never exceed it.
    EXPECT_GE(spread, 20);
    EXPECT_LE(spread, 40);
    // Same clock time, next frame number: the change in the row comes from the stamp's frame
    // alone.
    const std::vector<uint8_t> next = detailed.draw(QTime(9, 0, 0), PatternStamp{3, 5}).y;
    for (int x = 0; x < 320; ++x)
        changed += next[row + x] != first[row + x];
    EXPECT_GT(changed, 100) << "the texture moves from picture to picture";
}

}  // namespace
