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

} // namespace

AviChannelWriter::~AviChannelWriter()
{
    if (output)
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
    firstPath = path;
    part = 1;
    stream = description;
    return openPart();
}

bool AviChannelWriter::openPart()
{
    partPath = partPathOf(firstPath, part);
    output = openAviOutput(QFile::encodeName(partPath).constData());
    if (!output)
        return false;
    output->width = stream.width;
    output->height = stream.height;
    output->frameRate = stream.frameRate;
    std::memcpy(output->compressor, stream.h265 ? "HEVC" : "H264", 5);
    output->audioFormatTag = kPcmFormatTag;
    output->audioChannels = kAudioChannels;
    output->audioSampleRate = kAudioSampleRate;
    output->audioBitsPerSample = kAudioBits;
    return true;
}

bool AviChannelWriter::continueInNextPart()
{
    if (closeAviOutput(output.get()) != 0)
        closedCleanly = false;
    output.reset();
    ++part;
    return openPart();
}

bool AviChannelWriter::append(const char* chunkId, uint32_t flags, const void* data, uint32_t size,
                              bool keyFrame)
{
    if (!output)
        return false;
    const int64_t limit = sizeLimit();
    const bool started = output->indexCount > 0;
    const bool nearLimit = keyFrame && !aviChunkFits(*output, size, limit - keyFrameMargin(limit));
    if (started && (nearLimit || !aviChunkFits(*output, size, limit))) {
        if (!continueInNextPart())
            return false;
    }
    // A chunk too large even for an empty file is left out, as is one whose write fails.
    if (aviChunkFits(*output, size, limit))
        appendAviChunk(output.get(), chunkId, flags, data, size);
    return true;
}

bool AviChannelWriter::writeVideo(const uint8_t* data, uint32_t size, bool keyFrame, uint64_t)
{
    return append("00db", keyFrame ? kAviKeyFrameFlag : 0, data, size, keyFrame);
}

bool AviChannelWriter::writeAudio(const int16_t* samples, uint32_t count, uint64_t)
{
    pcm.resize(size_t(count) * 2);
    ByteWriter w(pcm.data(), pcm.size());
    for (uint32_t i = 0; i < count; ++i)
        w.u16(uint16_t(samples[i]));
    return append("01wb", 0, pcm.data(), uint32_t(pcm.size()), false);
}

bool AviChannelWriter::close()
{
    if (!output)
        return false;
    const bool written = closeAviOutput(output.get()) == 0;
    output.reset();
    return written && closedCleanly;
}
