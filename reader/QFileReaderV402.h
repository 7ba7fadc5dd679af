// QFileReaderV402: version 0x402 of the one-channel format; 24-byte frame headers, a stricter
// index, resynchronisation while looking for the first key frame, and text GPS payloads handed
// out as decoded GPS records. The base of the per-channel file sets in the class tree.
#pragma once

#include "reader/QFileReaderV400.h"

class QFileReaderV402 : public QFileReaderV400 {
public:
    explicit QFileReaderV402(int channel);

protected:
    QFileReaderV402(int channel, const FormatTraits& traits);
};
