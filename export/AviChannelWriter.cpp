// Writing a channel into AVI files, continued across files at the size limit.
#include "export/AviChannelWriter.h"

#include "reader/ByteReader.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>

namespace {

std::atomic<int64_t> g_sizeLimit{kAviSizeLimit};

constexpr int kPcmFormatTag = 1;
constexpr int kAudioChannels = 1;
constexpr int kAudioSampleRate = 8000;
constexpr int kAudioBits = 16;
// Part of the limit below which a key frame starts the next file.
constexpr int64_t kKeyFrameMarginDivisor = 32;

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

QString AviChannelWriter::partPathOf(const QString& first, int partNumber)
{
    if (partNumber <= 1)
        return first;
    const QFileInfo info(first);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? first : first.left(first.size() - suffix.size() - 1);
    const QString numbered = stem + QStringLiteral("_") + QString::number(partNumber);
    return suffix.isEmpty() ? numbered : numbered + QLatin1Char('.') + suffix;
}

bool AviChannelWriter::open(const QString& path, const ChannelDescription& description)
{
    firstPath_ = path;
    part_ = 1;
    stream_ = description;
    return openPart();
}

bool AviChannelWriter::openPart()
{
    partPath_ = partPathOf(firstPath_, part_);
    output_ = openAviOutput(QFile::encodeName(partPath_).constData());
    if (!output_)
        return false;
    output_->width = stream_.width;
    output_->height = stream_.height;
    output_->frameRate = stream_.frameRate;
    std::memcpy(output_->compressor, stream_.h265 ? "HEVC" : "H264", 5);
    output_->audioFormatTag = kPcmFormatTag;
    output_->audioChannels = kAudioChannels;
    output_->audioSampleRate = kAudioSampleRate;
    output_->audioBitsPerSample = kAudioBits;
    return true;
}

bool AviChannelWriter::continueInNextPart()
{
    if (closeAviOutput(output_.get()) != 0)
        closedCleanly_ = false;
    output_.reset();
    ++part_;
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
        if (!continueInNextPart())
            return false;
    }
    // A chunk too large even for an empty file is left out, as is one whose write fails.
    if (aviChunkFits(*output_, size, limit))
        appendAviChunk(output_.get(), chunkId, flags, data, size);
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
    if (!output_)
        return false;
    const bool written = closeAviOutput(output_.get()) == 0;
    output_.reset();
    return written && closedCleanly_;
}
