// QFileReaderV501: the 0x501 multi-channel format, read as 0x500 with its own traits.
#include "reader/QFileReaderV501.h"

QFileReaderV501::QFileReaderV501(int channel) : QFileReaderV501(channel, formats::kV501)
{ }

QFileReaderV501::QFileReaderV501(int channel, const FormatTraits& traits) : QFileReaderV500(channel, traits)
{ }
