// QFileReaderV502: version 0x502 of the multi-channel format, which adds the alarm table after
// the second indexes; the base of 0x503, 0x510 and 0x600.
#pragma once

#include "reader/QFileReaderV501.h"

class QFileReaderV502 : public QFileReaderV501 {
public:
    explicit QFileReaderV502(int channel);

protected:
    QFileReaderV502(int channel, const FormatTraits& traits);
};
