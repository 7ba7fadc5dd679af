// QFileReaderV730: version 0x730 of the per-channel file sets. GPS frames carry the packed GPS
// record, handed out as stored; audio frames are handed out as stored.
#pragma once

#include "reader/QFileReaderV710.h"

class QFileReaderV730 : public QFileReaderV710 {
public:
    explicit QFileReaderV730(int channel);
};
