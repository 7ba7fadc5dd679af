// QFileReaderV500: multi-channel recordings of version 0x500 and the base of that family (0x501
// to 0x600): a 48-byte header, a channel table, one second index per channel, an optional alarm
// table, then the frames of all channels interleaved. One reader delivers one channel's frames
// plus the channel-less GPS frames; fixFile rebuilds the second indexes in place. The versions
// differ only in their traits row: header layout and channel choice, frame header, alarm area,
// auxiliary frames and diagnostics.
#pragma once

#include "reader/QFileReaderV400.h"

// The family's header in the 0x500 layout (later versions are converted into it on reading;
// duration: replaced in memory by the duration computed from the index).
struct V500FileHeader : FileHeaderStart {
    static constexpr size_t kSize = 48;

    uint32_t value36 = 0;  // not read
    uint8_t byte40 = 0;    // not read
    uint8_t byte41 = 0;    // not read
    uint8_t audioCode = 0;
    uint8_t byte43 = 0;        // not read
    uint8_t channelCount = 0;  // N, channel table entries
    uint8_t tail[3] = {};      // not read

    // Parses the fields after the common start from the layout the table names; the later
    // layout's device word goes to deviceWord.
    bool parseRest(ByteReader& in, ChannelTable layout, uint16_t& deviceWord);
};

class QFileReaderV500 : public QFileReaderV400 {
public:
    explicit QFileReaderV500(int channel);

    static constexpr int kMaxPresentChannels = 8;
    static constexpr int kIndexEntriesPerChannel = 3600;
    static constexpr int64_t kIndexBlockSize = 3600 * 8;  // 28800 bytes per channel
    static constexpr int kAudioScanFrames = 50;

    void getFileInfo(FileInfoRecord* info) const override;
    void fixFile() override;
    int channelCount() const override;
    int channelAt(int index) const override;
    uint16_t deviceType() const override;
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

    const V500FileHeader& header500() const { return m_fileHeaderV500; }
    const ChannelEntry& selectedEntry() const { return selectedEntry_; }

protected:
    QFileReaderV500(int channel, const FormatTraits& traits);

    bool parseFile() override;

    int64_t framesStart() const override;

private:
    int64_t indexAreaStart() const;  // 48 + 8 × N
    int64_t alarmAreaStart() const;  // 48 + 28808 × N
    bool readChannelTable(std::vector<ChannelEntry>& table);
    // Picks the channel for a non-zero requested channel from the channel table.
    void selectChannel(const std::vector<ChannelEntry>& table);
    bool isOwnFrame(const FrameHeader& header) const;
    bool isAuxFrame(const FrameHeader& header) const;
    // The next frame from the reader's position that `accept` takes (the file's demuxer reads
    // the headers), the reader standing after its header. Fails at the end of the frames.
    bool readAcceptedHeader(FrameHeader& header, bool (QFileReaderV500::*accept)(const FrameHeader&) const);
    bool loadChannelIndex();
    void scanForAudio();
    // Builds the index area a repair writes: each channel's key frames, the rest all ones.
    // Returns the number of entries of channel 1.
    uint32_t buildRepairedIndex(std::vector<uint8_t>& area);

    V500FileHeader m_fileHeaderV500;
    ChannelEntry selectedEntry_;  // zero when opened with channel 0
    int presentChannels_[kMaxPresentChannels] = {};
    uint16_t deviceWord_ = 0;                        // later layout only
    uint8_t rawHeader_[V500FileHeader::kSize] = {};  // the header as read
    bool audioFound_ = false;                        // result of the audio scan
};
