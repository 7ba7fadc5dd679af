// libavcodec encoding of the sample pictures: YUV 4:2:0 pictures fed one at a time to libx264 or
// libx265 set up for immediate output.
#include "tools/samplegen/VideoEncoder.h"

#include "tools/samplegen/TestPattern.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace samplegen {

// Everything one opened encoder owns. Defining it here keeps the libavcodec types out of the
// header.
struct VideoEncoder::Codec {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Counts pictures since open(); encode() uses it both as the timestamp and to place the key
    // frames.
    int64_t pictureNumber = 0;
    int fps = 25;

    ~Codec()
    {
        // These functions accept pointers to null, so an open() that fails halfway is cleaned up
        // by the same destructor.
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

namespace {

// Options of the libx264 and libx265 wrappers: the fastest preset, no look-ahead or frame delay,
// a fixed group of fps pictures, no scene-cut key frames, parameter sets before every key frame.
void setH264Options(AVCodecContext* context, int fps)
{
    // The wrapper reads these private options while the codec is being opened, so they must be set
    // before avcodec_open2.
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context->priv_data, "forced-idr", "1", 0);
    // Equal maximum and minimum key intervals keep the encoder's own spacing at fps pictures, in
    // step with the pictures encode() forces.
    const QByteArray params = "scenecut=0:repeat-headers=1:keyint=" + QByteArray::number(fps) +
        ":min-keyint=" + QByteArray::number(fps);
    av_opt_set(context->priv_data, "x264-params", params.constData(), 0);
}

void setH265Options(AVCodecContext* context, int fps)
{
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context->priv_data, "forced-idr", "1", 0);
    // Thread pools and parallel frames are turned off, so no picture waits for another one to be
    // encoded.
    const QByteArray params = "log-level=none:pools=none:frame-threads=1:scenecut=0:bframes=0"
                              ":repeat-headers=1:open-gop=0:keyint=" +
        QByteArray::number(fps) + ":min-keyint=" + QByteArray::number(fps);
    av_opt_set(context->priv_data, "x265-params", params.constData(), 0);
}

// Copies one plane line by line into a frame plane with its own line size.
void copyPlane(const std::vector<uint8_t>& source, int width, int height, uint8_t* target, int lineSize)
{
    // libavcodec may pad its lines for alignment, so lineSize can exceed width and a single copy
    // of the whole plane would skew the picture.
    for (int row = 0; row < height; ++row)
        std::memcpy(target + static_cast<long>(row) * lineSize,
                    source.data() + static_cast<size_t>(row) * width, width);
}

}  // namespace

VideoEncoder::VideoEncoder() = default;
// Defaulted here and not in the header because unique_ptr needs the complete Codec to delete it.
VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::open(VideoCodec kind, int width, int height, int fps)
{
    // The old encoder goes first, so after a failed open() encode() returns false instead of using
    // earlier settings.
    codec_.reset();
    if (width < 16 || height < 16 || (width % 2) || (height % 2) || fps < 1 || fps > 120) {
        error_ = "unsupported picture size or frame rate";
        return false;
    }
    const char* name = kind == VideoCodec::H265 ? "libx265" : "libx264";
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    if (!encoder) {
        error_ = QByteArray("libavcodec has no encoder ") + name;
        return false;
    }
    auto c = std::make_unique<Codec>();
    c->fps = fps;
    c->context = avcodec_alloc_context3(encoder);
    c->frame = av_frame_alloc();
    c->packet = av_packet_alloc();
    if (!c->context || !c->frame || !c->packet) {
        error_ = "out of memory";
        return false;
    }
    AVCodecContext* ctx = c->context;
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // With a time base of 1/fps the timestamp is simply the picture number.
    ctx->time_base = AVRational{1, fps};
    ctx->framerate = AVRational{fps, 1};
    ctx->gop_size = fps;
    ctx->keyint_min = fps;
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    ctx->bit_rate = 0;
    if (kind == VideoCodec::H265)
        setH265Options(ctx, fps);
    else
        setH264Options(ctx, fps);
    // Constant quality steers the size, which is why bit_rate is left at 0 above.
    av_opt_set(ctx->priv_data, "crf", "26", 0);
    if (avcodec_open2(ctx, encoder, nullptr) < 0) {
        error_ = QByteArray("cannot open ") + name;
        return false;
    }
    c->frame->format = AV_PIX_FMT_YUV420P;
    c->frame->width = width;
    c->frame->height = height;
    // The buffer is sized from the format, width and height just set, so those must come first.
    if (av_frame_get_buffer(c->frame, 0) < 0) {
        error_ = "out of memory";
        return false;
    }
    // Only a fully opened codec is stored; on the earlier returns the local pointer frees whatever
    // was allocated.
    codec_ = std::move(c);
    return true;
}

bool VideoEncoder::encode(const YuvPicture& picture, EncodedPicture* out)
{
    if (!codec_ || !out)
        return false;
    AVCodecContext* ctx = codec_->context;
    // The encoder may still hold a reference to the last picture's buffer. av_frame_make_writable
    // then gives the frame its own copy, so the planes below do not overwrite data in use.
    if (picture.width != ctx->width || picture.height != ctx->height ||
        av_frame_make_writable(codec_->frame) < 0)
        return false;
    AVFrame* target = codec_->frame;
    copyPlane(picture.y, picture.width, picture.height, target->data[0], target->linesize[0]);
    copyPlane(picture.u, picture.width / 2, picture.height / 2, target->data[1], target->linesize[1]);
    copyPlane(picture.v, picture.width / 2, picture.height / 2, target->data[2], target->linesize[2]);

    AVFrame* frame = codec_->frame;
    frame->pts = codec_->pictureNumber;
    // At 25 fps pictures 0, 25, 50 and so on are forced; for the others AV_PICTURE_TYPE_NONE
    // leaves the choice to the encoder.
    const bool startOfSecond = codec_->pictureNumber % codec_->fps == 0;
    frame->pict_type = startOfSecond ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    frame->key_frame = startOfSecond ? 1 : 0;
    // The count moves on before sending, so a picture that fails to encode still uses up its
    // number.
    ++codec_->pictureNumber;
    if (avcodec_send_frame(ctx, frame) < 0)
        return false;
    // With no delay configured every picture sent gives exactly one packet back.
    if (avcodec_receive_packet(ctx, codec_->packet) < 0)
        return false;
    // QByteArray copies the bytes, so the result outlives the packet, which is released for reuse
    // below.
    out->data = QByteArray(reinterpret_cast<const char*>(codec_->packet->data), codec_->packet->size);
    out->key = (codec_->packet->flags & AV_PKT_FLAG_KEY) != 0;
    av_packet_unref(codec_->packet);
    return true;
}

}  // namespace samplegen
