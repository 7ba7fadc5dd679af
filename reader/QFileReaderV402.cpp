// QFileReaderV402: the 0x402 one-channel format, read as 0x400 with its own traits.
#include "reader/QFileReaderV402.h"

QFileReaderV402::QFileReaderV402(int channel) : QFileReaderV402(channel, formats::kV402)
{ }

QFileReaderV402::QFileReaderV402(int channel, const FormatTraits& traits) : QFileReaderV400(channel, traits)
{ }
