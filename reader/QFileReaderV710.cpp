// QFileReaderV710: the 0x710 per-channel format, read as 0x700 with its own traits.
#include "reader/QFileReaderV710.h"

QFileReaderV710::QFileReaderV710(int channel) : QFileReaderV710(channel, formats::kV710)
{ }

QFileReaderV710::QFileReaderV710(int channel, const FormatTraits& traits) : QFileReaderV700(channel, traits)
{ }
