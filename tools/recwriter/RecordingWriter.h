// The recording writer: writes recording files of every format version the player reads
// (V120 to V800), byte for byte in the recorder's layouts, with optional chosen damage.
// Tests, the sample card generator and the benchmarks build their files with it.
//
// Two ways to use it:
//   - In one call: writeRecording(spec, paths, &result) with the built-in synthetic frames
//     (video access units with one key frame per second, optional voice frames and 1 Hz GPS
//     fixes), or writeRecording(spec, paths, source, &result) with frames from a callback.
//   - Pushing frames: RecordingWriter w(spec); w.open(paths); w.addFrame(f) ...; w.finish(&r).
// Frames are streamed to disk as they come (nothing but the small second indexes is held in
// memory), so files of any size can be written. The header, the index areas and the alarm
// table are written as placeholders first and filled in by finish().
//
// Single-file versions (V500 to V600) take one path and interleave all channels in it; the
// one-channel-per-file versions (V120, V400 to V402, V700 to V800) take one path per entry of
// RecordingSpec::channels.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace recwriter {

// Every format version the writer knows; V120 comes in two versions of its own.
enum class Version {
    V120_101,
    V120_102,
    V400,
    V401,
    V402,
    V500,
    V501,
    V502,
    V503,
    V510,
    V600,
    V700,
    V710,
    V720,
    V730,
    V740,
    V800,
};

// All versions, oldest first.
const std::vector<Version>& allVersions();
// The 32-bit version word stored at offset 4 of the file (0x101, 0x102, 0x400 ... 0x800).
uint32_t versionWord(Version version);
// "V120" (both V120 versions), "V400", ... "V800": the reader class name without "QFileReader".
QString versionName(Version version);
// Short unique name, "V120_101" and "V120_102" for the two V120 versions, else as versionName.
QString versionTag(Version version);
// True for the versions that store one camera channel per file.
bool isOneChannelPerFile(Version version);
// True for V720 (H.265 video); the synthetic frames then look like H.265 access units.
bool isH265(Version version);

constexpr uint32_t kMagic = 0x5AFACADA;
constexpr uint32_t kSyncWord1 = 0x55667788;
constexpr uint32_t kSyncWord2 = 0x11223344;
constexpr uint32_t kEndMarkerWord = 0x88888888;
constexpr uint32_t kV120TrailerWord1 = 0x44332211;
constexpr uint32_t kV120TrailerWord2 = 0x88776655;
constexpr int kIndexEntriesPerChannel = 3600;  // V500 family: one block per channel table entry
constexpr int kV500IndexBlockBytes = 28800;    // 3600 entries of 8 bytes
constexpr int kV700IndexAreaBytes = 28840;     // room for 3605 entries
constexpr int kAlarmTableBytes = 43200;        // 3600 records of 12 bytes
constexpr int kAlarmRecordCount = 3600;
constexpr int kTextFieldBytes = 20;         // header text
constexpr int kTextGpsPayloadBytes = 64;    // the text GPS payload as this writer stores it
constexpr int kPackedGpsPayloadBytes = 33;  // the packed GPS record
constexpr int kVoiceFrameHeaderBytes = 4;   // 00 01 A0 00

// Frame types as stored (V500 and V400 families put them in the high four bits of a byte).
enum FrameType : uint8_t { FrameVideo = 1, FrameAudio = 2, FrameGps = 4 };
constexpr uint8_t kKeyFrameKind = 1;

// Sizes of the fixed parts of each layout.
int fileHeaderBytes(Version version);   // 100 (V120, V400s), 48 (V500s, V700s), 49 (V800)
int frameHeaderBytes(Version version);  // 20, 22, 24 or 18

// One GPS fix as the vehicle's receiver reports it.
struct GpsFix {
    double latitude = 0;   // decimal degrees, negative for south
    double longitude = 0;  // decimal degrees, negative for west
    double speedKmh = 0;
    double course = 0;  // degrees
    char status = 'A';  // 'A' valid, 'V' void
    QDateTime time;     // UTC; invalid means the frame's own time
};

// How GPS fixes are stored as frame payloads.
enum class GpsEncoding {
    Auto,    // packed for V730 and V740, text for every other version
    Text,    // the NUL-separated text record (date, time, hemispheres, positions, speed, course)
    Packed,  // the 33-byte packed record
};

// The stored payload of a fix in either encoding (also usable by tests to build expectations).
QByteArray encodeTextGps(const GpsFix& fix);
QByteArray encodePackedGps(const GpsFix& fix);
// "ddmm.mmmm" / "dddmm.mmmm" text of a coordinate's absolute value, as both encodings use it.
QByteArray degreesMinutesText(double degrees, int degreeDigits);
// The four bytes that begin a voice-engine frame: 00 01 A0 00.
QByteArray voiceFrameHeader();

// One frame to be written.
struct Frame {
    uint8_t type = FrameVideo;  // any value is written as given (at most 15 where stored in 4 bits)
    // 1-based position in RecordingSpec::channels; 0 for a frame tied to no channel (GPS).
    // Single files write channels[channel - 1].number into the frame's channel bits (0 stays 0).
    // File sets write the frame into file channel - 1; a frame with channel 0 goes into every file.
    int channel = 1;
    uint8_t kind = 0;          // 1 marks a video key frame
    uint64_t timestampMs = 0;  // formats with 32-bit timestamps store the low half
    QByteArray payload;        // the stored bytes
    // For GPS frames with an empty payload: the fix, stored in the spec's GPS encoding.
    bool hasFix = false;
    GpsFix fix;
};

// Gives the next frame in file order; returns false when there are no more.
using FrameSource = std::function<bool(Frame& frame)>;

// One entry of the channel table (single files) or the channel description of one file.
struct ChannelSpec {
    uint8_t number = 1;      // channel number byte (selection by number, and the frame channel bits)
    bool present = true;     // present flag; absent channels get no synthetic frames
    uint8_t frameRate = 25;  // frames per second
    uint16_t width = 1280;
    uint16_t height = 720;
    bool audio = false;  // audio flag as stored; the synthetic source then adds voice frames
};

// One alarm table record (three values copied unchanged by the catalogue).
struct AlarmRecord {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 0;
};

// One second index entry as stored.
struct IndexEntry {
    uint32_t timeMs = 0;
    uint32_t offset = 0;
};

// Which frame an index entry points at.
enum class IndexTarget {
    KeyFrame,            // the first video key frame of the channel in that second
    FirstFrameOfSecond,  // the first frame of that second that the channel's reader accepts
};

// What index times hold.
enum class IndexTime {
    Relative,  // milliseconds since the channel's first key frame (what the repair writes)
    Absolute,  // low 32 bits of the frame's timestamp
};

// Chosen damage, applied while or after writing. Frame numbers count the frames written into
// the damaged file, from 0, in file order. Everything is off by default.
struct Damage {
    int file = 0;                       // which file of a file set is damaged (0 for single files)
    bool zeroIndex = false;             // the second index area(s) written as zero bytes
    int64_t indexOffsetShift = 0;       // added to every index entry's offset (a wrong index)
    int64_t cutInFrame = -1;            // the file ends in the middle of this frame's payload
    int64_t cutInFrameHeader = -1;      // the file ends in the middle of this frame's header
    int64_t truncateTo = -1;            // the file is cut to this many bytes at the end
    int64_t strayByteBeforeFrame = -1;  // one stray byte is written before this frame's header
    uint8_t strayByte = 0xA5;
    int64_t wrongSyncAtFrame = -1;  // this frame's first sync word is written as wrongSyncWord
    uint32_t wrongSyncWord = 0x55667789;
    // Bytes written over the finished file: (file offset, bytes). Anything not covered above.
    std::vector<std::pair<uint64_t, QByteArray>> patches;
};

// Everything that describes a recording to write.
struct RecordingSpec {
    Version version = Version::V502;
    QByteArray text = "VEXA-DVR";  // header text, at most 20 bytes (NUL-padded)
    QDateTime startTime = QDateTime(QDate(2026, 12, 14), QTime(8, 30, 0), Qt::UTC);
    // Timestamp of the first frame; 0 means automatic: startTime in milliseconds since the epoch
    // for 64-bit timestamps, milliseconds since midnight of startTime for 32-bit ones (V510, V700s).
    uint64_t firstTimestampMs = 0;
    int seconds = 10;  // length of the synthetic recording
    std::vector<ChannelSpec> channels = {ChannelSpec()};
    uint8_t audioCode = 0;  // header audio codec byte
    bool audio = false;     // header audio flag (V120, V400s)

    // Synthetic frames (used when no FrameSource is given).
    uint32_t keyFrameBytes = 6000;   // payload size of a key frame
    uint32_t frameBytes = 1500;      // payload size of other video frames
    int audioFramesPerSecond = 25;   // voice frames per second per channel with audio
    uint32_t audioFrameBytes = 320;  // voice samples per frame (after the header)
    bool voiceFrameHeaders = true;   // voice frames begin with 00 01 A0 00
    bool gps = false;                // one GPS fix per second, before the second's frames
    std::vector<GpsFix> gpsFixes;    // the fixes, one per second (cycled); empty: a drive
    uint32_t payloadSeed = 1;        // seed of the synthetic payload bytes

    // Header and table fields.
    GpsEncoding gpsEncoding = GpsEncoding::Auto;
    std::vector<AlarmRecord> alarms;  // V502, V503, V600 alarm table records
    uint32_t headerValue = 0;         // header offset 32
    uint16_t deviceWord = 0;          // V501 to V600 header offset 44
    uint8_t extraCode = 0;            // V800 header byte 48
    QByteArray extraData;             // V700 to V800 extra data (at most 255 bytes)
    uint8_t headerByte40 = 0;         // V700s header byte 40
    uint16_t headerWord44 = 0;        // V700s header word 44
    int64_t durationField = -1;       // dwDuration; -1: number of index entries written
                                      // (V500s: of the first channel table entry)
    // Second indexes.
    bool writeIndex = true;  // false leaves the index areas as fill bytes
    IndexTarget indexTarget = IndexTarget::KeyFrame;
    IndexTime indexTime = IndexTime::Relative;
    uint8_t indexFill = 0xFF;  // fill of unused index area bytes (V500s, V700s)
    // Changes each channel's entries before they are written (channel: 1-based table position
    // or file index). Called after the entries are known, before any damage.
    std::function<void(int channel, std::vector<IndexEntry>& entries)> indexEditor;

    bool endMarker = true;          // V500s: an end-marker frame header after the frames
    bool v120Trailer = true;        // V120 0x102: the 20-byte trailer
    bool v120IndexInHeader = true;  // V120: index position and size in the header too

    Damage damage;

    // Log of the frames and their payloads in the result (turn off for very large files).
    bool logFrames = true;
    bool logPayloads = true;
    // Payload bytes kept in the log per file; later frames are logged without their payload
    // (WrittenFile::payloadsComplete is then false), so a forgotten switch cannot exhaust memory.
    uint64_t logPayloadLimitBytes = 64ull << 20;
};

// Where one frame landed.
struct WrittenFrame {
    uint64_t offset = 0;  // file offset of its frame header
    uint8_t type = 0;
    uint8_t channelBits = 0;  // the channel stored with the frame (0 where the format has none)
    int channel = 0;          // Frame::channel as given
    uint8_t kind = 0;
    uint64_t timestampMs = 0;    // as stored (low 32 bits for 32-bit formats)
    uint32_t payloadLength = 0;  // the length field as stored
    QByteArray payload;          // the stored payload (when RecordingSpec::logPayloads)
};

// What was written into one file.
struct WrittenFile {
    QString path;
    uint64_t size = 0;           // final size on disk
    uint64_t framesOffset = 0;   // offset of the first frame header
    uint64_t indexOffset = 0;    // offset of the (first) second index area
    uint64_t alarmOffset = 0;    // V502, V503, V600: offset of the alarm table
    uint32_t durationField = 0;  // dwDuration as stored
    // The entries of the second index(es) as stored (before damage): one list for file-set
    // versions, one per channel table entry for single files.
    std::vector<std::vector<IndexEntry>> index;
    std::vector<WrittenFrame> frames;  // when RecordingSpec::logFrames
    bool payloadsComplete = true;      // every logged frame carries its payload
    uint64_t frameCount = 0;
};

struct WriteResult {
    bool ok = false;
    QString error;
    std::vector<WrittenFile> files;
    uint64_t totalBytes = 0;
};

// The synthetic frames of a spec: per second, a GPS fix (when spec.gps), then for each present
// channel its video frames (key frame first) and voice frames, interleaved by timestamp.
FrameSource syntheticSource(const RecordingSpec& spec);

// The timestamp of the first frame (resolves firstTimestampMs == 0).
uint64_t firstTimestamp(const RecordingSpec& spec);

// Paths for a recording: one file for single-file versions ("<dir>/<base>.264"), one per channel
// entry for file sets ("<dir>/<base>_ch<N>.264", N from 1).
QStringList recordingPaths(const RecordingSpec& spec, const QString& dir, const QString& base);

// Writes a whole recording. Returns result->ok (result may be null).
bool writeRecording(const RecordingSpec& spec, const QStringList& paths, WriteResult* result = nullptr);
bool writeRecording(const RecordingSpec& spec, const QStringList& paths, const FrameSource& source,
                    WriteResult* result = nullptr);

// Writes a recording frame by frame.
class RecordingWriter {
public:
    explicit RecordingWriter(const RecordingSpec& spec);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Creates the files and writes the header, tables and placeholders. Needs one path for
    // single-file versions, spec.channels.size() paths for file sets.
    bool open(const QStringList& paths);
    // Appends one frame. False on a write error or a frame the format cannot hold (then the
    // writer stays failed).
    bool addFrame(const Frame& frame);
    // Writes the indexes, header fields, end marker or trailer and the damage; closes the files.
    bool finish(WriteResult* result = nullptr);
    QString errorString() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace recwriter
