// The AVI file writer: one RIFF AVI 1.0 file with a video stream (H.264 or H.265 access units
// stored unchanged) and an optional 8000 Hz mono 16-bit PCM audio stream. The writer reserves a
// 2048-byte header block, appends data chunks while the export runs, keeps the idx1 index in
// memory, and on closing writes the index and fills in the header block.
//
// A write that fails ends the file's growth: the system's reason is kept, and closing makes room
// for the index by dropping the last chunks when the disk (or the file size limit) has none, so
// that what the file holds stays playable with a valid index.
#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// The header block in front of the first data chunk; the first chunk's offset.
constexpr uint32_t kAviHeaderBlockSize = 2048;
// The largest file the export writes; a chunk that would go past it starts a next file.
constexpr int64_t kAviSizeLimit = 2000000000;
// Index entries are added in steps of this many.
constexpr int kAviIndexGrowth = 4096;
// Index flag of a video chunk that a player can start decoding at.
constexpr uint32_t kAviKeyFrameFlag = 0x10;
// Bytes of one idx1 entry: chunk id, flags, offset, length.
constexpr uint32_t kAviIndexEntrySize = 16;

// One idx1 entry as it appears in the file.
struct AviIndexEntry {
    char chunkId[4];
    uint32_t flags;
    uint32_t offset;  // absolute file offset of the chunk's id
    uint32_t length;  // data length without padding
};

// The output record, owned by whoever opened it. Deleting it closes the file.
struct AviOutput {
    AviOutput() = default;
    ~AviOutput();
    AviOutput(const AviOutput&) = delete;
    AviOutput& operator=(const AviOutput&) = delete;

    std::FILE* file = nullptr;  // unbuffered, so that a failed write can be undone by a seek
    int writeError = 0;         // errno of the first write that failed; 0 while none has
    int width = 0;
    int height = 0;
    double frameRate = 0;
    char compressor[5] = {0, 0, 0, 0, 0};  // "H264" or "HEVC" and a NUL
    int videoFrameCount = 0;
    int audioFormatTag = 0;
    int audioChannels = 0;
    int audioSampleRate = 0;
    int audioBitsPerSample = 0;
    int audioByteCount = 0;
    int position = 0;  // where the next chunk goes
    int indexCount = 0;
    int indexCapacity = 0;
    std::vector<AviIndexEntry> index;  // indexCapacity entries, the first indexCount in use
};

// Creates the file at path (never through a link; an existing file only when replace is set and
// it is a regular file, which is removed first) and writes the zeroed header block. Null with the
// reason in why when the file cannot be created or the block not written (the file, which holds
// nothing, is then removed).
std::unique_ptr<AviOutput> openAviOutput(const QString& path, bool replace, QString* why);

// Appends an index entry, growing the index by kAviIndexGrowth entries when full. 0, or -1 when
// the index cannot grow.
int addAviIndexEntry(AviOutput* out, const char* chunkId, uint32_t flags, uint32_t offset, uint32_t length);

// Writes one chunk (id, length, data, a zero pad byte after odd lengths) at the position. 0 with
// the position advanced, or -1 with the file put back where it was.
int writeAviChunk(AviOutput* out, const char* chunkId, const void* data, uint32_t length);

// Writes idx1 at the position, then the header block at offset 0, and flushes. When idx1 cannot
// be written for want of room, the last chunks are dropped (the file cut back before them) until
// it fits. 0 when the index and the header were written completely and no chunk was dropped,
// else -1 (writeError then says why). The caller then deletes the record.
int closeAviOutput(AviOutput* out);

// Whether a chunk of that length may still go into the file under the given size limit (room is
// kept for its own and one more idx1 entry, and for the idx1 chunk header).
bool aviChunkFits(const AviOutput& out, uint32_t length, int64_t limit = kAviSizeLimit);

// Records a chunk in the index and writes it, counting it as video or audio by its id; when
// either step fails nothing changes. 0 or -1.
int appendAviChunk(AviOutput* out, const char* chunkId, uint32_t flags, const void* data, uint32_t length);

// The header block as closeAviOutput writes it, for a file whose idx1 chunk starts at
// moviEnd and ends at fileEnd. indexComplete sets the has-index flag.
void buildAviHeader(const AviOutput& out, uint32_t moviEnd, uint32_t fileEnd, bool indexComplete,
                    uint8_t (&block)[kAviHeaderBlockSize]);
