// QFileReaderV501: version 0x501 of the multi-channel format: the later 48-byte header (with the
// device word) and channel selection by the channel number byte of the table.
#pragma once

#include "reader/QFileReaderV500.h"

class QFileReaderV501 : public QFileReaderV500 {
public:
    explicit QFileReaderV501(int channel);

protected:
    QFileReaderV501(int channel, const FormatTraits& traits);
};
