// QFileReaderV800: the 0x800 per-channel format, read as 0x700 with its own traits.
#include "reader/QFileReaderV800.h"

QFileReaderV800::QFileReaderV800(int channel) : QFileReaderV700(channel, formats::kV800)
{ }
