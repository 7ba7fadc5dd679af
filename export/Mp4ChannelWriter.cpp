// Writing a channel into fragmented MP4 files with libavformat, the voice through FFmpeg's AAC
// encoder.
#include "export/Mp4ChannelWriter.h"

#include "export/OutputFile.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The AAC encoder, the audio time base of 1/8000 and kSamplesPerMs all rest on this rate. It must
// stay a multiple of 1000: 8000 / 1000 gives exactly 8, while another rate would be cut to a whole
// number and let the voice drift from the pictures.
constexpr int kSampleRate = 8000;
constexpr int64_t kAacBitRate = 32000;
constexpr AVRational kMilliseconds{1, 1000};
constexpr int kSamplesPerMs = kSampleRate / 1000;
// Voice that starts this much later than the samples so far is preceded by silence.
constexpr int64_t kSilenceAfterSamples = 100 * kSamplesPerMs;
// Maps 16-bit PCM into the encoder's float range: -32768 becomes -1.0 and 32767 just under 1.0.
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr int64_t kDefaultFrameIntervalMs = 40;
constexpr int kAvioBufferSize = 64 * 1024;
// A fragment per key frame, the moov written first without samples, fragments that stand alone.
const char* const kFragmentFlags = "frag_keyframe+empty_moov+default_base_moof";

QString avText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

int64_t frameIntervalMs(double frameRate)
{
    // Written as a negation so that NaN is caught as well as 0. 25 pictures per second give 40 ms,
    // 30 give 33 ms.
    if (!(frameRate >= 1.0) || frameRate > 1000.0)
        return kDefaultFrameIntervalMs;
    return std::max<int64_t>(1, std::llround(1000.0 / frameRate));
}

}  // namespace

Mp4ChannelWriter::Mp4ChannelWriter() = default;

// An output still open is finished as by an explicit close(). After close() format_ is null, and
// release() finds nothing left to free.
Mp4ChannelWriter::~Mp4ChannelWriter()
{
    if (format_)
        close();
    release();
}

// Frees one file's objects and can be called repeatedly, since each pointer is nulled and fd_ set
// to -1. It flushes nothing, so whatever should reach the file must be flushed before.
void Mp4ChannelWriter::release()
{
    avcodec_free_context(&aac_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    if (format_) {
        if (format_->pb) {
            // Custom I/O is not freed by avformat_free_context, so it goes first, while format_
            // still leads to it. The buffer is taken from pb because libavformat may have replaced
            // the one allocated in openOutput().
            av_freep(&format_->pb->buffer);
            avio_context_free(&format_->pb);
        }
        avformat_free_context(format_);
        format_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // The streams belonged to format_ and were freed with it.
    video_ = nullptr;
    audio_ = nullptr;
}

// Called by libavformat when its buffer is written out. write() may take only part of the data,
// hence the loop. A negative result is kept in pb->error, where checkOutput() finds it.
int Mp4ChannelWriter::writeToFile(void* opaque, uint8_t* data, int size)
{
    const int fd = static_cast<Mp4ChannelWriter*>(opaque)->fd_;
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return AVERROR(n < 0 ? errno : EIO);
        done += int(n);
    }
    return size;
}

int64_t Mp4ChannelWriter::seekInFile(void* opaque, int64_t offset, int whence)
{
    const int fd = static_cast<Mp4ChannelWriter*>(opaque)->fd_;
    // AVSEEK_SIZE asks for the file's size and must not move the position. AVSEEK_FORCE is only a
    // hint of libavformat, so it is masked out before lseek sees it.
    if (whence & AVSEEK_SIZE) {
        struct stat info { };
        return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

bool Mp4ChannelWriter::open(const QString& path, const ChannelDescription& description, bool replace)
{
    firstPath_ = path;
    part_ = 1;
    replace_ = replace;
    stream_ = description;
    return openFile();
}

// Begins the file numbered part_ with fresh state. The clock and both sample counts restart, so
// times in each continuation begin at 0 again; firstPath_, part_, replace_ and stream_ carry over
// from the caller.
bool Mp4ChannelWriter::openFile()
{
    release();
    path_ = continuationPath(firstPath_, part_);
    clock_ = MediaClock(frameIntervalMs(stream_.frameRate));
    headerWritten_ = false;
    failed_ = false;
    pending_.clear();
    queuedSamples_ = 0;
    encodedSamples_ = 0;
    completeBytes_ = 0;
    fragments_ = 0;
    videoPackets_ = 0;
    QString why;
    fd_ = createOutputFile(path_, replace_, &why);
    if (fd_ < 0) {
        fail(why);
        return false;
    }
    if (!openOutput()) {
        release();
        QFile::remove(path_);  // created here a moment ago, and it holds nothing
        fail(path_ + QStringLiteral(": the MP4 muxer or the AAC encoder cannot be set up"));
        return false;
    }
    return true;
}

// Builds the muxer, streams and I/O but writes nothing: the header waits in startFile() for the
// first key frame. On false, what was built so far stays in the members for release().
bool Mp4ChannelWriter::openOutput()
{
    if (avformat_alloc_output_context2(&format_, nullptr, "mp4", nullptr) < 0 || !format_)
        return false;
    video_ = avformat_new_stream(format_, nullptr);
    packet_ = av_packet_alloc();
    if (!video_ || !packet_)
        return false;
    // Only a proposal: avformat_write_header may choose another time base, so writeVideo()
    // rescales to whatever the stream has by then.
    video_->time_base = kMilliseconds;
    video_->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video_->codecpar->codec_id = stream_.h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    video_->codecpar->width = stream_.width;
    video_->codecpar->height = stream_.height;
    // The voice stream has to exist before the header is written, because the header fixes the
    // file's streams.
    if (stream_.audio && !openAudioEncoder())
        return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kAvioBufferSize));
    if (!buffer)
        return false;
    // The callbacks get this as their opaque pointer, so the writer must stay at the same address
    // while a file is open. Until this call succeeds the buffer is still ours to free.
    format_->pb = avio_alloc_context(buffer, kAvioBufferSize, 1, this, nullptr, &writeToFile, &seekInFile);
    if (!format_->pb) {
        av_free(buffer);
        return false;
    }
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

bool Mp4ChannelWriter::openAudioEncoder()
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec || !(aac_ = avcodec_alloc_context3(codec)))
        return false;
    // FFmpeg's AAC encoder takes planar float; with one channel, all samples lie in data[0].
    aac_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aac_->sample_rate = kSampleRate;
    av_channel_layout_default(&aac_->ch_layout, 1);
    aac_->bit_rate = kAacBitRate;
    aac_->time_base = AVRational{1, kSampleRate};
    // Must be set before avcodec_open2: the encoder then puts its configuration into extradata,
    // which is copied to the stream below, where MP4 needs it.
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
    // frame_size is known only once the encoder is open. For 1024 samples, a frame lasts 128 ms at
    // 8000 Hz.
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
    // The filter reads its input parameters in av_bsf_init, so they are filled in before it.
    bsf->par_in->codec_type = AVMEDIA_TYPE_VIDEO;
    bsf->par_in->codec_id = video_->codecpar->codec_id;
    bsf->time_base_in = kMilliseconds;
    AVPacket* in = av_packet_alloc();
    bool found = false;
    if (in && av_bsf_init(bsf) >= 0 && av_new_packet(in, int(size)) >= 0) {
        std::memcpy(in->data, keyFrame, size);
        // Sending moves the data into the filter and leaves the packet blank, so the same packet
        // can receive the result.
        if (av_bsf_send_packet(bsf, in) >= 0 && av_bsf_receive_packet(bsf, in) >= 0) {
            size_t extraSize = 0;
            const uint8_t* extra = av_packet_get_side_data(in, AV_PKT_DATA_NEW_EXTRADATA, &extraSize);
            if (extra && extraSize > 0 && extraSize < size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
                // FFmpeg's parsers may read past the end of extradata, so zeroed padding follows
                // it; the recorded size leaves the padding out. The copy comes from av_mallocz
                // because codecpar owns it and frees it with FFmpeg's allocator.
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
    takeParameterSets(keyFrame, size);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", kFragmentFlags, 0);
    const int result = avformat_write_header(format_, &options);
    av_dict_free(&options);
    // Separates a refusal by the muxer from a failed write: with pb->error set, checkOutput()
    // below reports the system's reason instead.
    if (result < 0 && format_->pb->error == 0) {
        failed_ = true;
        fail(path_ + QStringLiteral(": the MP4 muxer refused the streams (") + avText(result) + ')');
        return false;
    }
    headerWritten_ = result >= 0;
    // Pushes the header out now, so that a full disk shows here and not some pictures later.
    avio_flush(format_->pb);
    return checkOutput();
}

// A failed write of the file ends the output with the system's reason.
bool Mp4ChannelWriter::checkOutput()
{
    // failed_ stays set until openFile() clears it, so a write error is reported once and later
    // calls just return false.
    if (failed_)
        return false;
    if (format_->pb->error >= 0)
        return true;
    failed_ = true;
    fail(path_ + QStringLiteral(": ") + avText(format_->pb->error));
    return false;
}

// After a key frame the muxer has handed the fragment before it to the file: once flushed
// without error, the file up to here plays on its own.
void Mp4ChannelWriter::noteFragmentEnd()
{
    avio_flush(format_->pb);
    if (!checkOutput())
        return;
    // closeFile() cuts a failed file back to this length, so it is taken only after the flush has
    // succeeded.
    completeBytes_ = avio_tell(format_->pb);
    ++fragments_;
}

bool Mp4ChannelWriter::writePacket(AVPacket* packet)
{
    // av_write_frame leaves the packet's reference with the caller, so both callers unref it
    // afterwards. Only an output error counts as failure.
    av_write_frame(format_, packet);  // a packet the muxer refuses is left out
    return checkOutput();
}

// Returns false only when the file cannot be continued; a picture that is left out still returns
// true.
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
    // With a 40 ms interval, timestamps 1000, 1040, 1200 and then 900 give 0, 40, 200 and 240: the
    // gap is kept, the step back becomes one interval. The clock moves on even if the picture is
    // then left out.
    const int64_t time = clock_.videoTime(timestampMs);
    av_packet_unref(packet_);
    if (size > uint32_t(INT32_MAX) || av_new_packet(packet_, int(size)) < 0)
        return true;
    std::memcpy(packet_->data, data, size);
    packet_->stream_index = video_->index;
    // A frame record has one timestamp, so decoding and display order are taken to be the same.
    packet_->pts = packet_->dts = av_rescale_q(time, kMilliseconds, video_->time_base);
    packet_->duration = av_rescale_q(frameIntervalMs(stream_.frameRate), kMilliseconds, video_->time_base);
    if (keyFrame)
        packet_->flags |= AV_PKT_FLAG_KEY;
    const bool written = writePacket(packet_);
    av_packet_unref(packet_);
    if (!written)
        return false;
    // The first key frame has no fragment before it. The second one completes the first fragment,
    // so the check comes after its packet is written.
    if (keyFrame && videoPackets_ > 0)
        noteFragmentEnd();
    ++videoPackets_;
    return !failed_;
}

bool Mp4ChannelWriter::writeAudio(const int16_t* samples, uint32_t count, uint64_t timestampMs)
{
    if (failed_ || !format_)
        return false;
    // Voice before the first picture has no picture to go with and is left out.
    if (!aac_ || !headerWritten_)
        return true;
    // The voice's place in the file, in samples. At 250 ms it is 2000: with 1000 samples queued,
    // 1000 of silence are added; with 1200 queued the lag is exactly 800 and none is. Voice that
    // is early or only slightly late is appended directly.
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

// False only when the file can no longer be written; samples the encoder cannot take are left
// out.
bool Mp4ChannelWriter::sendAudioFrame(int samples)
{
    // The encoder may still hold the buffer of the previous frame; this gives the frame a buffer
    // of its own before it is overwritten.
    const bool writable = av_frame_make_writable(frame_) >= 0;
    if (writable) {
        auto* plane = reinterpret_cast<float*>(frame_->data[0]);
        std::copy(pending_.begin(), pending_.begin() + samples, plane);
        std::fill(plane + samples, plane + aac_->frame_size, 0.0f);
    }
    // Removed even when the frame could not be filled, otherwise the loop in encodePending() would
    // never end.
    pending_.erase(pending_.begin(), pending_.begin() + samples);
    if (!writable)
        return true;
    frame_->nb_samples = aac_->frame_size;
    // Counted in samples, the encoder's time base: 0, 1024, 2048 with frames of 1024.
    frame_->pts = encodedSamples_;
    encodedSamples_ += aac_->frame_size;
    avcodec_send_frame(aac_, frame_);
    return drainEncoder();
}

bool Mp4ChannelWriter::drainEncoder()
{
    // packet_ is shared with writeVideo(), which unrefs it before filling it too. The loop ends
    // both when the encoder wants more input and when it is fully emptied.
    av_packet_unref(packet_);
    while (avcodec_receive_packet(aac_, packet_) >= 0) {
        packet_->stream_index = audio_->index;
        av_packet_rescale_ts(packet_, aac_->time_base, audio_->time_base);
        const bool written = writePacket(packet_);
        av_packet_unref(packet_);
        if (!written)
            return false;
    }
    return true;
}

// Sends whole frames and keeps the rest for the next call. With frames of 1024, 2500 pending
// samples give two frames and leave 452; when final, those go out with 572 zeros.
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
    // A null frame starts the draining, after which this encoder takes no more voice, so final is
    // used only when the file is closed.
    avcodec_send_frame(aac_, nullptr);
    return drainEncoder();
}

// Finishes the file written now. After a failed write it is cut back to its last complete
// fragment; a file without pictures, or without a complete fragment after a failure, is removed.
bool Mp4ChannelWriter::closeFile()
{
    // With nothing open there is nothing to finish, so closing twice does no harm.
    if (!format_)
        return true;
    if (headerWritten_ && !failed_) {
        // The remaining voice must be written before the trailer, which ends the last fragment. An
        // error in either sets failed_ and leads to the cut below.
        if (aac_)
            encodePending(true);
        av_write_trailer(format_);
        avio_flush(format_->pb);
        checkOutput();
    }
    // Needs fd_, so it runs before release(). If the cut fails, the zero count makes the file
    // unplayable and it is removed.
    if (failed_ && fragments_ > 0 && ::ftruncate(fd_, off_t(completeBytes_)) != 0)
        fragments_ = 0;
    const bool playable = headerWritten_ && videoPackets_ > 0 && (!failed_ || fragments_ > 0);
    release();
    if (playable)
        written_ << path_;
    else
        QFile::remove(path_);
    // Reports write errors only: a file removed for having no pictures still returns true, and a
    // failed one returns false even if its complete fragments were kept.
    return !failed_;
}

// The old file is finished before stream_ changes. After a failure format_ is null, so later
// writes return false.
bool Mp4ChannelWriter::continueWith(const ChannelDescription& next)
{
    if (!closeFile())
        return false;
    ++part_;
    stream_ = next;
    return openFile();
}

bool Mp4ChannelWriter::close()
{
    const bool closed = closeFile();
    // A failed openFile() leaves nothing open, and closeFile() then returns true; the error text
    // still makes the result false.
    return closed && errorText().isEmpty();
}
