// QFileReaderV401: the 0x401 one-channel format (22-byte frame headers, start at the first key frame).
#include "reader/QFileReaderV401.h"

namespace {

// How many frame headers the search for the first key frame reads.
constexpr int kStartSearchHeaders = 101;

} // namespace

QFileReaderV401::QFileReaderV401(int channel) : QFileReaderV400(channel)
{
}

uint32_t QFileReaderV401::fileVersion() const
{
    return 0x401;
}

FrameLayout QFileReaderV401::frameLayout() const
{
    return FrameLayout::Header22;
}

bool QFileReaderV401::findStartFrame(FrameHeader& start)
{
    for (int i = 0; i < kStartSearchHeaders; ++i) {
        FrameHeader h;
        if (!readFrameHeader(h))
            return false;
        if (h.isKeyFrame()) {
            start = h;
            return true;
        }
        skipPayload(h);
    }
    return false;
}
