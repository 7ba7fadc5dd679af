// QFileReaderV510: the 0x510 multi-channel format, read as 0x500 with its own traits.
#include "reader/QFileReaderV510.h"

QFileReaderV510::QFileReaderV510(int channel) : QFileReaderV502(channel, formats::kV510)
{ }
