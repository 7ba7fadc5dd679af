// QFileReaderV700: the per-channel file sets, version 0x700, and the base of the newer versions of
// that format (0x710 to 0x800), which differ from it only in their traits row (header size, GPS
// and audio payloads, where the duration comes from, H.265 video). Each file holds one camera
// channel: a 48-byte header (49 in 0x800), one channel description, extra bytes of variable
// length, an index area of 3605 second entries, then frames with 18-byte frame headers and 32-bit
// timestamps. The reader fills the V400 layer from its own header so that the shared accessors
// answer for it, and it can rebuild the index in place.
#pragma once

#include "reader/QFileReaderV402.h"

#include <vector>

// The file header of the per-channel file sets (48 bytes; the newest version adds a 49th byte;
// duration: 0 means "take the duration from the index", except in the newest version).
struct V700FileHeader : FileHeaderStart {
    static constexpr size_t kSize = 48;
    static constexpr size_t kSizeWithExtraCode = 49;

    uint32_t word36 = 0;  // not read
    uint8_t byte40 = 0;   // kept, not interpreted
    uint8_t audioCode = 0;
    uint8_t byte42 = 0;       // not read
    uint8_t extraLength = 0;  // n, bytes of extra data after the channel description
    uint16_t word44 = 0;      // kept, not interpreted
    uint8_t extraCode = 0;    // only in the 49-byte header

    // Parses the fields after the common start, and the extra code when the header has it.
    bool parseRest(ByteReader& in, size_t headerSize);
};

// The channel description of one file: the layout of a multi-channel table entry.
using V700ChannelDescription = ChannelEntry;

class QFileReaderV700 : public QFileReaderV402 {
public:
    explicit QFileReaderV700(int channel);

    void getFileInfo(FileInfoRecord* info) const override;
    void fixFile() override;
    void seekToSecond(int seconds) override;
    bool readNextFrame(QMemUnit** out) override;
    bool readNextAuxFrame(QMemUnit** out) override;
    void rewind() override;

    // Entries the reader loads from the index area, and the entries the area has room for.
    static constexpr int kIndexEntries = 3600;
    static constexpr int kIndexAreaEntries = 3605;
    static constexpr int64_t kIndexAreaSize = 28840;

    const V700FileHeader& header700() const { return header700_; }
    const V700ChannelDescription& channelDescription() const { return channelDescription_; }
    const std::vector<uint8_t>& extraData() const { return extraData_; }

protected:
    QFileReaderV700(int channel, const FormatTraits& traits);

    bool parseFile() override;

    // Offsets of the index area and of the first frame header.
    int64_t indexAreaStart() const;
    int64_t frameAreaStart() const;

private:
    bool parseHeaderAndIndex();
    bool readChannelAndExtra();
    void fillV400Layer(uint32_t durationSeconds);
    uint64_t seekEstimate(int seconds) const;
    // Builds the index area a repair writes: one entry per video key frame, the rest 0xFF.
    // Returns the number of entries stored.
    uint32_t buildRepairedIndex(std::vector<uint8_t>& area);

    V700FileHeader header700_;
    V700ChannelDescription channelDescription_;
    std::vector<uint8_t> extraData_;  // n bytes, read and kept, not interpreted
    uint16_t word44_ = 0;             // the header's 16-bit field at 44
};
