// QFileReaderV800: version 0x800 of the per-channel file sets. Its header is one byte longer (an
// extra code reported in the file info record), so every later part of the file sits one byte
// further on; its duration is the header's field as stored, even when that is 0.
#pragma once

#include "reader/QFileReaderV700.h"

class QFileReaderV800 : public QFileReaderV700 {
public:
    explicit QFileReaderV800(int channel);
};
