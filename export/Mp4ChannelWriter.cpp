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

}  // namespace

Mp4ChannelWriter::Mp4ChannelWriter() = default;

Mp4ChannelWriter::~Mp4ChannelWriter()
{
    if (format_)
        close();
    release();
}

void Mp4ChannelWriter::release()
{
    avcodec_free_context(&aac_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    if (format_) {
        if (format_->pb)
            avio_closep(&format_->pb);
        avformat_free_context(format_);
        format_ = nullptr;
    }
    video_ = nullptr;
    audio_ = nullptr;
}

bool Mp4ChannelWriter::open(const QString& path, const ChannelDescription& description)
{
    release();
    path_ = path;
    stream_ = description;
    clock_ = MediaClock(frameIntervalMs(description.frameRate));
    headerWritten_ = false;
    failed_ = false;
    pending_.clear();
    queuedSamples_ = 0;
    encodedSamples_ = 0;
    if (avformat_alloc_output_context2(&format_, nullptr, "mp4", nullptr) < 0 || !format_)
        return false;
    video_ = avformat_new_stream(format_, nullptr);
    packet_ = av_packet_alloc();
    if (!video_ || !packet_) {
        release();
        return false;
    }
    video_->time_base = kMilliseconds;
    video_->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video_->codecpar->codec_id = description.h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    video_->codecpar->width = description.width;
    video_->codecpar->height = description.height;
    if (description.audio && !openAudioEncoder()) {
        release();
        return false;
    }
    // "file:" keeps a folder or name with a colon from being taken for another protocol.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    if (avio_open(&format_->pb, url.constData(), AVIO_FLAG_WRITE) < 0) {
        release();
        return false;
    }
    return true;
}

bool Mp4ChannelWriter::openAudioEncoder()
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec || !(aac_ = avcodec_alloc_context3(codec)))
        return false;
    aac_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aac_->sample_rate = kSampleRate;
    av_channel_layout_default(&aac_->ch_layout, 1);
    aac_->bit_rate = kAacBitRate;
    aac_->time_base = AVRational{1, kSampleRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        aac_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(aac_, codec, nullptr) < 0)
        return false;
    audio_ = avformat_new_stream(format_, nullptr);
    frame_ = av_frame_alloc();
    if (!audio_ || !frame_ || avcodec_parameters_from_context(audio_->codecpar, aac_) < 0)
        return false;
    audio_->time_base = aac_->time_base;
    frame_->format = aac_->sample_fmt;
    frame_->sample_rate = aac_->sample_rate;
    frame_->nb_samples = aac_->frame_size;
    return av_channel_layout_copy(&frame_->ch_layout, &aac_->ch_layout) >= 0 &&
        av_frame_get_buffer(frame_, 0) >= 0;
}

// The parameter sets of the first key frame, through FFmpeg's extract_extradata filter.
bool Mp4ChannelWriter::takeParameterSets(const uint8_t* keyFrame, uint32_t size)
{
    const AVBitStreamFilter* filter = av_bsf_get_by_name("extract_extradata");
    AVBSFContext* bsf = nullptr;
    if (!filter || av_bsf_alloc(filter, &bsf) < 0)
        return false;
    bsf->par_in->codec_type = AVMEDIA_TYPE_VIDEO;
    bsf->par_in->codec_id = video_->codecpar->codec_id;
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
                    av_freep(&video_->codecpar->extradata);
                    video_->codecpar->extradata = copy;
                    video_->codecpar->extradata_size = int(extraSize);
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
    headerWritten_ = avformat_write_header(format_, nullptr) >= 0;
    return headerWritten_;
}

bool Mp4ChannelWriter::writeVideo(const uint8_t* data, uint32_t size, bool keyFrame, uint64_t timestampMs)
{
    if (failed_ || !format_)
        return false;
    if (!headerWritten_) {
        // Pictures before the first key frame cannot be decoded and are left out.
        if (!keyFrame)
            return true;
        if (!startFile(data, size)) {
            failed_ = true;
            return false;
        }
    }
    const int64_t time = clock_.videoTime(timestampMs);
    av_packet_unref(packet_);
    if (size > uint32_t(INT32_MAX) || av_new_packet(packet_, int(size)) < 0)
        return true;
    std::memcpy(packet_->data, data, size);
    packet_->stream_index = video_->index;
    packet_->pts = packet_->dts = av_rescale_q(time, kMilliseconds, video_->time_base);
    packet_->duration = av_rescale_q(frameIntervalMs(stream_.frameRate), kMilliseconds, video_->time_base);
    if (keyFrame)
        packet_->flags |= AV_PKT_FLAG_KEY;
    av_write_frame(format_, packet_);  // a packet the muxer refuses is left out
    av_packet_unref(packet_);
    return true;
}

bool Mp4ChannelWriter::writeAudio(const int16_t* samples, uint32_t count, uint64_t timestampMs)
{
    if (failed_ || !format_)
        return false;
    // Voice before the first picture has no picture to go with and is left out.
    if (!aac_ || !headerWritten_)
        return true;
    const int64_t target = clock_.audioTime(timestampMs) * kSamplesPerMs;
    if (target > queuedSamples_ + kSilenceAfterSamples) {
        // Silence up to the voice's place, an encoder frame at a time so that a long pause
        // never piles up in memory.
        for (int64_t gap = target - queuedSamples_; gap > 0;) {
            const int64_t step = std::min<int64_t>(gap, aac_->frame_size);
            pending_.insert(pending_.end(), size_t(step), 0.0f);
            gap -= step;
            if (!encodePending(false))
                return false;
        }
        queuedSamples_ = target;
    }
    for (uint32_t i = 0; i < count; ++i)
        pending_.push_back(float(samples[i]) * kSampleScale);
    queuedSamples_ += count;
    return encodePending(false);
}

bool Mp4ChannelWriter::sendAudioFrame(int samples)
{
    if (av_frame_make_writable(frame_) < 0)
        return false;
    auto* plane = reinterpret_cast<float*>(frame_->data[0]);
    std::copy(pending_.begin(), pending_.begin() + samples, plane);
    std::fill(plane + samples, plane + aac_->frame_size, 0.0f);
    pending_.erase(pending_.begin(), pending_.begin() + samples);
    frame_->nb_samples = aac_->frame_size;
    frame_->pts = encodedSamples_;
    encodedSamples_ += aac_->frame_size;
    return avcodec_send_frame(aac_, frame_) >= 0 && drainEncoder();
}

bool Mp4ChannelWriter::drainEncoder()
{
    av_packet_unref(packet_);
    while (avcodec_receive_packet(aac_, packet_) >= 0) {
        packet_->stream_index = audio_->index;
        av_packet_rescale_ts(packet_, aac_->time_base, audio_->time_base);
        av_write_frame(format_, packet_);
        av_packet_unref(packet_);
    }
    return true;
}

bool Mp4ChannelWriter::encodePending(bool final)
{
    const size_t frameSize = size_t(aac_->frame_size);
    while (pending_.size() >= frameSize) {
        if (!sendAudioFrame(int(frameSize)))
            return false;
    }
    if (!final)
        return true;
    // The last samples go out as a frame padded with silence, then the encoder is emptied.
    if (!pending_.empty() && !sendAudioFrame(int(pending_.size())))
        return false;
    avcodec_send_frame(aac_, nullptr);
    return drainEncoder();
}

bool Mp4ChannelWriter::close()
{
    if (!format_)
        return false;
    bool ok = !failed_;
    if (!headerWritten_)
        ok = startFile(nullptr, 0) && ok;
    if (headerWritten_) {
        if (aac_)
            ok = encodePending(true) && ok;
        ok = av_write_trailer(format_) >= 0 && ok;
    }
    if (format_->pb)
        ok = avio_closep(&format_->pb) >= 0 && ok;
    release();
    return ok;
}
