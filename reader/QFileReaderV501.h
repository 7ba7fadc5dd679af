// QFileReaderV501: version 0x501 of the multi-channel format: the later 48-byte header (with the
// device word) and channel selection by the channel number byte of the table.
#pragma once

#include "reader/QFileReaderV500.h"

class QFileReaderV501 : public QFileReaderV500 {
public:
    explicit QFileReaderV501(int channel);

    uint16_t deviceType() const override;

protected:
    uint32_t fileVersion() const override;
    bool parseFileHeader(const uint8_t* bytes, size_t size) override;
    void selectChannel(const std::vector<ChannelEntry>& table) override;
    bool isStartFrame(const FrameHeader& header) const override;
    bool isAuxFrame(const FrameHeader& header) const override;
    bool setsNameFromHeader() const override;
    const char* seekLogFormat() const override;

    uint16_t m_deviceWord = 0;
    uint8_t m_rawHeader[V500FileHeader::kSize] = {};  // the header as read
};
