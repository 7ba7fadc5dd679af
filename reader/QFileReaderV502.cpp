// QFileReaderV502: the multi-channel format with an alarm table.
#include "reader/QFileReaderV502.h"

QFileReaderV502::QFileReaderV502(int channel) : QFileReaderV501(channel)
{
}

uint32_t QFileReaderV502::fileVersion() const
{
    return 0x502;
}

bool QFileReaderV502::hasAlarmArea() const
{
    return true;
}

bool QFileReaderV502::readsAlarmTable() const
{
    return true;
}

bool QFileReaderV502::logsFrameTypes() const
{
    return true;
}

bool QFileReaderV502::setsNameFromHeader() const
{
    return true;
}
