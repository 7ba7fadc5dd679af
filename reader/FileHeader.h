// The parts of the file headers that the format versions share: the recording signature, the
// common start of every file header, and the 8-byte channel description (an entry of the
// multi-channel table, or the one description of a per-channel file).
#pragma once

#include "reader/Records.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class ByteReader;

// The 32-bit magic at offset 0 of every recording file (bytes DA CA FA 5A).
constexpr uint32_t kRecordingMagic = 0x5AFACADA;
// Magic and version word: the bytes that tell a recording and its format version.
constexpr size_t kSignatureSize = 8;

// The first 36 bytes of every file header.
struct FileHeaderStart {
    static constexpr size_t kSize = 36;

    uint32_t magic = 0;
    uint32_t version = 0;
    char text[20] = {};        // the recording's name as stored, NUL-padded
    uint32_t duration = 0;     // dwDuration, seconds
    uint32_t headerValue = 0;  // copied to the file info record, not interpreted

    // Reads the fields at the reader's position; false (fields partly read) on a short buffer.
    bool parse(ByteReader& in);
    // The text in the local 8-bit code page, up to its first NUL.
    QString name() const;
    // Zeroes the record and fills in the text, duration and header value.
    void fillFileInfo(FileInfoRecord& info) const;
};

// One channel table entry / channel description.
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
