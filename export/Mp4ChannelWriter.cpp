// Writing a channel into an MP4 file with libavformat, the voice through FFmpeg's AAC encoder.
#include "export/Mp4ChannelWriter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kSampleRate = 8000;
constexpr int64_t kAacBitRate = 32000;
constexpr AVRational kMilliseconds{1, 1000};
constexpr int kSamplesPerMs = kSampleRate / 1000;
// Voice that starts this much later than the samples so far is preceded by silence.
constexpr int64_t kSilenceAfterSamples = 100 * kSamplesPerMs;
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr int64_t kDefaultFrameIntervalMs = 40;

int64_t frameIntervalMs(double frameRate)
{
    if (!(frameRate >= 1.0) || frameRate > 1000.0)
        return kDefaultFrameIntervalMs;
    return std::max<int64_t>(1, std::llround(1000.0 / frameRate));
}

} // namespace

Mp4ChannelWriter::Mp4ChannelWriter() = default;

Mp4ChannelWriter::~Mp4ChannelWriter()
{
    if (format)
        close();
    release();
}

void Mp4ChannelWriter::release()
{
    avcodec_free_context(&aac);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (format) {
        if (format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
    }
    video = nullptr;
    audio = nullptr;
}

bool Mp4ChannelWriter::open(const QString& path, const ChannelDescription& description)
{
    release();
    path_ = path;
    stream = description;
    clock = MediaClock(frameIntervalMs(description.frameRate));
    headerWritten = false;
    failed = false;
    pending.clear();
    queuedSamples = 0;
    encodedSamples = 0;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr) < 0 || !format)
        return false;
    video = avformat_new_stream(format, nullptr);
    packet = av_packet_alloc();
    if (!video || !packet) {
        release();
        return false;
    }
    video->time_base = kMilliseconds;
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = description.h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    video->codecpar->width = description.width;
    video->codecpar->height = description.height;
    if (description.audio && !openAudioEncoder()) {
        release();
        return false;
    }
    // "file:" keeps a folder or name with a colon from being taken for another protocol.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    if (avio_open(&format->pb, url.constData(), AVIO_FLAG_WRITE) < 0) {
        release();
        return false;
    }
    return true;
}

bool Mp4ChannelWriter::openAudioEncoder()
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec || !(aac = avcodec_alloc_context3(codec)))
        return false;
    aac->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aac->sample_rate = kSampleRate;
    av_channel_layout_default(&aac->ch_layout, 1);
    aac->bit_rate = kAacBitRate;
    aac->time_base = AVRational{1, kSampleRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        aac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(aac, codec, nullptr) < 0)
        return false;
    audio = avformat_new_stream(format, nullptr);
    frame = av_frame_alloc();
    if (!audio || !frame || avcodec_parameters_from_context(audio->codecpar, aac) < 0)
        return false;
    audio->time_base = aac->time_base;
    frame->format = aac->sample_fmt;
    frame->sample_rate = aac->sample_rate;
    frame->nb_samples = aac->frame_size;
    return av_channel_layout_copy(&frame->ch_layout, &aac->ch_layout) >= 0 &&
           av_frame_get_buffer(frame, 0) >= 0;
}

// The parameter sets of the first key frame, through FFmpeg's extract_extradata filter.
bool Mp4ChannelWriter::takeParameterSets(const uint8_t* keyFrame, uint32_t size)
{
    const AVBitStreamFilter* filter = av_bsf_get_by_name("extract_extradata");
    AVBSFContext* bsf = nullptr;
    if (!filter || av_bsf_alloc(filter, &bsf) < 0)
        return false;
    bsf->par_in->codec_type = AVMEDIA_TYPE_VIDEO;
    bsf->par_in->codec_id = video->codecpar->codec_id;
    bsf->time_base_in = kMilliseconds;
    AVPacket* in = av_packet_alloc();
    bool found = false;
    if (in && av_bsf_init(bsf) >= 0 && av_new_packet(in, int(size)) >= 0) {
        std::memcpy(in->data, keyFrame, size);
        if (av_bsf_send_packet(bsf, in) >= 0 && av_bsf_receive_packet(bsf, in) >= 0) {
            size_t extraSize = 0;
            const uint8_t* extra = av_packet_get_side_data(in, AV_PKT_DATA_NEW_EXTRADATA, &extraSize);
            if (extra && extraSize > 0 && extraSize < size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
                auto* copy = static_cast<uint8_t*>(av_mallocz(extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
                if (copy) {
                    std::memcpy(copy, extra, extraSize);
                    av_freep(&video->codecpar->extradata);
                    video->codecpar->extradata = copy;
                    video->codecpar->extradata_size = int(extraSize);
                    found = true;
                }
            }
        }
    }
    av_packet_free(&in);
    av_bsf_free(&bsf);
    return found;
}

bool Mp4ChannelWriter::startFile(const uint8_t* keyFrame, uint32_t size)
{
    if (keyFrame)
        takeParameterSets(keyFrame, size);
    headerWritten = avformat_write_header(format, nullptr) >= 0;
    return headerWritten;
}

bool Mp4ChannelWriter::writeVideo(const uint8_t* data, uint32_t size, bool keyFrame,
                                  uint64_t timestampMs)
{
    if (failed || !format)
        return false;
    if (!headerWritten) {
        // Pictures before the first key frame cannot be decoded and are left out.
        if (!keyFrame)
            return true;
        if (!startFile(data, size)) {
            failed = true;
            return false;
        }
    }
    const int64_t time = clock.videoTime(timestampMs);
    av_packet_unref(packet);
    if (size > uint32_t(INT32_MAX) || av_new_packet(packet, int(size)) < 0)
        return true;
    std::memcpy(packet->data, data, size);
    packet->stream_index = video->index;
    packet->pts = packet->dts = av_rescale_q(time, kMilliseconds, video->time_base);
    packet->duration = av_rescale_q(frameIntervalMs(stream.frameRate), kMilliseconds, video->time_base);
    if (keyFrame)
        packet->flags |= AV_PKT_FLAG_KEY;
    av_write_frame(format, packet);  // a packet the muxer refuses is left out
    av_packet_unref(packet);
    return true;
}

bool Mp4ChannelWriter::writeAudio(const int16_t* samples, uint32_t count, uint64_t timestampMs)
{
    if (failed || !format)
        return false;
    // Voice before the first picture has no picture to go with and is left out.
    if (!aac || !headerWritten)
        return true;
    const int64_t target = clock.audioTime(timestampMs) * kSamplesPerMs;
    if (target > queuedSamples + kSilenceAfterSamples) {
        // Silence up to the voice's place, an encoder frame at a time so that a long pause
        // never piles up in memory.
        for (int64_t gap = target - queuedSamples; gap > 0;) {
            const int64_t step = std::min<int64_t>(gap, aac->frame_size);
            pending.insert(pending.end(), size_t(step), 0.0f);
            gap -= step;
            if (!encodePending(false))
                return false;
        }
        queuedSamples = target;
    }
    for (uint32_t i = 0; i < count; ++i)
        pending.push_back(float(samples[i]) * kSampleScale);
    queuedSamples += count;
    return encodePending(false);
}

bool Mp4ChannelWriter::sendAudioFrame(int samples)
{
    if (av_frame_make_writable(frame) < 0)
        return false;
    auto* plane = reinterpret_cast<float*>(frame->data[0]);
    std::copy(pending.begin(), pending.begin() + samples, plane);
    std::fill(plane + samples, plane + aac->frame_size, 0.0f);
    pending.erase(pending.begin(), pending.begin() + samples);
    frame->nb_samples = aac->frame_size;
    frame->pts = encodedSamples;
    encodedSamples += aac->frame_size;
    return avcodec_send_frame(aac, frame) >= 0 && drainEncoder();
}

bool Mp4ChannelWriter::drainEncoder()
{
    av_packet_unref(packet);
    while (avcodec_receive_packet(aac, packet) >= 0) {
        packet->stream_index = audio->index;
        av_packet_rescale_ts(packet, aac->time_base, audio->time_base);
        av_write_frame(format, packet);
        av_packet_unref(packet);
    }
    return true;
}

bool Mp4ChannelWriter::encodePending(bool final)
{
    const size_t frameSize = size_t(aac->frame_size);
    while (pending.size() >= frameSize) {
        if (!sendAudioFrame(int(frameSize)))
            return false;
    }
    if (!final)
        return true;
    // The last samples go out as a frame padded with silence, then the encoder is emptied.
    if (!pending.empty() && !sendAudioFrame(int(pending.size())))
        return false;
    avcodec_send_frame(aac, nullptr);
    return drainEncoder();
}

bool Mp4ChannelWriter::close()
{
    if (!format)
        return false;
    bool ok = !failed;
    if (!headerWritten)
        ok = startFile(nullptr, 0) && ok;
    if (headerWritten) {
        if (aac)
            ok = encodePending(true) && ok;
        ok = av_write_trailer(format) >= 0 && ok;
    }
    if (format->pb)
        ok = avio_closep(&format->pb) >= 0 && ok;
    release();
    return ok;
}
