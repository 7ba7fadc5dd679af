// QFileReaderV503: version 0x503, laid out and read exactly as 0x502.
#pragma once

#include "reader/QFileReaderV502.h"

class QFileReaderV503 : public QFileReaderV502 {
public:
    explicit QFileReaderV503(int channel);
};
