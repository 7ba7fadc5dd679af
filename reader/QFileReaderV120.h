// QFileReaderV120: the oldest one-channel recordings, versions 0x101 and 0x102. A 100-byte header,
// frames with 20-byte frame headers that carry no channel, a second index somewhere in the file
// and, in version 0x102, a 20-byte trailer at the end. Because the stored duration is not to be
// trusted, opening measures the recording from its first and a late video frame.
#pragma once

#include "reader/QFileReader.h"

// The 100-byte file header (duration: replaced by the measured duration).
struct V120FileHeader : FileHeaderStart {
    static constexpr size_t kSize = 100;

    uint8_t byte36 = 0;  // not interpreted
    uint8_t frameRate = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t audioCode = 0;
    uint8_t audioFlag = 0;     // non-zero: audio present
    uint32_t indexOffset = 0;  // file offset of the second index
    uint32_t indexSize = 0;    // size of the second index in bytes
    uint8_t tail[48] = {};     // not read

    // Parses the fields after the common start.
    bool parseRest(ByteReader& in);
};

class QFileReaderV120 : public QFileReader {
public:
    explicit QFileReaderV120(int channel);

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

    const V120FileHeader& header120() const { return header_; }

    // Frame headers examined from the front for the first video frame.
    static constexpr int kFrontScanFrames = 100;
    // How far before the end the backward scan for a late video frame reaches.
    static constexpr int64_t kBackScanBytes = 5242880;
    // A measured span is accepted only below this many seconds.
    static constexpr uint32_t kLongestMeasuredSeconds = 4000;
    // How far a seek that lands between frames searches forward for the next frame header.
    static constexpr int64_t kMaxResyncBytes = 1024 * 1024;

protected:
    bool parseFile() override;

private:
    bool parseAndMeasure();
    bool readTrailer();
    void measureDuration();
    bool findFirstVideoTimestamp(uint64_t& t1);
    bool findLateVideoSpan(uint64_t t1, uint32_t& span);
    void readSecondIndex();
    // From `from`, finds the next position where both sync words stand, within kMaxResyncBytes.
    bool findSyncWords(int64_t from, int64_t& found);

    V120FileHeader header_;
};
