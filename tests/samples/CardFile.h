// Test helpers for the sample card: a plain reader of the recording files the card holds (the
// interleaved single files and the per-channel files, parsed straight from their byte layout,
// independent of the player's readers) and a libavcodec video decoder.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct CardFrame {
    int type = 0;     // 1 video, 2 audio, 4 GPS
    int channel = 0;  // the channel bits of single files; 0 in per-channel files
    int kind = 0;
    uint64_t timestamp = 0;
    uint64_t offset = 0;  // file offset of the frame header
    QByteArray payload;
};

struct CardFile {
    QString path;
    uint32_t version = 0;
    uint32_t durationField = 0;
    int channelEntries = 0;   // channel table entries (single files), 1 otherwise
    QByteArray header;        // the file header
    QByteArray channelTable;  // 8 bytes per entry
    QByteArray index;         // the second index area(s)
    QByteArray alarmTable;    // the alarm table where the version has one
    std::vector<CardFrame> frames;
    bool endMarker = false;  // single files: the frames end with the end marker

    // Reads a file of the versions the card holds; false when the layout does not parse.
    bool load(const QString& filePath);

    static bool isSingleFileVersion(uint32_t version) { return version >= 0x500 && version < 0x700; }
};

uint32_t readU32(const QByteArray& bytes, int offset);
uint16_t readU16(const QByteArray& bytes, int offset);
uint64_t readU64(const QByteArray& bytes, int offset);

// A decoded picture: its RGB form and its luma plane.
struct DecodedPicture {
    QImage image;
    std::vector<uint8_t> luma;
    int width = 0;
    int height = 0;
};

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    bool open(bool h265);
    // Sends one access unit and collects every picture that comes out.
    bool decode(const QByteArray& accessUnit, std::vector<DecodedPicture>& out);
    // Drains the pictures still held by the decoder.
    void flush(std::vector<DecodedPicture>& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};
