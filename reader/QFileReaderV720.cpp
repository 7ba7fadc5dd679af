// QFileReaderV720: the 0x720 per-channel format, read as 0x700 with its own traits.
#include "reader/QFileReaderV720.h"

QFileReaderV720::QFileReaderV720(int channel) : QFileReaderV710(channel, formats::kV720)
{ }
