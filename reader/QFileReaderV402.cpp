// QFileReaderV402: the 0x402 one-channel format (24-byte frame headers, a stricter index, a
// resynchronising search for the first key frame, text GPS payloads decoded).
#include "reader/QFileReaderV402.h"

namespace {

// Frames with correct sync words that are not key frames, tolerated before the first key frame.
constexpr int kStartSearchFrames = 101;

} // namespace

QFileReaderV402::QFileReaderV402(int channel) : QFileReaderV400(channel)
{
}

uint32_t QFileReaderV402::fileVersion() const
{
    return 0x402;
}

FrameLayout QFileReaderV402::frameLayout() const
{
    return FrameLayout::Header24;
}

void QFileReaderV402::fixFile()
{
    // This format's index is not rebuilt.
}

void QFileReaderV402::buildIndex(const std::vector<IndexEntry>& stored)
{
    appendIndexUntilInvalid(stored, kMaxIndexGap, false);
}

bool QFileReaderV402::findStartFrame(FrameHeader& start)
{
    int skippedFrames = 0;
    int64_t resyncBytes = 0;
    for (;;) {
        const int64_t headerAt = filePos();
        FrameHeader h;
        if (!readFrameHeader(h))
            return false;
        if (!h.hasSyncWords()) {
            // Stray bytes: try again one byte further on, within a bounded distance.
            if (++resyncBytes > kMaxResyncBytes || !seekTo(headerAt + 1))
                return false;
            continue;
        }
        if (h.isKeyFrame()) {
            start = h;
            return true;
        }
        if (++skippedFrames >= kStartSearchFrames)
            return false;
        skipPayload(h);
    }
}

void QFileReaderV402::adjustPayload(const FrameHeader& header, QMemUnit& unit)
{
    if (header.type() == FrameGps)
        convertTextGpsPayload(unit);
}
