// FrameDemuxer: the one reader of the frame headers of a multi-channel file, shared by the readers
// of its channels (as a libavformat demuxer serves the streams of a file). It follows the chain of
// frames (each header, then its payload, then the next header) and keeps the headers it has read
// in a window, so that each header is read from the file once however many channels are read:
// a channel's reader asks for its next frame from where it stands, and the demuxer answers from
// the window, reading further headers only where the window ends. The channels' readers read
// their payloads themselves.
//
// A reader may stand anywhere: where it stands off the window (it sought elsewhere, or fell
// behind the window), the window starts again there; where its position is not on the window's
// chain of frames (a seek into the middle of a frame), it is answered as if it read the headers
// itself. Either way each reader gets exactly the frames it would get reading the headers alone.
#pragma once

#include "reader/FormatTraits.h"
#include "reader/FrameRecord.h"

#include <QMutex>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class RecordingFile;

// A frame header and where it stands in the file.
struct DemuxedFrame {
    int64_t offset = 0;  // of the header
    FrameHeader header;
};

class FrameDemuxer {
public:
    // Frames whose headers the window keeps at most (the oldest go first).
    static constexpr size_t kWindowFrames = 8192;
    // How far past the window's end a reader may stand for the window to read on to it (rather
    // than start again where the reader stands).
    static constexpr int64_t kCatchUpBytes = 4 * 1024 * 1024;

    FrameDemuxer(std::shared_ptr<RecordingFile> file, const FormatTraits& traits);

    using Accept = std::function<bool(const FrameHeader& header)>;
    // The first frame that `accept` takes, following the frames from the header at `from`. The
    // frames end at a short read, the end marker or wrong sync words; then false, and `stop`
    // gets the file position where a reader reading the headers itself would stand after the
    // read that ended them.
    bool next(int64_t from, const Accept& accept, DemuxedFrame& frame, int64_t& stop);

    // Frame headers read from the file so far (each header once, unless the window started again
    // over headers it had read before).
    uint64_t headersRead() const;

private:
    // What the header at a position is.
    enum class Read : uint8_t { Frame, End };
    struct Scanned {
        Read read = Read::End;
        DemuxedFrame frame;
        int64_t stop = 0;  // Read::End: where a reader stands after the read
    };
    Scanned readHeader(int64_t at);
    int64_t nextOffset(const DemuxedFrame& frame) const;
    void startAt(int64_t at);             // mutex_ held
    void append(const Scanned& scanned);  // mutex_ held
    // A reader whose position is not on the window's chain reads the headers itself.
    bool nextAlone(int64_t at, const Accept& accept, DemuxedFrame& frame, int64_t& stop);

    const std::shared_ptr<RecordingFile> file_;
    const FormatTraits& traits_;
    const int64_t headerSize_;

    mutable QMutex mutex_;
    std::deque<DemuxedFrame> window_;  // guarded by mutex_: a chain of frames, in file order
    int64_t windowEnd_ = -1;           // guarded by mutex_: the header after the last frame, -1 none
    bool ended_ = false;               // guarded by mutex_: the header at windowEnd_ ends the frames
    int64_t endStop_ = 0;              // guarded by mutex_: where its read leaves a reader
    uint64_t generation_ = 0;          // guarded by mutex_: counts the window's starts
    std::atomic<uint64_t> headersRead_{0};
};
