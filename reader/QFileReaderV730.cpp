// QFileReaderV730: the 0x730 per-channel format, read as 0x700 with its own traits.
#include "reader/QFileReaderV730.h"

QFileReaderV730::QFileReaderV730(int channel) : QFileReaderV710(channel, formats::kV730)
{ }
