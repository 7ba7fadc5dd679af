// QFileReaderV730: the 0x730 per-channel format (packed GPS records passed through).
#include "reader/QFileReaderV730.h"

QFileReaderV730::QFileReaderV730(int channel) : QFileReaderV710(channel)
{
}

uint32_t QFileReaderV730::fileVersion() const
{
    return 0x730;
}

bool QFileReaderV730::convertsTextGps() const
{
    return false;
}

bool QFileReaderV730::repairsVoiceFrames() const
{
    return false;
}
