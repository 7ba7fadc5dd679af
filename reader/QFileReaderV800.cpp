// QFileReaderV800: the 0x800 per-channel format (49-byte header, duration from the header only).
#include "reader/QFileReaderV800.h"

QFileReaderV800::QFileReaderV800(int channel) : QFileReaderV700(channel)
{
}

uint32_t QFileReaderV800::fileVersion() const
{
    return 0x800;
}

size_t QFileReaderV800::headerSize() const
{
    return V700FileHeader::kSizeWithExtraCode;
}

bool QFileReaderV800::durationFromHeaderOnly() const
{
    return true;
}
