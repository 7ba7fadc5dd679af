// QFileReaderV700: the per-channel file sets, version 0x700, and the base of the newer versions of
// that format (0x710 to 0x800). Each file holds one camera channel: a 48-byte header, one channel
// description, extra bytes of variable length, an index area of 3600 second entries, then frames
// with 18-byte frame headers and 32-bit timestamps. The reader fills the V400 layer from its own
// header so that the shared accessors answer for it, and it can rebuild the index in place.
#pragma once

#include "reader/QFileReaderV402.h"

#include <vector>

// The file header of the per-channel file sets (48 bytes; the newest version adds a 49th byte).
struct V700FileHeader {
    static constexpr size_t kSize = 48;
    static constexpr size_t kSizeWithExtraCode = 49;

    uint32_t magic = 0;
    uint32_t version = 0;
    char text[20] = {};
    uint32_t duration = 0;     // seconds; 0 means "take the duration from the index"
    uint32_t headerValue = 0;  // copied to the file info record
    uint32_t word36 = 0;       // not read
    uint8_t byte40 = 0;        // kept, not interpreted
    uint8_t audioCode = 0;
    uint8_t byte42 = 0;        // not read
    uint8_t extraLength = 0;   // n, bytes of extra data after the channel description
    uint16_t word44 = 0;       // kept, not interpreted
    uint8_t extraCode = 0;     // only in the 49-byte header

    // Parses kSize bytes, plus the extra code when size is kSizeWithExtraCode.
    bool parse(const uint8_t* bytes, size_t size);
};

// The channel description of one file (the same layout as a multi-channel table entry).
struct V700ChannelDescription {
    static constexpr size_t kSize = 8;

    uint8_t number = 0;
    uint8_t frameRate = 0;
    uint8_t present = 0;
    uint8_t audioFlag = 0;  // used as stored
    uint16_t width = 0;
    uint16_t height = 0;

    bool parse(const uint8_t* bytes, size_t size);
};

class QFileReaderV700 : public QFileReaderV402 {
public:
    explicit QFileReaderV700(int channel);

    bool open(const QString& path, bool writable) override;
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
    // Frames examined while looking for the first key frame.
    static constexpr int kStartSearchFrames = 101;

    const V700FileHeader& header700() const { return m_header700; }
    const V700ChannelDescription& channelDescription() const { return m_channelDescription; }
    const std::vector<uint8_t>& extraData() const { return m_extraData; }

protected:
    uint32_t fileVersion() const override;
    FrameLayout frameLayout() const override;
    // Payloads are converted by the family's own delivery, after the stored type is known.
    void adjustPayload(const FrameHeader& header, QMemUnit& unit) override;

    // Size of the file header of this version (48, or 49 with the extra code).
    virtual size_t headerSize() const;
    // Whether GPS payloads are stored as text and handed out as decoded GPS records.
    virtual bool convertsTextGps() const;
    // Whether audio payloads without the voice-frame header get one.
    virtual bool repairsVoiceFrames() const;
    // Whether the duration is the header's field as stored, even when it is 0.
    virtual bool durationFromHeaderOnly() const;

    // Offsets of the index area and of the first frame header.
    int64_t indexAreaStart() const;
    int64_t frameAreaStart() const;

private:
    // One 18-byte frame header with the type byte as stored (the record keeps only four bits).
    struct StoredFrame {
        FrameHeader header;
        uint8_t type = 0;
    };
    bool readStoredFrame(StoredFrame& frame);
    bool deliverStoredFrame(const StoredFrame& frame, QMemUnit** out);

    bool openAndParse(const QString& path, bool writable);
    void rebuildIndexInFile();
    bool readHeaderAndChannel();
    bool loadIndex();
    bool findFirstKeyFrame(FrameHeader& start);
    void fillV400Layer(uint32_t durationSeconds);
    uint64_t seekEstimate(int seconds) const;
    // Builds the index area a repair writes: one entry per video key frame, the rest 0xFF.
    // Returns the number of entries stored.
    uint32_t buildRepairedIndex(std::vector<uint8_t>& area);

    V700FileHeader m_header700;
    V700ChannelDescription m_channelDescription;
    std::vector<uint8_t> m_extraData;  // n bytes, read and kept, not interpreted
    uint16_t m_word44 = 0;             // the header's 16-bit field at 44
};
