// FrameDemuxer: the window of frame headers that the channels of a multi-channel file share.
#include "reader/FrameDemuxer.h"

#include "reader/RecordingFile.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QMutexLocker>

#include <algorithm>

FrameDemuxer::FrameDemuxer(std::shared_ptr<RecordingFile> file, const FormatTraits& traits)
    : file_(std::move(file)), traits_(traits), headerSize_(int64_t(frameHeaderSize(traits.frameLayout)))
{ }

uint64_t FrameDemuxer::headersRead() const
{
    return headersRead_.load();
}

FrameDemuxer::Scanned FrameDemuxer::readHeader(int64_t at)
{
    Scanned scanned;
    uint8_t bytes[32];
    const int64_t got = file_->read(at, bytes, headerSize_);
    ++headersRead_;
    FrameHeader& h = scanned.frame.header;
    if (got < headerSize_) {
        scanned.stop = at + got;
        return scanned;
    }
    scanned.stop = at + headerSize_;
    if (!decodeFrameHeader(traits_.frameLayout, bytes, size_t(headerSize_), h) || h.isEndMarker() ||
        !h.hasSyncWords())
        return scanned;
    // Checked first: the line is formatted only when debug output is on.
    if (traits_.logsFrameTypes && QLoggingCategory::defaultCategory()->isDebugEnabled())
        qDebug("frameHeader type = %d\r\n", int(h.type()));
    scanned.read = Read::Frame;
    scanned.frame.offset = at;
    return scanned;
}

int64_t FrameDemuxer::nextOffset(const DemuxedFrame& frame) const
{
    // Past the payload, clamped to the end of the file as a reader's skip is.
    return std::min(frame.offset + headerSize_ + int64_t(frame.header.length), file_->size());
}

void FrameDemuxer::startAt(int64_t at)
{
    window_.clear();
    windowEnd_ = at;
    ended_ = false;
    ++generation_;
}

void FrameDemuxer::append(const Scanned& scanned)
{
    if (scanned.read == Read::End) {
        ended_ = true;
        endStop_ = scanned.stop;
        return;
    }
    window_.push_back(scanned.frame);
    windowEnd_ = nextOffset(scanned.frame);
    while (window_.size() > kWindowFrames)
        window_.pop_front();
}

bool FrameDemuxer::next(int64_t from, const Accept& accept, DemuxedFrame& frame, int64_t& stop)
{
    QMutexLocker lock(&mutex_);
    int64_t at = from;
    // Each pass walks the window, reads a header where it ends, or starts it again at the
    // reader's position; the window's end moves on with every header read, so the passes end at
    // the end of the frames.
    for (;;) {
        const int64_t windowStart = window_.empty() ? windowEnd_ : window_.front().offset;
        if (windowEnd_ < 0 || at < windowStart || at > windowEnd_ + kCatchUpBytes ||
            (at > windowEnd_ && ended_))
            startAt(at);
        if (at < windowEnd_) {
            const auto first =
                std::lower_bound(window_.begin(), window_.end(), at,
                                 [](const DemuxedFrame& f, int64_t pos) { return f.offset < pos; });
            if (first == window_.end() || first->offset != at) {
                // Not on the window's chain of frames: this reader reads its own way.
                lock.unlock();
                return nextAlone(at, accept, frame, stop);
            }
            const auto taken = std::find_if(first, window_.end(),
                                            [&accept](const DemuxedFrame& f) { return accept(f.header); });
            if (taken != window_.end()) {
                frame = *taken;
                return true;
            }
            at = windowEnd_;
            continue;
        }
        if (ended_) {
            stop = endStop_;
            return false;
        }
        // The header where the window ends, read with the lock let go.
        const int64_t scanAt = windowEnd_;
        const uint64_t generation = generation_;
        lock.unlock();
        const Scanned scanned = readHeader(scanAt);
        lock.relock();
        // Another reader moved the window meanwhile: look again.
        if (generation_ == generation && windowEnd_ == scanAt && !ended_)
            append(scanned);
    }
}

bool FrameDemuxer::nextAlone(int64_t at, const Accept& accept, DemuxedFrame& frame, int64_t& stop)
{
    // Each pass reads a header and moves past it, so the loop ends at the end of the file.
    for (;;) {
        const Scanned scanned = readHeader(at);
        if (scanned.read == Read::End) {
            stop = scanned.stop;
            return false;
        }
        if (accept(scanned.frame.header)) {
            frame = scanned.frame;
            return true;
        }
        at = nextOffset(scanned.frame);
    }
}
