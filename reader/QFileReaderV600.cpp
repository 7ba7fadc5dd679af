// QFileReaderV600: the 0x600 multi-channel format, read as 0x500 with its own traits.
#include "reader/QFileReaderV600.h"

QFileReaderV600::QFileReaderV600(int channel) : QFileReaderV502(channel, formats::kV600)
{ }
