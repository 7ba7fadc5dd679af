// QFileReaderV600: version 0x600 of the multi-channel format: the 0x502 layout whose alarm area
// is skipped, not read.
#pragma once

#include "reader/QFileReaderV502.h"

class QFileReaderV600 : public QFileReaderV502 {
public:
    explicit QFileReaderV600(int channel);
};
