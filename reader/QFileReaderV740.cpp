// QFileReaderV740: the 0x740 per-channel format (packed GPS records passed through, voice-frame
// header repair on audio frames).
#include "reader/QFileReaderV740.h"

QFileReaderV740::QFileReaderV740(int channel) : QFileReaderV710(channel)
{
}

uint32_t QFileReaderV740::fileVersion() const
{
    return 0x740;
}

bool QFileReaderV740::convertsTextGps() const
{
    return false;
}
