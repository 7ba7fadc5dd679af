// QFileReaderV740: the 0x740 per-channel format, read as 0x700 with its own traits.
#include "reader/QFileReaderV740.h"

QFileReaderV740::QFileReaderV740(int channel) : QFileReaderV710(channel, formats::kV740)
{ }
