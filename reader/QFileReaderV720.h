// QFileReaderV720: version 0x720 of the per-channel file sets, the 0x710 layout with H.265 video.
// The H.265 flag is set by createFileReader before the file is opened.
#pragma once

#include "reader/QFileReaderV710.h"

class QFileReaderV720 : public QFileReaderV710 {
public:
    explicit QFileReaderV720(int channel);
};
