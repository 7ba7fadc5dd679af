// QFileReaderV510: version 0x510 of the multi-channel format: no alarm area and 18-byte frame
// headers with a 32-bit timestamp.
#pragma once

#include "reader/QFileReaderV502.h"

class QFileReaderV510 : public QFileReaderV502 {
public:
    explicit QFileReaderV510(int channel);
};
