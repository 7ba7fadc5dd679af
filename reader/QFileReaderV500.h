// QFileReaderV500: multi-channel recordings of version 0x500 and the base of that family (0x501
// to 0x600): a 48-byte header, a channel table, one second index per channel, an optional alarm
// table, then the frames of all channels interleaved. One reader delivers one channel's frames
// plus the channel-less GPS frames; fixFile rebuilds the second indexes in place.
#pragma once

#include "reader/QFileReaderV400.h"

// The family's header in the 0x500 layout (later versions are converted into it on reading).
struct V500FileHeader {
    static constexpr size_t kSize = 48;

    uint32_t magic = 0;
    uint32_t version = 0;
    char text[20] = {};
    uint32_t duration = 0;      // seconds; replaced in memory by the computed duration
    uint32_t headerValue = 0;   // copied to the file info record
    uint32_t value36 = 0;       // not read
    uint8_t byte40 = 0;         // not read
    uint8_t byte41 = 0;         // not read
    uint8_t audioCode = 0;
    uint8_t byte43 = 0;         // not read
    uint8_t channelCount = 0;   // N, channel table entries
    uint8_t tail[3] = {};       // not read
};

// One 8-byte channel table entry (also the channel description of the per-channel file sets).
struct ChannelEntry {
    static constexpr size_t kSize = 8;

    uint8_t number = 0;
    uint8_t frameRate = 0;
    uint8_t present = 0;
    uint8_t audioFlag = 0;
    uint16_t width = 0;
    uint16_t height = 0;

    bool parse(const uint8_t* bytes, size_t size);
};

class QFileReaderV500 : public QFileReaderV400 {
public:
    explicit QFileReaderV500(int channel);

    static constexpr int kMaxPresentChannels = 8;
    static constexpr int kIndexEntriesPerChannel = 3600;
    static constexpr int64_t kIndexBlockSize = 3600 * 8;  // 28800 bytes per channel
    static constexpr uint32_t kMaxIndexGap = 10000000;
    static constexpr int kStartSearchHeaders = 401;
    static constexpr int kAudioScanFrames = 50;

    bool open(const QString& path, bool writable) override;
    void getFileInfo(FileInfoRecord* info) const override;
    void fixFile() override;
    int channelCount() const override;
    int channelAt(int index) const override;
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

    const V500FileHeader& header500() const { return m_fileHeaderV500; }
    const ChannelEntry& selectedEntry() const { return m_selectedEntry; }

protected:
    uint32_t fileVersion() const override;
    FrameLayout frameLayout() const override;
    int64_t framesStart() const override;
    void adjustPayload(const FrameHeader& header, QMemUnit& unit) override;

    // Fills m_fileHeaderV500 from the 48 header bytes as stored.
    virtual bool parseFileHeader(const uint8_t* bytes, size_t size);
    // Picks the channel for a non-zero requested channel from the channel table.
    virtual void selectChannel(const std::vector<ChannelEntry>& table);
    // Whether the file holds an alarm area before the frames, and whether open reads it.
    virtual bool hasAlarmArea() const;
    virtual bool readsAlarmTable() const;
    // The frame whose timestamp starts the recording.
    virtual bool isStartFrame(const FrameHeader& header) const;
    // The channel-less frames readNextAuxFrame picks out.
    virtual bool isAuxFrame(const FrameHeader& header) const;
    virtual bool logsFrameTypes() const;
    virtual bool setsNameFromHeader() const;
    virtual const char* seekLogFormat() const;

    int64_t indexAreaStart() const;   // 48 + 8 × N
    int64_t alarmAreaStart() const;   // 48 + 28808 × N
    bool isOwnFrame(const FrameHeader& header) const;
    // Reads headers until one passes `accept`; skips the rest. Fails at the end of the frames.
    bool readAcceptedHeader(FrameHeader& header, bool (QFileReaderV500::*accept)(const FrameHeader&) const);
    bool readNextHeader(FrameHeader& header);  // false on a short read, end marker or bad sync
    bool loadChannelIndex();
    bool findStartTime();
    void scanForAudio();
    bool writeRepairedIndex(const std::vector<std::vector<IndexEntry>>& entries);

    V500FileHeader m_fileHeaderV500;
    ChannelEntry m_selectedEntry;                  // zero when opened with channel 0
    int m_presentChannels[kMaxPresentChannels] = {};
    bool m_audioFound = false;                     // result of the audio scan
};
