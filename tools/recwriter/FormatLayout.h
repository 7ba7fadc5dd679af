// The fixed layouts of the recording formats as the writer lays them out: which family a
// version belongs to, where the header, tables, indexes, alarm table and frames lie, and the
// bytes of file headers, channel table entries, frame headers and end markers.
#pragma once

#include "tools/recwriter/RecordingWriter.h"

#include <QByteArray>

#include <cstdint>

namespace recwriter {

enum class Family { V120, V400, V500, V700 };

Family familyOf(Version version);
bool hasAlarmTable(Version version);
bool hasEndMarker(Version version);
bool hasTimestamp32(Version version);
// Largest payload length the frame header can state.
uint64_t maxPayloadLength(Version version);
// The byte that carries type (and channel bits) in a frame header.
uint8_t typeByte(Version version, uint8_t type, uint8_t channelBits);

// Offsets of the parts of one file. indexEntries is the V400-family index entry count.
struct FileLayout {
    uint64_t indexOffset = 0;   // first second index area (V120: 0, the index follows the frames)
    uint64_t alarmOffset = 0;   // alarm table, where the version has one
    uint64_t framesOffset = 0;  // first frame header
};
FileLayout fileLayout(const RecordingSpec& spec, int indexEntries);

// Header fields that are only known when the frames are written.
struct HeaderFields {
    uint32_t durationField = 0;
    uint32_t indexEntries = 0;     // V400 family: C
    uint32_t v120IndexOffset = 0;  // V120: position and size of the second index
    uint32_t v120IndexBytes = 0;
};
// The file header of file `fileIndex` (its channel description for file sets).
QByteArray fileHeader(const RecordingSpec& spec, int fileIndex, const HeaderFields& fields);
// One channel table entry / channel description.
QByteArray channelEntry(const ChannelSpec& channel);
// The channel table (single files) or channel description and extra data (V700 family).
QByteArray channelArea(const RecordingSpec& spec, int fileIndex);

struct FrameHeaderFields {
    uint32_t sync1 = kSyncWord1;
    uint32_t sync2 = kSyncWord2;
    uint8_t type = 0;
    uint8_t channelBits = 0;
    uint8_t kind = 0;
    uint32_t payloadLength = 0;
    uint64_t timestampMs = 0;
};
QByteArray frameHeader(Version version, const FrameHeaderFields& fields);
// A frame header whose two sync words are the end marker word, the rest zero.
QByteArray endMarkerHeader(Version version);

}  // namespace recwriter
