// QFileReaderV400: one-channel recordings of version 0x400 and the base of 0x401 and 0x402 (a
// 100-byte header holding the stream description and the index entry count, then the second
// index, then the frames). Its header copy, the "V400 layer", also serves the per-channel file
// sets that derive from this class: they fill the same fields from their own headers, and the
// accessors below answer from them. The three versions differ only in their traits row.
#pragma once

#include "reader/QFileReader.h"

// The 100-byte V400 file header (duration: replaced in memory by the computed duration).
struct V400FileHeader : FileHeaderStart {
    static constexpr size_t kSize = 100;

    uint8_t byte36 = 0;  // not interpreted
    uint8_t frameRate = 0;
    uint8_t audioCode = 0;
    uint8_t audioFlag = 0;  // non-zero: the recording has audio
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t byte44 = 0;       // not interpreted
    uint32_t indexCount = 0;  // C, number of index entries
    uint8_t tail[51] = {};    // not read

    // Parses the fields after the common start.
    bool parseRest(ByteReader& in);
};

class QFileReaderV400 : public QFileReader {
public:
    explicit QFileReaderV400(int channel);

    void getFileInfo(FileInfoRecord* info) const override;
    void fixFile() override;
    int audioType() const override;
    void seekToSecond(int seconds) override;
    int duration() const override;
    bool hasAudio() const override;
    int frameRate() const override;
    int videoWidth() const override;
    int videoHeight() const override;
    bool readNextFrame(QMemUnit** out) override;
    bool readNextAuxFrame(QMemUnit** out) override;
    void rewind() override;

    const V400FileHeader& header400() const { return header400_; }

protected:
    QFileReaderV400(int channel, const FormatTraits& traits);

    bool parseFile() override;

    // Offset of the first frame header: 100 + 8 × C.
    virtual int64_t framesStart() const;

    V400FileHeader header400_;  // the V400 layer
};
