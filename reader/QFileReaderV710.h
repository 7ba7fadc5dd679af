// QFileReaderV710: version 0x710 of the per-channel file sets. Reads like version 0x700 and puts
// the voice-frame header in front of audio frames that were stored without it.
#pragma once

#include "reader/QFileReaderV700.h"

class QFileReaderV710 : public QFileReaderV700 {
public:
    explicit QFileReaderV710(int channel);

protected:
    QFileReaderV710(int channel, const FormatTraits& traits);
};
