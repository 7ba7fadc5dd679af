// The AVI writer: chunks, the in-memory index, and the header block written on closing. Every
// number in the file goes through the one little-endian ByteWriter.
#include "export/AviOutput.h"

#include "export/OutputFile.h"
#include "reader/ByteReader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

constexpr uint32_t kChunkHeaderSize = 8;
// Offsets of the header block.
constexpr uint32_t kStreamListsStart = 88;
constexpr uint32_t kVideoListSize = 124;
constexpr uint32_t kAudioListSize = 100;
constexpr uint32_t kJunkEnd = 2036;
constexpr uint32_t kMoviListSizeBase = 2044;  // movie list size = idx1 position - this
constexpr uint32_t kMaxBytesPerSecond = 10000000;
constexpr uint32_t kFlagHasIndex = 0x10;
constexpr uint32_t kFlagTrustCkType = 0x10000;
constexpr uint32_t kQualityDefault = 0xFFFFFFFF;

void fourCc(ByteWriter& w, const char* code)
{
    w.bytes(code, 4);
}

uint32_t microsecondsPerFrame(double frameRate)
{
    if (frameRate < 0.001)
        return 0;
    return uint32_t(int(1000000.0 / frameRate + 0.5));
}

bool hasAudioStream(const AviOutput& out)
{
    return out.audioChannels != 0 && out.audioByteCount != 0;
}

void writeMainHeader(ByteWriter& w, const AviOutput& out, bool indexComplete)
{
    fourCc(w, "avih");
    w.u32(56);
    w.u32(microsecondsPerFrame(out.frameRate));
    w.u32(kMaxBytesPerSecond);
    w.u32(0);  // padding granularity
    w.u32(indexComplete ? (kFlagTrustCkType | kFlagHasIndex) : kFlagTrustCkType);
    w.u32(uint32_t(out.videoFrameCount));
    w.u32(0);  // initial frames
    w.u32(hasAudioStream(out) ? 2 : 1);
    w.u32(0);  // suggested buffer size
    w.u32(uint32_t(out.width));
    w.u32(uint32_t(out.height));
    w.fill(0, 16);
}

void writeVideoStreamList(ByteWriter& w, const AviOutput& out)
{
    fourCc(w, "LIST");
    w.u32(kVideoListSize);
    fourCc(w, "strl");
    fourCc(w, "strh");
    w.u32(64);
    fourCc(w, "vids");
    fourCc(w, out.compressor);
    w.fill(0, 12);                               // flags, priority and language, initial frames
    w.u32(microsecondsPerFrame(out.frameRate));  // scale
    w.u32(1000000);                              // rate
    w.u32(0);                                    // start
    w.u32(uint32_t(out.videoFrameCount));        // length
    w.u32(0);                                    // suggested buffer size
    w.u32(kQualityDefault);
    w.u32(0);       // sample size
    w.fill(0, 16);  // frame rectangle and rest
    fourCc(w, "strf");
    w.u32(40);
    w.u32(40);  // header size
    w.u32(uint32_t(out.width));
    w.u32(uint32_t(out.height));
    w.u16(1);   // planes
    w.u16(24);  // bit count
    fourCc(w, out.compressor);
    w.u32(uint32_t(out.width) * uint32_t(out.height));
    w.fill(0, 16);
}

void writeAudioStreamList(ByteWriter& w, const AviOutput& out)
{
    uint32_t blockBytes = uint32_t((out.audioBitsPerSample + 7) / 8 * out.audioChannels);
    if (blockBytes == 0)
        blockBytes = 1;
    fourCc(w, "LIST");
    w.u32(kAudioListSize);
    fourCc(w, "strl");
    fourCc(w, "strh");
    w.u32(64);
    fourCc(w, "auds");
    w.fill(0, 16);      // handler, flags, priority and language, initial frames
    w.u32(blockBytes);  // scale
    w.u32(blockBytes * uint32_t(out.audioSampleRate));  // rate
    w.u32(0);                                           // start
    w.u32(uint32_t(out.audioByteCount) / blockBytes);   // length
    w.u32(0);                                           // suggested buffer size
    w.u32(kQualityDefault);
    w.u32(blockBytes);  // sample size
    w.fill(0, 16);
    fourCc(w, "strf");
    w.u32(16);
    w.u16(uint16_t(out.audioFormatTag));
    w.u16(uint16_t(out.audioChannels));
    w.u32(uint32_t(out.audioSampleRate));
    w.u32(2 * uint32_t(out.audioSampleRate));
    w.u16(2);   // block align
    w.u16(16);  // bits per sample
}

bool writeAll(std::FILE* file, const void* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// Keeps the reason of the first failed write.
void noteWriteError(AviOutput* out)
{
    if (out->writeError == 0)
        out->writeError = errno != 0 ? errno : EIO;
}

// The counts of the chunks the index holds, after chunks were dropped.
void recount(AviOutput* out)
{
    out->videoFrameCount = 0;
    out->audioByteCount = 0;
    for (int i = 0; i < out->indexCount; ++i) {
        const AviIndexEntry& e = out->index[size_t(i)];
        if (std::memcmp(e.chunkId, "00db", 4) == 0)
            ++out->videoFrameCount;
        else
            out->audioByteCount += int(e.length);
    }
}

// The number of chunks to keep so that the idx1 chunk of the rest fits into the bytes the dropped
// chunks free: the file then grows no further than it already was.
int chunksThatLeaveRoom(const AviOutput& out)
{
    for (int keep = out.indexCount - 1; keep > 0; --keep) {
        const int64_t freed = int64_t(out.position) - out.index[size_t(keep)].offset;
        if (freed >= int64_t(kChunkHeaderSize) + int64_t(kAviIndexEntrySize) * keep)
            return keep;
    }
    return 0;
}

// Drops chunks from the end and cuts the file back before them, so that the index can be written
// where they were. False when nothing is left to drop.
bool dropChunksForIndex(AviOutput* out)
{
    if (out->indexCount == 0)
        return false;
    const int keep = chunksThatLeaveRoom(*out);
    const uint32_t cut = out->index[size_t(keep)].offset;
    std::fflush(out->file);
    if (::ftruncate(::fileno(out->file), cut) != 0)
        return false;
    out->indexCount = keep;
    out->position = int(cut);
    std::clearerr(out->file);
    std::fseek(out->file, out->position, SEEK_SET);
    recount(out);
    return true;
}

// The idx1 chunk of the index entries in use.
bool writeIndexChunk(AviOutput* out)
{
    const size_t indexBytes = size_t(out->indexCount) * kAviIndexEntrySize;
    std::vector<uint8_t> idx1;
    try {
        idx1.resize(indexBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ByteWriter w(idx1.data(), idx1.size());
    for (int i = 0; i < out->indexCount; ++i) {
        const AviIndexEntry& e = out->index[size_t(i)];
        w.bytes(e.chunkId, 4);
        w.u32(e.flags);
        w.u32(e.offset);
        w.u32(e.length);
    }
    return writeAviChunk(out, "idx1", idx1.data(), uint32_t(indexBytes)) == 0;
}

}  // namespace

AviOutput::~AviOutput()
{
    if (file)
        std::fclose(file);
}

std::unique_ptr<AviOutput> openAviOutput(const QString& path, bool replace, QString* why)
{
    const int fd = createOutputFile(path, replace, why);
    if (fd < 0)
        return nullptr;
    auto out = std::make_unique<AviOutput>();
    out->file = ::fdopen(fd, "wb");
    if (!out->file) {
        *why = path + QStringLiteral(": ") + systemReason(errno);
        ::close(fd);
        QFile::remove(path);
        return nullptr;
    }
    std::setvbuf(out->file, nullptr, _IONBF, 0);
    const uint8_t zeros[kAviHeaderBlockSize] = {};
    if (!writeAll(out->file, zeros, sizeof zeros)) {
        *why = path + QStringLiteral(": ") + systemReason(errno != 0 ? errno : EIO);
        out.reset();
        QFile::remove(path);  // created here a moment ago, and it holds nothing
        return nullptr;
    }
    out->position = int(kAviHeaderBlockSize);
    return out;
}

int addAviIndexEntry(AviOutput* out, const char* chunkId, uint32_t flags, uint32_t offset, uint32_t length)
{
    if (out->indexCount == out->indexCapacity) {
        try {
            out->index.resize(size_t(out->indexCapacity) + kAviIndexGrowth);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        out->indexCapacity += kAviIndexGrowth;
    }
    AviIndexEntry& e = out->index[size_t(out->indexCount)];
    std::memcpy(e.chunkId, chunkId, 4);
    e.flags = flags;
    e.offset = offset;
    e.length = length;
    ++out->indexCount;
    return 0;
}

int writeAviChunk(AviOutput* out, const char* chunkId, const void* data, uint32_t length)
{
    uint8_t header[kChunkHeaderSize];
    ByteWriter w(header, sizeof header);
    fourCc(w, chunkId);
    w.u32(length);
    const uint8_t pad = 0;
    const bool odd = (length & 1) != 0;
    // The file stands at the position: every write either advances both or is undone.
    if (!writeAll(out->file, header, sizeof header) || !writeAll(out->file, data, length) ||
        (odd && !writeAll(out->file, &pad, 1))) {
        noteWriteError(out);
        std::clearerr(out->file);
        std::fseek(out->file, out->position, SEEK_SET);
        return -1;
    }
    out->position += int(kChunkHeaderSize + length + (odd ? 1 : 0));
    return 0;
}

bool aviChunkFits(const AviOutput& out, uint32_t length, int64_t limit)
{
    const int64_t needed =
        int64_t(out.position) + int64_t(kAviIndexEntrySize) * (int64_t(out.indexCount) + 2) + length;
    return needed <= limit;
}

int appendAviChunk(AviOutput* out, const char* chunkId, uint32_t flags, const void* data, uint32_t length)
{
    if (addAviIndexEntry(out, chunkId, flags, uint32_t(out->position), length) != 0)
        return -1;
    if (writeAviChunk(out, chunkId, data, length) != 0) {
        --out->indexCount;
        return -1;
    }
    if (std::memcmp(chunkId, "00db", 4) == 0)
        ++out->videoFrameCount;
    else
        out->audioByteCount += int(length);
    return 0;
}

void buildAviHeader(const AviOutput& out, uint32_t moviEnd, uint32_t fileEnd, bool indexComplete,
                    uint8_t (&block)[kAviHeaderBlockSize])
{
    std::memset(block, 0, sizeof block);
    const bool audio = hasAudioStream(out);
    ByteWriter w(block, sizeof block);
    fourCc(w, "RIFF");
    w.u32(fileEnd - 8);
    fourCc(w, "AVI ");
    fourCc(w, "LIST");
    w.u32(audio ? 308 : 200);
    fourCc(w, "hdrl");
    writeMainHeader(w, out, indexComplete);
    w.seek(kStreamListsStart);
    writeVideoStreamList(w, out);
    if (audio)
        writeAudioStreamList(w, out);
    const uint32_t junkStart = uint32_t(w.pos());
    fourCc(w, "JUNK");
    w.u32(kJunkEnd - junkStart - kChunkHeaderSize);
    w.seek(kJunkEnd);
    fourCc(w, "LIST");
    w.u32(moviEnd - kMoviListSizeBase);
    fourCc(w, "movi");
}

int closeAviOutput(AviOutput* out)
{
    bool dropped = false;
    uint32_t moviEnd = uint32_t(out->position);
    bool indexComplete = writeIndexChunk(out);
    // Without room for the index, the last chunks give theirs; a disk that other writers fill
    // meanwhile may take more than one try.
    for (int attempt = 0; !indexComplete && attempt < 3 && dropChunksForIndex(out); ++attempt) {
        dropped = true;
        moviEnd = uint32_t(out->position);
        indexComplete = writeIndexChunk(out);
    }
    uint8_t block[kAviHeaderBlockSize];
    buildAviHeader(*out, moviEnd, uint32_t(out->position), indexComplete, block);
    const bool headerWritten = std::fseek(out->file, 0, SEEK_SET) == 0 &&
        writeAll(out->file, block, sizeof block) && std::fflush(out->file) == 0;
    if (!headerWritten)
        noteWriteError(out);
    // A chunk whose write failed may have left bytes behind the index.
    if (::ftruncate(::fileno(out->file), out->position) != 0)
        noteWriteError(out);
    return indexComplete && headerWritten && !dropped ? 0 : -1;
}
