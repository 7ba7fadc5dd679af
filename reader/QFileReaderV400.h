// QFileReaderV400: one-channel recordings of version 0x400 (100-byte header holding the stream
// description and the index entry count, then the second index, then frames with 20-byte frame
// headers). Its header copy, the "V400 layer", also serves the per-channel file sets that derive
// from this class: they fill the same fields from their own headers, and the accessors below
// answer from them.
#pragma once

#include "reader/QFileReader.h"

constexpr uint32_t kRecordingMagic = 0x5AFACADA;

// The 100-byte V400 file header.
struct V400FileHeader {
    static constexpr size_t kSize = 100;

    uint32_t magic = 0;
    uint32_t version = 0;
    char text[20] = {};
    uint32_t duration = 0;     // seconds; replaced in memory by the computed duration
    uint32_t headerValue = 0;  // copied to the file info record
    uint8_t byte36 = 0;        // not interpreted
    uint8_t frameRate = 0;
    uint8_t audioCode = 0;
    uint8_t audioFlag = 0;     // non-zero: the recording has audio
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t byte44 = 0;        // not interpreted
    uint32_t indexCount = 0;   // C, number of index entries
    uint8_t tail[51] = {};     // not read

    bool parse(const uint8_t* bytes, size_t size);
};

class QFileReaderV400 : public QFileReader {
public:
    explicit QFileReaderV400(int channel);

    bool open(const QString& path, bool writable) override;
    void getFileInfo(FileInfoRecord* info) const override;
    void fixFile() override;
    int audioType() const override;
    void seekToSecond(int seconds) override;
    int duration() const override;
    bool hasAudio() const override;
    int frameInterval() const override;
    int frameRate() const override;
    int videoWidth() const override;
    int videoHeight() const override;
    bool readNextFrame(QMemUnit** out) override;
    bool readNextAuxFrame(QMemUnit** out) override;
    void rewind() override;

    const V400FileHeader& header400() const { return m_header400; }

protected:
    // The version word this class accepts.
    virtual uint32_t fileVersion() const;
    FrameLayout frameLayout() const override;
    // Appends the stored index entries that this version keeps.
    virtual void buildIndex(const std::vector<IndexEntry>& stored);
    // Finds the frame whose timestamp starts the recording, from the start of the frames.
    virtual bool findStartFrame(FrameHeader& start);
    // Offset of the first frame header: 100 + 8 × C.
    virtual int64_t framesStart() const;
    // Reads the C stored index entries (at most kMaxIndexEntries are kept); fails when the file
    // is too short to hold all C of them.
    bool readStoredIndex(std::vector<IndexEntry>& stored);
    // Forward scan after a seek: skip frames up to the first video frame and stop on its header.
    void landOnVideoFrame();

    V400FileHeader m_header400;  // the V400 layer
};
