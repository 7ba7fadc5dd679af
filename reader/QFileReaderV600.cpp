// QFileReaderV600: the 0x502 layout with its alarm area left unread.
#include "reader/QFileReaderV600.h"

QFileReaderV600::QFileReaderV600(int channel) : QFileReaderV502(channel)
{
}

uint32_t QFileReaderV600::fileVersion() const
{
    return 0x600;
}

bool QFileReaderV600::readsAlarmTable() const
{
    return false;
}
