// QFileReaderV510: the multi-channel format without alarm area and with 18-byte frame headers.
#include "reader/QFileReaderV510.h"

QFileReaderV510::QFileReaderV510(int channel) : QFileReaderV502(channel)
{
}

uint32_t QFileReaderV510::fileVersion() const
{
    return 0x510;
}

FrameLayout QFileReaderV510::frameLayout() const
{
    return FrameLayout::Header18TimeFirst;
}

bool QFileReaderV510::hasAlarmArea() const
{
    return false;
}

bool QFileReaderV510::readsAlarmTable() const
{
    return false;
}

bool QFileReaderV510::logsFrameTypes() const
{
    return false;
}
