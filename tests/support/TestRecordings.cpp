// Test recordings: libavcodec-encoded pictures of one colour per channel, written as file sets.
#include "TestRecordings.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "tools/recwriter/RecordingWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace testrec {

namespace {
struct Yuv {
    int y, u, v;
};

// Limited-range BT.601 conversion with the fractions cut off: the red (220, 30, 30) gives y 90, u
// 99, v 211.
Yuv yuvOf(const QColor& c)
{
    const double r = c.red(), g = c.green(), b = c.blue();
    return {int(16 + 0.257 * r + 0.504 * g + 0.098 * b), int(128 - 0.148 * r - 0.291 * g + 0.439 * b),
            int(128 + 0.439 * r - 0.368 * g - 0.071 * b)};
}

// Waves moving across the picture at the picture's own pace, plus drifting blocks.
void drawTexture(AVFrame* frame, const Yuv& colour, int index, int phase)
{
    // A phase is a head start of seven pictures: phase 1 draws at index 0 what phase 0 draws at
    // index 7.
    const int t = index + phase * 7;
    for (int y = 0; y < frame->height; ++y) {
        uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x) {
            // The two terms reach at most 1.5 together, so the brightness swings by up to 60
            // around the colour's own and is then clamped to the limited range.
            const double wave = std::sin((x + 5.0 * t) / 19.0) * std::cos((y - 3.0 * t) / 13.0) +
                0.5 * std::sin((x * 0.7 + y * 0.3 + 9.0 * t) / 7.0);
            row[x] = uint8_t(std::clamp(colour.y + int(wave * 40), 16, 235));
        }
    }
    // Block sizes run from 24 to 90, so a textured picture has to be at least 90 wide and 90 high;
    // the max(1, ...) below only keeps the modulo from getting zero or less.
    for (int b = 0; b < 12; ++b) {
        const int size = 24 + b * 6;
        const int x0 = (b * 97 + t * (3 + b)) % std::max(1, frame->width - size);
        const int y0 = (b * 53 + t * (1 + b % 4)) % std::max(1, frame->height / 2 - size);
        for (int y = y0; y < y0 + size; ++y)
            std::fill_n(frame->data[0] + y * frame->linesize[0] + x0, size, uint8_t(40 + b * 15));
    }
}

void fillPicture(AVFrame* frame, const Yuv& colour, int index, const PictureStyle& style)
{
    // Both formats halve the chroma width, but only 4:2:0 halves its height: a 160x120 picture has
    // chroma planes of 80x60, or 80x120 in 4:2:2.
    const int chromaHeight = style.yuv422 ? frame->height : frame->height / 2;
    if (style.textured)
        drawTexture(frame, colour, index, style.phase);
    else
        for (int y = 0; y < frame->height; ++y)
            std::fill_n(frame->data[0] + y * frame->linesize[0], frame->width, uint8_t(colour.y));
    for (int y = 0; y < chromaHeight; ++y) {
        std::fill_n(frame->data[1] + y * frame->linesize[1], frame->width / 2, uint8_t(colour.u));
        std::fill_n(frame->data[2] + y * frame->linesize[2], frame->width / 2, uint8_t(colour.v));
    }
    // A grey block moving along the bottom edge, so that every picture differs.
    const int block = std::max(8, frame->height / 8);
    // Four pixels per picture, wrapping before the right edge: at 160x120 the block is 15 wide, so
    // index 36 puts it at 144 and index 37 at 148 % 145 = 3.
    const int x0 = (index * 4) % std::max(1, frame->width - block);
    for (int y = frame->height - block; y < frame->height; ++y)
        std::fill_n(frame->data[0] + y * frame->linesize[0] + x0, block, uint8_t(128));
}

// Takes what the encoder has ready and stops at the first non-zero result, which means that it
// wants another picture or has been drained. Called after each send, so that output does not pile
// up in the encoder.
void collect(AVCodecContext* context, std::vector<EncodedUnit>& out)
{
    AVPacket* packet = av_packet_alloc();
    while (avcodec_receive_packet(context, packet) == 0) {
        // This QByteArray constructor copies the bytes, so the unit outlives the unref that
        // releases the packet's buffer.
        out.push_back({QByteArray(reinterpret_cast<const char*>(packet->data), packet->size),
                       (packet->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

// On failure context may be null or allocated but not open; the caller frees it in both cases,
// which avcodec_free_context allows.
bool openEncoder(AVCodecContext*& context, Codec codec, int width, int height, int gop,
                 const PictureStyle& style)
{
    const AVCodec* encoder = avcodec_find_encoder_by_name(codec == Codec::H264 ? "libx264" : "libx265");
    if (!encoder)
        return false;
    context = avcodec_alloc_context3(encoder);
    context->width = width;
    context->height = height;
    context->time_base = AVRational{1, 25};
    context->pix_fmt = style.yuv422 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P;
    // The peak rate is twice the average and the rate buffer holds one second at the average:
    // 4,000,000 gives a peak of 8,000,000 and a buffer of 4,000,000 bits.
    if (style.bitRate > 0) {
        context->bit_rate = style.bitRate;
        context->rc_max_rate = style.bitRate * 2;
        context->rc_buffer_size = int(style.bitRate);
    }
    context->gop_size = gop;
    context->max_b_frames = 0;
    context->thread_count = 1;
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    // Equal keyint and min-keyint with scene cuts off put key frames exactly gop pictures apart,
    // and repeated headers let decoding start at any of them. libx265 prints through its own
    // logger, so it needs its own log level.
    const QByteArray params = QByteArray("repeat-headers=1:keyint=") + QByteArray::number(gop) +
        ":min-keyint=" + QByteArray::number(gop) +
        (codec == Codec::H264 ? ":scenecut=0" : ":scenecut=0:log-level=error");
    av_opt_set(context->priv_data, codec == Codec::H264 ? "x264-params" : "x265-params", params.constData(),
               0);
    return avcodec_open2(context, encoder, nullptr) == 0;
}
}  // namespace

std::vector<EncodedUnit> encodePictures(Codec codec, int width, int height, int frames, int gop,
                                        const QColor& colour, const PictureStyle& style)
{
    // This level belongs to the whole process and stays set after the call.
    av_log_set_level(AV_LOG_ERROR);
    std::vector<EncodedUnit> out;
    AVCodecContext* context = nullptr;
    if (!openEncoder(context, codec, width, height, gop, style)) {
        avcodec_free_context(&context);
        return out;
    }
    AVFrame* frame = av_frame_alloc();
    frame->width = width;
    frame->height = height;
    frame->format = context->pix_fmt;
    av_frame_get_buffer(frame, 0);
    const Yuv yuv = yuvOf(colour);
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before it is drawn over.
        av_frame_make_writable(frame);
        fillPicture(frame, yuv, i, style);
        frame->pts = i;
        frame->pict_type = i % gop == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        avcodec_send_frame(context, frame);
        collect(context, out);
    }
    // A null frame tells the encoder that no more pictures come, so the collect after it gets
    // whatever was still held back.
    avcodec_send_frame(context, nullptr);
    collect(context, out);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return out;
}

QColor channelColour(int channel)
{
    static const QColor colours[] = {QColor(220, 30, 30),   QColor(30, 200, 30),  QColor(30, 30, 220),
                                     QColor(220, 220, 30),  QColor(30, 200, 200), QColor(200, 30, 200),
                                     QColor(240, 240, 240), QColor(240, 130, 20)};
    // Colours repeat after eight channels, so channel 8 looks like channel 0; channel must not be
    // negative.
    return colours[channel % 8];
}

namespace {
// A few seconds of each channel's pictures, repeated for the length of the recording: each
// second starts with a key frame that carries its parameter sets, so the repeat is a valid stream.
struct ChannelFrames {
    // Holds fps * distinctSeconds units in picture order, not just one second's: 50 of them for 25
    // pictures a second and two distinct seconds.
    std::vector<EncodedUnit> second;
    ChannelPlan plan;
};

QByteArray voiceFrame()
{
    return recwriter::voiceFrameHeader() + QByteArray(320, char(0xD5));
}

std::vector<recwriter::Frame> framesOfSecond(const RecordingPlan& plan,
                                             const std::vector<ChannelFrames>& channels, uint64_t base,
                                             int second)
{
    std::vector<recwriter::Frame> frames;
    const uint64_t start = base + uint64_t(second) * 1000;
    if (plan.gps) {
        recwriter::Frame gps;
        gps.type = recwriter::FrameGps;
        gps.channel = 0;
        gps.timestampMs = start;
        gps.hasFix = true;
        gps.fix.latitude = 31.2 + second * 0.0001;
        gps.fix.longitude = 121.4 + second * 0.0001;
        gps.fix.speedKmh = 40 + second % 10;
        frames.push_back(gps);
    }
    for (size_t c = 0; c < channels.size(); ++c) {
        const ChannelPlan& cp = channels[c].plan;
        // These share the timestamp of the channel's first picture and are pushed before it; the
        // stable sort at the end keeps them ahead of it.
        if (second == 0) {
            for (int a = 0; a < plan.leadingAudioFrames; ++a) {
                recwriter::Frame audio;
                audio.type = recwriter::FrameAudio;
                audio.channel = int(c) + 1;
                audio.timestampMs = start;
                audio.payload = voiceFrame();
                frames.push_back(audio);
            }
        }
        // Picks which encoded second to repeat: with two distinct seconds at 25 pictures each,
        // second 5 starts at unit (5 % 2) * 25 = 25. distinctSeconds must not be zero.
        const size_t first = size_t(second % plan.distinctSeconds) * size_t(cp.fps);
        for (int i = 0; i < cp.fps; ++i) {
            const EncodedUnit& unit = channels[c].second[first + size_t(i)];
            recwriter::Frame video;
            video.type = recwriter::FrameVideo;
            video.channel = int(c) + 1;
            video.kind = unit.key ? recwriter::kKeyFrameKind : 0;
            // Multiplying before dividing rounds each picture on its own, so the error does not
            // add up: at 30 a second the pictures fall at 0, 33, 66 and finally 966 ms.
            video.timestampMs = start + uint64_t(i) * 1000 / uint64_t(cp.fps);
            video.payload = unit.data;
            frames.push_back(video);
            // Up to 49 pictures a second each picture gets a voice frame; at 50 the step is 2,
            // which gives 25 voice frames a second.
            if (cp.audio && i % std::max(1, cp.fps / 25) == 0) {
                recwriter::Frame audio;
                audio.type = recwriter::FrameAudio;
                audio.channel = int(c) + 1;
                audio.timestampMs = video.timestampMs;
                audio.payload = voiceFrame();
                frames.push_back(audio);
            }
        }
    }
    // The frames were pushed channel by channel and are now interleaved by time. The sort has to
    // be stable: at equal times GPS stays first, then channels in order, each picture before its
    // own voice frame.
    std::stable_sort(frames.begin(), frames.end(), [](const recwriter::Frame& a, const recwriter::Frame& b) {
        return a.timestampMs < b.timestampMs;
    });
    return frames;
}
}  // namespace

// Counts the 0x402 frame header, so the result fits the sets written for H.264 plans.
int leadingAudioFrameBytes()
{
    return recwriter::frameHeaderBytes(recwriter::Version::V402) + voiceFrame().size();
}

bool writeRecording(const RecordingPlan& plan, const QString& dir, QStringList* paths,
                    std::vector<uint64_t>* firstFrameOffsets, const QStringList& elementaryPaths)
{
    // Opened before the encoding, so a bad path fails early; the files are closed when this list
    // goes away at the return.
    std::vector<std::unique_ptr<QFile>> elementary;
    for (const QString& path : elementaryPaths) {
        elementary.push_back(std::make_unique<QFile>(path));
        if (!elementary.back()->open(QIODevice::WriteOnly))
            return false;
    }
    recwriter::RecordingSpec spec;
    spec.version = plan.codec == Codec::H265 ? recwriter::Version::V720 : recwriter::Version::V402;
    spec.seconds = plan.seconds;
    spec.channels.clear();
    std::vector<ChannelFrames> channels;
    for (size_t c = 0; c < plan.channels.size(); ++c) {
        const ChannelPlan& cp = plan.channels[c];
        recwriter::ChannelSpec cs;
        cs.number = uint8_t(c + 1);
        cs.frameRate = uint8_t(cp.fps);
        cs.width = uint16_t(cp.width);
        cs.height = uint16_t(cp.height);
        cs.audio = cp.audio;
        spec.audio = spec.audio || cp.audio;
        spec.channels.push_back(cs);
        // The header keeps the plan's size while the pictures may be encoded at another, which
        // gives a recording whose header and stream disagree.
        const int width = cp.pictureWidth > 0 ? cp.pictureWidth : cp.width;
        const int height = cp.pictureHeight > 0 ? cp.pictureHeight : cp.height;
        const int frameCount = cp.fps * plan.distinctSeconds;
        // The frame rate is also passed as the key frame distance, so each second starts with a
        // key frame and can follow any other second.
        ChannelFrames frames{
            encodePictures(plan.codec, width, height, frameCount, cp.fps, cp.colour, cp.style), cp};
        // An encoder that is missing or fails gives too few units, and framesOfSecond, which
        // indexes by picture number, would read past the end.
        if (int(frames.second.size()) != frameCount)
            return false;
        channels.push_back(std::move(frames));
    }
    spec.audio = spec.audio || plan.audioFlag;
    spec.gps = plan.gps;
    spec.damage.zeroIndex = !plan.keyFrameIndex;
    spec.logFrames = false;
    spec.logPayloads = false;
    const uint64_t base = recwriter::firstTimestamp(spec);
    *paths = recwriter::recordingPaths(spec, dir, "H264_20261214_083000_N0");
    // The lambdas refer to locals of this function, which is fine only because the source is used
    // up by the writeRecording call below.
    const recwriter::FrameSource source = sourceOfSeconds(
        plan.seconds, base,
        [&](uint64_t first, int second) { return framesOfSecond(plan, channels, first, second); },
        [&](const recwriter::Frame& frame) {
            // Frame channels count from 1 and the list from 0. A GPS frame's channel 0 wraps to a
            // huge index but is ruled out by its type; the size check covers a call without
            // elementary paths.
            const size_t channel = size_t(frame.channel - 1);
            if (frame.type == recwriter::FrameVideo && channel < elementary.size())
                elementary[channel]->write(frame.payload);
        });
    recwriter::WriteResult result;
    if (!recwriter::writeRecording(spec, *paths, source, &result))
        return false;
    if (firstFrameOffsets) {
        firstFrameOffsets->clear();
        for (const recwriter::WrittenFile& file : result.files)
            firstFrameOffsets->push_back(file.framesOffset);
    }
    return true;
}

std::function<bool(recwriter::Frame&)> sourceOfSeconds(int seconds, uint64_t base, SecondOfFrames frames,
                                                       std::function<void(const recwriter::Frame&)> written)
{
    struct State {
        int second = 0;
        std::vector<recwriter::Frame> pending;
        size_t next = 0;
    };
    // A std::function can be copied, and the shared state makes all copies continue from one
    // position instead of each starting over.
    auto state = std::make_shared<State>();
    return [=](recwriter::Frame& frame) {
        // The empty starting list makes the first call load second 0. A loop rather than an if, so
        // that seconds without frames are passed over instead of ending the recording.
        while (state->next == state->pending.size()) {
            if (state->second == seconds)
                return false;
            state->pending = frames(base, state->second++);
            state->next = 0;
        }
        frame = state->pending[state->next++];
        if (written)
            written(frame);
        return true;
    };
}

PlayableRecording openRecording(const QStringList& paths)
{
    PlayableRecording out;
    out.day = std::make_unique<QDayVideo>(QDate(2026, 12, 14));
    // value(0) gives an empty name for an empty list, where at(0) would be out of range.
    auto* recording = new QDiskVideo(out.day.get(), true, true, QFileInfo(paths.value(0)).fileName());
    recording->filePaths = paths;
    out.day->videos.append(recording);
    out.recording = recording;
    recording->openReaders();
    return out;
}

}  // namespace testrec
