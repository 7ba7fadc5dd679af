// QFileReaderV720: the 0x720 per-channel format (H.265 video, otherwise as 0x710).
#include "reader/QFileReaderV720.h"

QFileReaderV720::QFileReaderV720(int channel) : QFileReaderV710(channel)
{
}

uint32_t QFileReaderV720::fileVersion() const
{
    return 0x720;
}
