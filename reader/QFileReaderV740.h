// QFileReaderV740: version 0x740 of the per-channel file sets. GPS frames carry the packed GPS
// record, handed out as stored; audio frames without the voice-frame header get one.
#pragma once

#include "reader/QFileReaderV710.h"

class QFileReaderV740 : public QFileReaderV710 {
public:
    explicit QFileReaderV740(int channel);
};
