// QFileReaderV710: the 0x710 per-channel format (voice-frame header repair on audio frames).
#include "reader/QFileReaderV710.h"

QFileReaderV710::QFileReaderV710(int channel) : QFileReaderV700(channel)
{
}

uint32_t QFileReaderV710::fileVersion() const
{
    return 0x710;
}

bool QFileReaderV710::repairsVoiceFrames() const
{
    return true;
}
