// QFileReaderV503: the 0x503 multi-channel format, read as 0x500 with its own traits.
#include "reader/QFileReaderV503.h"

QFileReaderV503::QFileReaderV503(int channel) : QFileReaderV502(channel, formats::kV503)
{ }
