// QFileReaderV401: the 0x401 one-channel format, read as 0x400 with its own traits.
#include "reader/QFileReaderV401.h"

QFileReaderV401::QFileReaderV401(int channel) : QFileReaderV400(channel, formats::kV401)
{ }
