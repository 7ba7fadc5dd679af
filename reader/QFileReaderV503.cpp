// QFileReaderV503: the 0x503 version word on the 0x502 layout.
#include "reader/QFileReaderV503.h"

QFileReaderV503::QFileReaderV503(int channel) : QFileReaderV502(channel)
{
}

uint32_t QFileReaderV503::fileVersion() const
{
    return 0x503;
}
