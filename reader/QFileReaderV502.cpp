// QFileReaderV502: the multi-channel format with an alarm table, read as 0x500 with its own traits.
#include "reader/QFileReaderV502.h"

QFileReaderV502::QFileReaderV502(int channel) : QFileReaderV502(channel, formats::kV502)
{ }

QFileReaderV502::QFileReaderV502(int channel, const FormatTraits& traits) : QFileReaderV501(channel, traits)
{ }
