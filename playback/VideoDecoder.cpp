// VideoDecoder: libavcodec decoding of one channel with padded packets and 4:2:0 output.
#include "playback/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace {
// Pictures larger than this are not converted (no recorder writes them).
constexpr int kMaxPictureSide = 8192;

// Both formats store 8-bit samples in the same three-plane layout, so pictureOf() can pass either
// on without conversion.
bool isPlanar420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}
}  // namespace

VideoDecoder::~VideoDecoder()
{
    close();
}

// Closes first, so an open decoder can be opened again for the other codec. Every failure leaves
// the object closed.
bool VideoDecoder::open(bool h265)
{
    close();
    const AVCodec* codec = avcodec_find_decoder(h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    if (!codec)
        return false;
    context_ = avcodec_alloc_context3(codec);
    if (!context_ || avcodec_open2(context_, codec, nullptr) < 0) {
        close();
        return false;
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) {
        close();
        return false;
    }
    packetBuffer_.reset(new uint8_t[kMaxPayload + AV_INPUT_BUFFER_PADDING_SIZE]);
    return true;
}

void VideoDecoder::close()
{
    // The libavcodec free functions accept null and reset the pointer, so this also cleans up
    // after a half-finished open() and may run twice. sws_freeContext() does not reset its
    // pointer, hence the assignment after it.
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    packetBuffer_.reset();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(converted_);
}

void VideoDecoder::flush()
{
    if (context_)
        avcodec_flush_buffers(context_);
}

int VideoDecoder::codecId() const
{
    return context_ ? int(context_->codec_id) : 0;
}

VideoDecoder::Result VideoDecoder::decode(const uint8_t* payload, size_t length,
                                          const std::function<void(const Yuv420Picture&)>& onPicture)
{
    // The length has to be checked before the copy, as packetBuffer_ holds kMaxPayload bytes plus
    // padding.
    if (!context_ || length == 0 || length > kMaxPayload || !payload)
        return Result::Refused;
    std::memcpy(packetBuffer_.get(), payload, length);
    // The decoder's bitstream reader may look up to the padding size past the payload.
    std::memset(packetBuffer_.get() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    av_packet_unref(packet_);
    packet_->data = packetBuffer_.get();
    packet_->size = int(length);
    const int sent = avcodec_send_packet(context_, packet_);
    // The packet only borrowed packetBuffer_, and libavcodec copies data that is not reference
    // counted, so the buffer is free for the next payload.
    packet_->data = nullptr;
    packet_->size = 0;
    if (sent < 0)
        return Result::Rejected;
    // One packet may give no picture or several. Taking them until none is left also makes room
    // for the next packet; a packet that gives none still counts as Decoded.
    while (avcodec_receive_frame(context_, frame_) == 0) {
        Yuv420Picture picture;
        // The callback runs before the frame is released because the planes may point straight
        // into it.
        if (pictureOf(frame_, picture))
            onPicture(picture);
        av_frame_unref(frame_);
    }
    return Result::Decoded;
}

bool VideoDecoder::pictureOf(const AVFrame* frame, Yuv420Picture& out)
{
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxPictureSide ||
        frame->height > kMaxPictureSide)
        return false;
    out.width = frame->width;
    out.height = frame->height;
    // Passed on without copying, so the pitches are the decoder's own and may be larger than the
    // width.
    if (isPlanar420(frame->format)) {
        for (int i = 0; i < 3; ++i) {
            out.planes[i] = frame->data[i];
            out.pitches[i] = frame->linesize[i];
        }
        return true;
    }
    // Any other layout (4:2:2, 4:4:4, 10-bit ...) is converted to 8-bit planar 4:2:0.
    scaler_ =
        sws_getCachedContext(scaler_, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                             frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_)
        return false;
    uint8_t* planes[4] = {};
    int pitches[4] = {};
    // Alignment 1 means rows without padding; the call that fills in the planes must use the same
    // value, or they would not fit the size computed here.
    const int size = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, frame->width, frame->height, 1);
    if (size <= 0)
        return false;
    // Reused for every converted picture, so the next conversion overwrites this one.
    converted_.resize(size_t(size));
    av_image_fill_arrays(planes, pitches, converted_.data(), AV_PIX_FMT_YUV420P, frame->width, frame->height,
                         1);
    sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, planes, pitches);
    for (int i = 0; i < 3; ++i) {
        out.planes[i] = planes[i];
        out.pitches[i] = pitches[i];
    }
    return true;
}
