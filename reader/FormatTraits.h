// What sets the sixteen format versions apart, as data: one FormatTraits row per reader class.
// The reader classes share their code family by family and consult their row wherever two
// versions of a family behave differently, so FormatTraits.cpp shows in one screen how, say,
// V700 differs from V800.
#pragma once

#include "reader/FrameRecord.h"

#include <cstdint>

// How the GPS frames' payloads are handed out.
enum class GpsPayload : uint8_t {
    AsStored,     // unchanged (V120, V400, V401: as the recorder wrote them; V730, V740: packed)
    TextDecoded,  // the stored text record becomes the 40-byte decoded GPS record
};

// How audio frames' payloads are handed out.
enum class AudioPayload : uint8_t {
    AsStored,
    VoiceHeaderAdded,  // the voice-frame header is put in front where the recorder left it out
};

enum class VideoCodec : uint8_t { H264, H265 };

// Which stored second-index entries a reader keeps.
enum class IndexRule : uint8_t {
    None,             // the index is found and read by the format's own code (V120)
    SkipZeroEntries,  // all-zero entries are skipped; the fifth of them ends the index
    StopImplausible,  // the first implausible entry ends the index (see QFileReader)
};

// The frame whose timestamp starts the recording.
enum class StartFrame : uint8_t {
    FirstFrame,        // the first frame header, whatever it is (V120, V400)
    KeyFrame,          // the first key frame; sync words not checked (V401)
    CheckedKeyFrame,   // the first key frame; wrong sync words refuse the file (V700s)
    ResyncedKeyFrame,  // the first key frame, stepping over stray bytes (V402)
    OwnVideoFrame,     // the first video frame of the reader's channel (V500)
    AnyVideoFrame,     // the first video frame of any channel (V501 on)
};

// Where the recording's length comes from.
enum class DurationRule : uint8_t {
    Measured,            // first and a late video frame, else trailer or header (V120)
    IndexSpanAndSecond,  // (last - first index time + 1000) / 1000
    IndexSpan,           // (last - first index time) / 1000
    HeaderElseIndex,     // the header's field, or the index span and a second when it is 0
    HeaderOnly,          // the header's field as stored, even when it is 0
};

// What fixFile does.
enum class IndexRepair : uint8_t {
    None,
    NoneRewindToIndex,  // writes nothing; an open reader's cursor goes back to the index
    Rebuild,            // rebuilds the second index(es) and the duration field in place
};

// The debug line a seek writes.
enum class SeekLog : uint8_t { None, Pos, TimeStamp };

// Multi-channel files: where the header keeps its fields and how a channel is chosen. Version
// 0x500 is the first layout; every later multi-channel version uses the second.
enum class ChannelTable : uint8_t {
    None,        // one channel per file
    NthPresent,  // header: audio code at 42, N at 44; channel n is the n-th present entry
    ByNumber,    // header: audio code at 41, N at 42, device word at 44; the channel number byte
};

// The multi-channel alarm area after the second indexes.
enum class AlarmArea : uint8_t { None, Skipped, Read };

// The channel-less frames readNextAuxFrame picks out.
enum class AuxFrames : uint8_t {
    None,  // returns true and delivers nothing
    ChannelLessAudio,
    NotVideoOrAudio,  // channel 0 (where the format has channels), type neither 1 nor 2
};

struct FormatTraits {
    const char* name;       // the class name without "QFileReader", e.g. "V700"
    uint32_t version;       // the version word at offset 4
    uint32_t otherVersion;  // a second accepted version word, 0 for none
    uint32_t headerSize;    // bytes of the file header
    FrameLayout frameLayout;
    VideoCodec video;
    GpsPayload gps;
    AudioPayload audio;
    bool nameFromHeader;  // the header text becomes the reader's name
    IndexRule index;
    uint32_t indexMaxGap;      // StopImplausible: largest step between offsets
    bool indexStopsAtAllOnes;  // StopImplausible: an all-ones entry ends the index too
    StartFrame start;
    int startSearchFrames;  // frames examined for the start frame
    DurationRule duration;
    IndexRepair repair;
    SeekLog seekLog;
    ChannelTable channels;
    AlarmArea alarms;
    AuxFrames aux;
    bool logsFrameTypes;  // one debug line per frame header read

    bool acceptsVersion(uint32_t word) const
    {
        return word == version || (otherVersion != 0 && word == otherVersion);
    }
};

// The rows, one per reader class (FormatTraits.cpp).
namespace formats {
extern const FormatTraits kNone;  // a reader that reads no format
extern const FormatTraits kV120;
extern const FormatTraits kV400;
extern const FormatTraits kV401;
extern const FormatTraits kV402;
extern const FormatTraits kV500;
extern const FormatTraits kV501;
extern const FormatTraits kV502;
extern const FormatTraits kV503;
extern const FormatTraits kV510;
extern const FormatTraits kV600;
extern const FormatTraits kV700;
extern const FormatTraits kV710;
extern const FormatTraits kV720;
extern const FormatTraits kV730;
extern const FormatTraits kV740;
extern const FormatTraits kV800;
}  // namespace formats
