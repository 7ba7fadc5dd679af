// QFileReaderV401: version 0x401 of the one-channel format; 22-byte frame headers (the frame
// record header itself) and a start time taken from the first key frame among the first 101.
#pragma once

#include "reader/QFileReaderV400.h"

class QFileReaderV401 : public QFileReaderV400 {
public:
    explicit QFileReaderV401(int channel);
};
