// Writing a channel into AVI files, continued across files at the size limit and where the
// channel's streams change.
#include "export/AviChannelWriter.h"

#include "export/OutputFile.h"
#include "reader/ByteReader.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

std::atomic<int64_t> g_sizeLimit{kAviSizeLimit};

constexpr int kPcmFormatTag = 1;
constexpr int kAudioChannels = 1;
constexpr int kAudioSampleRate = 8000;
constexpr int kAudioBits = 16;
// Part of the limit below which a key frame starts the next file.
constexpr int64_t kKeyFrameMarginDivisor = 32;
constexpr double kSameFrameRate = 0.001;

}  // namespace

AviChannelWriter::~AviChannelWriter()
{
    if (output_)
        close();
}

void AviChannelWriter::setSizeLimitForTesting(int64_t limit)
{
    g_sizeLimit.store(limit);
}

int64_t AviChannelWriter::sizeLimit()
{
    return g_sizeLimit.load();
}

int64_t AviChannelWriter::keyFrameMargin(int64_t limit)
{
    return limit / kKeyFrameMarginDivisor;
}

bool AviChannelWriter::open(const QString& path, const ChannelDescription& description, bool replace)
{
    firstPath_ = path;
    part_ = 1;
    replace_ = replace;
    stream_ = description;
    return openPart();
}

bool AviChannelWriter::openPart()
{
    partPath_ = partPathOf(firstPath_, part_);
    QString why;
    output_ = openAviOutput(partPath_, replace_, &why);
    if (!output_) {
        fail(why);
        return false;
    }
    output_->width = stream_.width;
    output_->height = stream_.height;
    output_->frameRate = stream_.frameRate;
    // "H265" rather than "HEVC": GStreamer's AVI reader knows only the former, ffmpeg and
    // mediainfo both.
    std::memcpy(output_->compressor, stream_.h265 ? "H265" : "H264", 5);
    output_->audioFormatTag = kPcmFormatTag;
    output_->audioChannels = kAudioChannels;
    output_->audioSampleRate = kAudioSampleRate;
    output_->audioBitsPerSample = kAudioBits;
    return true;
}

// Finishes the file written now: a file that holds pictures keeps them with a valid index; one
// that holds none (its first write failed) is removed, this writer having created it.
bool AviChannelWriter::closePart()
{
    if (!output_)
        return true;
    const bool closed = closeAviOutput(output_.get()) == 0;
    const int pictures = output_->videoFrameCount;
    const int error = output_->writeError;
    output_.reset();
    if (pictures > 0)
        written_ << partPath_;
    else
        QFile::remove(partPath_);
    if (!closed)
        fail(partPath_ + QStringLiteral(": ") + systemReason(error != 0 ? error : EIO));
    return closed;
}

bool AviChannelWriter::needsNewFile(const ChannelDescription& next) const
{
    return ChannelWriter::needsNewFile(next) ||
        std::fabs(next.frameRate - stream_.frameRate) > kSameFrameRate;
}

bool AviChannelWriter::continueWith(const ChannelDescription& next)
{
    if (!closePart())
        return false;
    ++part_;
    stream_ = next;
    return openPart();
}

bool AviChannelWriter::append(const char* chunkId, uint32_t flags, const void* data, uint32_t size,
                              bool keyFrame)
{
    if (!output_)
        return false;
    const int64_t limit = sizeLimit();
    const bool started = output_->indexCount > 0;
    const bool nearLimit = keyFrame && !aviChunkFits(*output_, size, limit - keyFrameMargin(limit));
    if (started && (nearLimit || !aviChunkFits(*output_, size, limit))) {
        if (!closePart())
            return false;
        ++part_;
        if (!openPart())
            return false;
    }
    // A chunk too large even for an empty file is left out.
    if (!aviChunkFits(*output_, size, limit))
        return true;
    if (appendAviChunk(output_.get(), chunkId, flags, data, size) != 0) {
        const int error = output_->writeError;
        fail(partPath_ + QStringLiteral(": ") + systemReason(error != 0 ? error : EIO));
        return false;
    }
    return true;
}

bool AviChannelWriter::writeVideo(const uint8_t* data, uint32_t size, bool keyFrame, uint64_t)
{
    return append("00db", keyFrame ? kAviKeyFrameFlag : 0, data, size, keyFrame);
}

bool AviChannelWriter::writeAudio(const int16_t* samples, uint32_t count, uint64_t)
{
    pcm_.resize(size_t(count) * 2);
    ByteWriter w(pcm_.data(), pcm_.size());
    for (uint32_t i = 0; i < count; ++i)
        w.u16(uint16_t(samples[i]));
    return append("01wb", 0, pcm_.data(), uint32_t(pcm_.size()), false);
}

bool AviChannelWriter::close()
{
    const bool closed = closePart();
    return closed && errorText().isEmpty();
}
