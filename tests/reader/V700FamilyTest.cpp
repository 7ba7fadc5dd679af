// The per-channel file-set readers (0x700 to 0x800): probing, opening checks, start time,
// duration, reading with the GPS conversion and the voice-frame header rule, auxiliary frames,
// and files that are cut or damaged.
#include "support/ReaderTestSupport.h"

#include "reader/GpsRecord.h"
#include "reader/QFileReaderV700.h"
#include "reader/QFileReaderV710.h"
#include "reader/QFileReaderV720.h"
#include "reader/QFileReaderV730.h"
#include "reader/QFileReaderV740.h"
#include "reader/QFileReaderV800.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <typeinfo>

using namespace readertest;
using recwriter::Version;

namespace {

// One row of expectations per reader version. The tests stay the same for all versions and branch
// on these flags, so supporting another version means adding a row here. The type_info reference
// stays valid because typeid objects live until the program ends.
struct VersionCase {
    Version version;
    const std::type_info& readerClass;
    bool convertsGps;   // text GPS handed out as the decoded record
    bool repairsVoice;  // voice-frame header put in front of audio frames lacking it
    // The opening cases count their cut positions from this size, so a wrong value would move a
    // cut into another part of the file.
    int headerSize;
};

// V700Opening picks rows 0, 1 and 5 by position, so inserting or reordering rows changes which
// versions it covers.
const VersionCase kVersions[] = {
    {Version::V700, typeid(QFileReaderV700), true, false, 48},
    {Version::V710, typeid(QFileReaderV710), true, true, 48},
    {Version::V720, typeid(QFileReaderV720), true, true, 48},
    {Version::V730, typeid(QFileReaderV730), false, false, 48},
    {Version::V740, typeid(QFileReaderV740), false, true, 48},
    {Version::V800, typeid(QFileReaderV800), true, false, 49},
};

// Names the case in test output (the default would print the struct's bytes).
void PrintTo(const VersionCase& vc, std::ostream* os)
{
    *os << recwriter::versionTag(vc.version).toStdString();
}

// Googletest builds the test names from this string, so versionTag has to give each version a
// distinct tag made of letters, digits and underscores.
std::string versionName(const testing::TestParamInfo<VersionCase>& info)
{
    return recwriter::versionTag(info.param.version).toStdString();
}

// Only the latitude and the time change with the argument: 22.5 at 08:30:15, then 22.501 at
// 08:30:16. The other values are constants that expectDecodedGps repeats, so the two must be
// changed together.
recwriter::GpsFix knownFix(int second)
{
    recwriter::GpsFix fix;
    fix.latitude = 22.5 + 0.001 * second;
    fix.longitude = -114.25;
    fix.speedKmh = 63.5;
    fix.course = 90;
    fix.status = 'A';
    // The argument is added to second 15, so it must stay below 45; QTime is invalid from second
    // 60 on.
    fix.time = QDateTime(QDate(2026, 12, 14), QTime(8, 30, 15 + second), Qt::UTC);
    return fix;
}

// Two files: channel 1 with audio (stored without voice-frame headers) at 25 fps, channel 2
// without audio at 12 fps; GPS in both; every header field set to something recognisable.
recwriter::RecordingSpec richSpec(Version version)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = 3;
    spec.text = "BUS-42";
    spec.headerValue = 0xABCD;
    spec.audioCode = 4;
    spec.extraData = "EXTRA";
    spec.extraCode = 9;
    spec.headerByte40 = 3;
    spec.headerWord44 = 0x1234;
    recwriter::ChannelSpec first;
    first.number = 1;
    first.frameRate = 25;
    first.width = 320;
    first.height = 240;
    first.audio = true;
    // The copy takes over what was set for channel 1, so fields that must differ between the two
    // files have to be overwritten below it.
    recwriter::ChannelSpec second = first;
    second.number = 2;
    second.frameRate = 12;
    second.width = 640;
    second.height = 480;
    second.audio = false;
    spec.channels = {first, second};
    spec.audioFramesPerSecond = 5;
    // Storing the audio without headers gives the repairing versions something to add. The round
    // trip ends by checking that at least one header was added, which relies on this.
    spec.voiceFrameHeaders = false;
    spec.gps = true;
    // One fix for each of the three seconds. The accepted range of 15 to 17 in expectDecodedGps
    // follows from these three.
    spec.gpsFixes = {knownFix(0), knownFix(1), knownFix(2)};
    return spec;
}

// A small one-file recording of the given frames.
recwriter::RecordingSpec plainSpec(Version version)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    // The single default channel is what makes this a one-file recording. Tests adjust it through
    // channels[0] before writing.
    spec.channels = {recwriter::ChannelSpec()};
    return spec;
}

// The rule the tests expect of repairing readers: a header is missing when the first byte is not 0
// and the second is not 1. The size test comes first so that both bytes can be read. The container
// limit is not considered here, so the rule does not hold for payloads within four bytes of
// kMaxPayloadLength.
bool needsVoiceHeader(const QByteArray& payload)
{
    return payload.size() >= 2 && payload[0] != 0 && payload[1] != 1;
}

// Checks a converted GPS frame against the text the writer stored. A failed ASSERT leaves only
// this helper, so the calling loop goes on to the next frame.
void expectDecodedGps(const ReadFrame& frame, const recwriter::WrittenFrame& written)
{
    ASSERT_EQ(frame.payload.size(), int(kDecodedGpsSize));
    // The conversion replaces the payload but leaves the header's length at the stored text's
    // size, so for these frames header.length and payload.size() are separate values.
    EXPECT_EQ(frame.header.length, written.payloadLength);
    DecodedGpsRecord gps;
    ASSERT_TRUE(parseDecodedGps(reinterpret_cast<const uint8_t*>(frame.payload.constData()),
                                size_t(frame.payload.size()), gps));
    // The text the writer stored, and the fix it came from (knownFix).
    const QByteArray stored = written.payload;
    EXPECT_EQ(gps.latHemisphere, stored[17]);
    // The latitude text starts at byte 18 and is read up to its zero byte, so this comparison
    // depends on the stored field being zero-terminated.
    EXPECT_EQ(QByteArray(gps.latitude), QByteArray(stored.constData() + 18));
    // The fix has longitude -114.25; its sign is expected to come back as the letter W.
    EXPECT_EQ(gps.lonHemisphere, 'W');
    EXPECT_EQ(QByteArray(gps.longitude), recwriter::degreesMinutesText(-114.25, 3));
    EXPECT_EQ(gps.status, 'A');
    EXPECT_FLOAT_EQ(gps.speed, 63.5f);
    EXPECT_FLOAT_EQ(gps.course, 90.0f);
    EXPECT_EQ(gps.year, 2026);
    EXPECT_EQ(gps.month, 12);
    EXPECT_EQ(gps.day, 14);
    EXPECT_EQ(gps.hour, 8);
    EXPECT_EQ(gps.minute, 30);
    // The helper is not told which fix the frame came from, so it accepts the seconds of all
    // three: 15, 16 and 17.
    EXPECT_GE(gps.second, 15);
    EXPECT_LE(gps.second, 17);
}

class V700RoundTrip : public testing::TestWithParam<VersionCase> { };

// Every file of a two-channel set opens with the right class, reports its header and hands out
// every frame written, converted as the version asks.
TEST_P(V700RoundTrip, EveryFrameComesBackAsWritten)
{
    const VersionCase& vc = GetParam();
    const recwriter::RecordingSpec spec = richSpec(vc.version);
    WrittenRecording rec(spec);
    ASSERT_TRUE(rec.ok()) << rec.error().toStdString();

    // Counted over both files, because only channel 1 has audio; a count per file would be zero
    // for channel 2 in every version.
    int voiceHeadersAdded = 0;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const recwriter::WrittenFile& written = rec.file(i);
        // The channel number given here is the one the frame headers are expected to carry further
        // down.
        ReaderPtr reader = openReader(rec.path(i), i + 1);
        ASSERT_TRUE(reader);
        const QFileReader& opened = *reader;
        // typeid gives the exact class of the object, so a reader of a related class fails even if
        // it behaves the same.
        EXPECT_TRUE(typeid(opened) == vc.readerClass) << typeid(opened).name();
        EXPECT_EQ(reader->isH265(), vc.version == Version::V720);

        const recwriter::ChannelSpec& channel = spec.channels[size_t(i)];
        FileInfoRecord info;
        // A non-zero fill makes fields that getFileInfo leaves untouched visible. With a zeroed
        // record, the checks for 0 below would pass without anything having been written.
        std::memset(&info, 0xEE, sizeof info);
        reader->getFileInfo(&info);
        // The length is bounded by the array size, so a text that fills the field without a zero
        // byte is still read within it.
        EXPECT_EQ(QByteArray(info.text, int(qstrnlen(info.text, sizeof info.text))), spec.text);
        EXPECT_EQ(info.duration, written.durationField);
        EXPECT_EQ(info.headerValue, spec.headerValue);
        EXPECT_EQ(info.frameRate, channel.frameRate);
        EXPECT_EQ(info.width, channel.width);
        EXPECT_EQ(info.height, channel.height);
        EXPECT_EQ(info.audioCode, spec.audioCode);
        EXPECT_EQ(info.channelCount, 0u);
        EXPECT_EQ(info.presentChannels, 0u);
        EXPECT_EQ(info.oneChannelPerFile, 1u);
        // The spec sets this code to 9 for each version, but only the 0x800 reader is expected to
        // report it; the others give 0.
        EXPECT_EQ(info.extraCode, vc.version == Version::V800 ? spec.extraCode : 0u);

        EXPECT_EQ(reader->name(), QString::fromLatin1(spec.text));
        EXPECT_EQ(reader->duration(), int(written.durationField));
        EXPECT_EQ(reader->frameRate(), channel.frameRate);
        // Whole milliseconds, rounded down: 25 fps gives 40 and 12 fps gives 83.
        EXPECT_EQ(reader->frameInterval(), 1000 / channel.frameRate);
        EXPECT_EQ(reader->videoWidth(), channel.width);
        EXPECT_EQ(reader->videoHeight(), channel.height);
        EXPECT_EQ(reader->hasAudio(), channel.audio);
        EXPECT_EQ(reader->audioType(), spec.audioCode);
        EXPECT_EQ(reader->channelCount(), 1);
        // Both files are expected to report 0 here, although their frames carry channel 1 or 2.
        EXPECT_EQ(reader->channelAt(0), 0);
        EXPECT_EQ(reader->deviceType(), 0);
        EXPECT_EQ(reader->indexEntryCount(), int(written.index.at(0).size()));
        EXPECT_EQ(reader->elapsedSeconds(), 0);

        // The expected start time is that of the first frame of key kind, whatever its type.
        // Without such a frame it would stay 0.
        uint64_t firstKey = 0;
        for (const recwriter::WrittenFrame& w : written.frames) {
            if (w.kind == recwriter::kKeyFrameKind) {
                firstKey = w.timestampMs;
                break;
            }
        }
        EXPECT_EQ(reader->startTime(), firstKey);

        const std::vector<ReadFrame> frames = readAll(*reader);
        // Must be fatal, because the loop below uses the same position in both lists.
        ASSERT_EQ(frames.size(), written.frames.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE(k);
            const ReadFrame& r = frames[k];
            const recwriter::WrittenFrame& w = written.frames[k];
            EXPECT_EQ(r.header.sync1, kSyncWord1);
            EXPECT_EQ(r.header.sync2, kSyncWord2);
            EXPECT_EQ(r.header.type(), w.type);
            EXPECT_EQ(r.header.channel(), i + 1);
            EXPECT_EQ(r.header.kind, w.kind);
            EXPECT_EQ(r.header.timestamp, w.timestampMs);
            // A converted GPS frame changes its payload but not its length, while a repaired audio
            // frame grows by four bytes in both. Whatever matches neither case, including audio
            // that already has its header, must come back exactly as stored.
            if (w.type == recwriter::FrameGps && vc.convertsGps) {
                expectDecodedGps(r, w);
            } else if (w.type == recwriter::FrameAudio && vc.repairsVoice && needsVoiceHeader(w.payload)) {
                EXPECT_EQ(r.payload, recwriter::voiceFrameHeader() + w.payload);
                EXPECT_EQ(r.header.length, w.payloadLength + 4);
                ++voiceHeadersAdded;
            } else {
                EXPECT_EQ(r.payload, w.payload);
                EXPECT_EQ(r.header.length, w.payloadLength);
            }
        }
        // The end must be reported right after the last frame, and one more read must fail instead
        // of repeating it.
        EXPECT_TRUE(reader->atEnd());
        ReadFrame after;
        EXPECT_FALSE(readOne(*reader, 0, after));
    }
    // The rule was exercised, not skipped.
    EXPECT_EQ(voiceHeadersAdded > 0, vc.repairsVoice);
}

INSTANTIATE_TEST_SUITE_P(Versions, V700RoundTrip, testing::ValuesIn(kVersions), versionName);

// ---------------------------------------------------------------------------------------------
// Opening checks

struct OpenCase {
    const char* name;
    // Changes the written file; gets the path, the written file and the version's header size.
    std::function<void(const QString&, const recwriter::WrittenFile&, int)> damage;
    // Whether openReader is expected to return a reader; a refused file gives a null pointer.
    bool opens;
};

// The cuts walk through the file in order: header, 8-byte channel description, extra data, index
// area, frames. With a 48-byte header they leave 47, 52 and 58 bytes, the last keeping two of the
// five extra bytes. The intact case shows that the recording opens before any damage, so a refusal
// can be put down to the damage.
const OpenCase kOpenCases[] = {
    {"intact", [](const QString&, const recwriter::WrittenFile&, int) {}, true},
    {"wrong magic",
     [](const QString& p, const recwriter::WrittenFile&, int) { patchFile(p, 0, le32(0x5AFACADB)); }, false},
    {"unknown version 0x750",
     [](const QString& p, const recwriter::WrittenFile&, int) { patchFile(p, 4, le32(0x750)); }, false},
    {"cut inside the header",
     [](const QString& p, const recwriter::WrittenFile&, int h) { truncateFile(p, h - 1); }, false},
    {"cut inside the channel description",
     [](const QString& p, const recwriter::WrittenFile&, int h) { truncateFile(p, h + 4); }, false},
    {"cut inside the extra data",
     [](const QString& p, const recwriter::WrittenFile&, int h) { truncateFile(p, h + 8 + 2); }, false},
    {"cut inside the 3600 index entries",
     [](const QString& p, const recwriter::WrittenFile& f, int) {
         // 3600 entries of 8 bytes make 28800 bytes, so this cut takes just the last byte of the
         // last entry. A reader that accepts a partly filled index area would fail here.
         truncateFile(p, int64_t(f.indexOffset) + 28800 - 1);
     },
     false},
    {"no frames after the index area",
     [](const QString& p, const recwriter::WrittenFile& f, int) { truncateFile(p, int64_t(f.framesOffset)); },
     false},
    {"wrong sync word before the first key frame",
     [](const QString& p, const recwriter::WrittenFile& f, int) {
         // Skips the first four bytes of the frame, so the first sync word still matches and the
         // mismatch is in the second.
         patchFile(p, int64_t(f.framesOffset) + 4, le32(0x11223345));
     },
     false},
};

class V700Opening : public testing::TestWithParam<VersionCase> { };

TEST_P(V700Opening, StructuralChecksRefuseBrokenFiles)
{
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own recording, because the damage changes the file on disk.
        recwriter::RecordingSpec spec = plainSpec(GetParam().version);
        // Has to be longer than two bytes, or the cut two bytes into the extra data would not fall
        // inside it.
        spec.extraData = "12345";
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        c.damage(rec.path(), rec.file(), GetParam().headerSize);
        ReaderPtr reader = openReader(rec.path(), 1);
        EXPECT_EQ(bool(reader), c.opens);
    }
}

// Runs on the first row, a voice-repairing version and 0x800, whose header is one byte longer and
// so shifts the cuts that are counted from the header size.
INSTANTIATE_TEST_SUITE_P(Versions, V700Opening, testing::Values(kVersions[0], kVersions[1], kVersions[5]),
                         versionName);

// The first key frame must be among the first 101 frames; its kind counts, not its type.
TEST(V700StartTime, FirstKeyFrameOfAnyTypeWithin101Frames)
{
    struct Case {
        int framesBefore;
        uint8_t keyType;
        bool opens;
    };
    // With 100 frames in front the key frame is the 101st and is still found; with 101 it is the
    // 102nd and the file is refused. The audio and GPS rows show that a key frame need not be
    // video.
    const Case cases[] = {
        {0, recwriter::FrameVideo, true},    {100, recwriter::FrameVideo, true},
        {101, recwriter::FrameVideo, false}, {3, recwriter::FrameAudio, true},
        {3, recwriter::FrameGps, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesBefore);
        std::vector<recwriter::Frame> frames;
        uint64_t t = 5000;
        for (int i = 0; i < c.framesBefore; ++i)
            frames.push_back(videoFrame(t += 40, false));
        // Times grow by 40 ms from 5000, so with three frames in front they have 5040, 5080 and
        // 5120, and the key frame has 5160.
        const uint64_t keyTime = t += 40;
        frames.push_back(rawFrame(c.keyType, 1, keyTime, QByteArray(32, 'k')));
        // A later video key frame as a decoy: a reader that looked for video only would report a
        // start one second late. In the refused case it lies beyond the limit too, so it cannot
        // make the file open.
        frames.push_back(videoFrame(t += 1000, true));
        WrittenRecording rec(plainSpec(Version::V710), frames);
        ASSERT_TRUE(rec.ok());
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_EQ(bool(reader), c.opens);
        // The refused case ends here, as there is no reader to ask.
        if (!reader)
            continue;
        EXPECT_EQ(reader->startTime(), keyTime);
        EXPECT_EQ(reader->currentTime(), keyTime);
        // Opening leaves the reader at the first frame, whatever it is.
        ReadFrame first;
        ASSERT_TRUE(readOne(*reader, 0, first));
        // With frames in front, the first frame read is older than the start time: 5040 against
        // 5160 in the example with three.
        EXPECT_EQ(first.header.timestamp, frames[0].timestampMs);
    }
}

// ---------------------------------------------------------------------------------------------
// Duration and second index

struct DurationCase {
    const char* name;
    Version version;
    // The duration written into the file header. Except for 0x800, a zero makes the reader work it
    // out from the index.
    int64_t durationField;
    // Rewrites the entries (none when null).
    std::function<void(std::vector<recwriter::IndexEntry>&)> editIndex;
    // Has the writer store an index of zeros, so that no entry is loaded.
    bool zeroIndex;
    int expectedEntries;   // -1: as written
    int expectedDuration;  // -1: computed from the loaded entries as first..last + 1 s
};

// Six entries are written, and loading stops at the first bad one: damage to e[3] leaves three. In
// the case of exactly 2,000,000 bytes, e[2] is accepted, but the untouched e[3] lies only about
// 1,000,000 bytes after e[1]. That is now a step backwards from e[2], so three entries remain
// there as well.
const DurationCase kDurationCases[] = {
    {"stored duration wins", Version::V710, 7, nullptr, false, -1, 7},
    {"zero field takes the index span", Version::V710, 0,
     [](std::vector<recwriter::IndexEntry>& e) {
         // The times become 1000 to 5000 and then 60000. The span of 59000 ms plus one second for
         // the last entry gives the expected 60 seconds.
         for (size_t i = 0; i < e.size(); ++i)
             e[i].timeMs = i + 1 == e.size() ? 60000 : uint32_t(1000 * (i + 1));
     },
     false, -1, 60},
    {"zero field and empty index give one second", Version::V700, 0, nullptr, true, 0, 1},
    {"0x800 keeps a zero field", Version::V800, 0, nullptr, false, -1, 0},
    {"offset beyond the file ends the index", Version::V740, 0,
     [](std::vector<recwriter::IndexEntry>& e) { e[3].offset = 0xFFFFFF00u; }, false, 3, -1},
    {"a gap over 2,000,000 bytes ends the index", Version::V720, 0,
     [](std::vector<recwriter::IndexEntry>& e) { e[2].offset = e[1].offset + 2000001u; }, false, 2, -1},
    {"a gap of exactly 2,000,000 bytes is accepted", Version::V720, 0,
     [](std::vector<recwriter::IndexEntry>& e) { e[2].offset = e[1].offset + 2000000u; }, false, 3, -1},
    {"an offset going backwards ends the index", Version::V730, 0,
     [](std::vector<recwriter::IndexEntry>& e) { e[4].offset = e[3].offset - 1; }, false, 4, -1},
    {"an all-zero entry ends the index", Version::V700, 0,
     [](std::vector<recwriter::IndexEntry>& e) { e[2] = recwriter::IndexEntry(); }, false, 2, -1},
};

// Runs each row through a file of its own and checks the loaded entry count and the duration, the
// latter through both the getter and the info record.
TEST(V700Duration, FieldOrIndexSpan)
{
    for (const DurationCase& c : kDurationCases) {
        SCOPED_TRACE(c.name);
        recwriter::RecordingSpec spec = plainSpec(c.version);
        // One 500,000-byte key frame per second: big enough for index gaps over 2,000,000 bytes
        // that still point inside the file.
        spec.seconds = 6;
        // One frame per second makes each second's key frame the whole second, so neighbouring
        // index offsets lie about 500,000 bytes apart.
        spec.channels[0].frameRate = 1;
        // Six of these give about 3,000,000 bytes. e[1] plus 2,000,001 therefore still lies inside
        // the file, and it is the gap rule that ends the index, not the end of the file.
        spec.keyFrameBytes = 500000;
        spec.durationField = c.durationField;
        spec.damage.zeroIndex = c.zeroIndex;
        if (c.editIndex)
            spec.indexEditor = [&c](int, std::vector<recwriter::IndexEntry>& e) { c.editIndex(e); };
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_TRUE(reader);
        const std::vector<recwriter::IndexEntry>& stored = rec.file().index.at(0);
        const int entries = c.expectedEntries < 0 ? int(stored.size()) : c.expectedEntries;
        ASSERT_LE(size_t(entries), stored.size());
        // Checks the test data itself: an entry expected to load must point into the file, or a
        // failure below would say nothing about the rule under test.
        for (int i = 0; i < entries; ++i)
            ASSERT_LT(stored[size_t(i)].offset, rec.file().size);
        EXPECT_EQ(reader->indexEntryCount(), entries);
        int expected = c.expectedDuration;
        // Reads the first and last loaded entries, so a row expecting 0 entries must name its
        // duration instead of using -1. Three entries one second apart give (2000 + 1000) / 1000 =
        // 3.
        if (expected < 0)
            expected = int((stored[size_t(entries - 1)].timeMs - stored[0].timeMs + 1000) / 1000);
        EXPECT_EQ(reader->duration(), expected);
        FileInfoRecord info;
        // The info record must carry the worked-out duration too, not the zero stored in the file.
        reader->getFileInfo(&info);
        EXPECT_EQ(int(info.duration), expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading: voice-frame header rule and GPS

TEST(V700Reading, VoiceFrameHeaderRule)
{
    // Only the first payload, 12 34, lacks a header by the rule. 00 01 and 00 22 fail on the first
    // byte, 05 01 on the second, and the one-byte and empty payloads are too short to judge.
    const QByteArray payloads[] = {
        QByteArray::fromHex("1234aabbcc"), QByteArray::fromHex("0001a000ff"), QByteArray::fromHex("0022aabb"),
        QByteArray::fromHex("0501ffff"),   QByteArray::fromHex("12"),         QByteArray(),
    };
    for (const VersionCase& vc : kVersions) {
        SCOPED_TRACE(recwriter::versionTag(vc.version).toStdString());
        // A key frame has to come first, because a file without one near its start does not open.
        std::vector<recwriter::Frame> frames = {videoFrame(1000, true)};
        for (const QByteArray& p : payloads)
            frames.push_back(audioFrame(1010, p));
        WrittenRecording rec(plainSpec(vc.version), frames);
        ASSERT_TRUE(rec.ok());
        // Opened as channel 3, and the audio frames are then expected to report 3.
        ReaderPtr reader = openReader(rec.path(), 3);
        ASSERT_TRUE(reader);
        const std::vector<ReadFrame> read = readAll(*reader);
        ASSERT_EQ(read.size(), frames.size());
        // Starts at 1 to pass over the video key frame.
        for (size_t k = 1; k < read.size(); ++k) {
            const QByteArray& stored = frames[k].payload;
            SCOPED_TRACE(stored.toHex().toStdString());
            EXPECT_EQ(read[k].header.channel(), 3);
            const bool added = vc.repairsVoice && needsVoiceHeader(stored);
            EXPECT_EQ(read[k].payload, added ? recwriter::voiceFrameHeader() + stored : stored);
            EXPECT_EQ(read[k].header.length, uint32_t(stored.size() + (added ? 4 : 0)));
        }
    }
}

TEST(V700Reading, TextGpsPayloadIsDecodedByPosition)
{
    // Filled with zeros so that each field written below ends in a zero byte. The fields sit at
    // fixed positions and have no separators, so moving one breaks its decoding.
    QByteArray text(64, '\0');
    // Replaces as many bytes as it writes, which keeps the text at 64 bytes and the later fields
    // in place.
    auto put = [&text](int at, const char* s) { text.replace(at, int(qstrlen(s)), s); };
    // Day, month, year: it must decode to 14 December 2026.
    put(0, "141226");
    put(7, "083015");
    put(17, "S");
    put(18, "3412.5678");
    put(28, "E");
    put(29, "11803.1234");
    put(40, "V");
    put(41, "88.25");
    put(47, "271.5");
    // Twenty bytes keep the hemisphere at 17 and the first two latitude characters at 18 and 19,
    // hence the S and the "34" expected below.
    const QByteArray shortText = text.left(20);  // ends inside the latitude

    for (const VersionCase& vc : kVersions) {
        SCOPED_TRACE(recwriter::versionTag(vc.version).toStdString());
        std::vector<recwriter::Frame> frames = {videoFrame(1000, true),
                                                rawFrame(recwriter::FrameGps, 0, 1001, text, 0),
                                                rawFrame(recwriter::FrameGps, 0, 1002, shortText, 0)};
        WrittenRecording rec(plainSpec(vc.version), frames);
        ASSERT_TRUE(rec.ok());
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_TRUE(reader);
        const std::vector<ReadFrame> read = readAll(*reader);
        ASSERT_EQ(read.size(), 3u);
        // Versions without the conversion must hand out both texts unchanged, the short one
        // included.
        if (!vc.convertsGps) {
            EXPECT_EQ(read[1].payload, text);
            EXPECT_EQ(read[2].payload, shortText);
            continue;
        }
        EXPECT_EQ(read[1].header.length, uint32_t(text.size()));
        DecodedGpsRecord gps;
        ASSERT_TRUE(parseDecodedGps(reinterpret_cast<const uint8_t*>(read[1].payload.constData()),
                                    size_t(read[1].payload.size()), gps));
        EXPECT_EQ(gps.latHemisphere, 'S');
        EXPECT_STREQ(gps.latitude, "3412.5678");
        EXPECT_EQ(gps.lonHemisphere, 'E');
        EXPECT_STREQ(gps.longitude, "11803.1234");
        EXPECT_EQ(gps.status, 'V');
        EXPECT_FLOAT_EQ(gps.speed, 88.25f);
        EXPECT_FLOAT_EQ(gps.course, 271.5f);
        EXPECT_EQ(gps.year, 2026);
        EXPECT_EQ(gps.month, 12);
        EXPECT_EQ(gps.day, 14);
        EXPECT_EQ(gps.hour, 8);
        EXPECT_EQ(gps.minute, 30);
        EXPECT_EQ(gps.second, 15);

        // A payload too short for its fields gives empty ones, never bytes from beyond it.
        DecodedGpsRecord partial;
        // Even the short text must become a record of full size, so code using the record need not
        // handle a shorter one.
        ASSERT_EQ(read[2].payload.size(), int(kDecodedGpsSize));
        ASSERT_TRUE(parseDecodedGps(reinterpret_cast<const uint8_t*>(read[2].payload.constData()),
                                    size_t(read[2].payload.size()), partial));
        EXPECT_EQ(partial.latHemisphere, 'S');
        EXPECT_STREQ(partial.latitude, "34");
        EXPECT_EQ(partial.lonHemisphere, 0);
        EXPECT_STREQ(partial.longitude, "");
        EXPECT_EQ(partial.speed, 0.0f);
    }
}

// The auxiliary read picks out the frames that are neither video nor audio and leaves the
// playback clock alone.
TEST(V700Reading, AuxiliaryFramesSkipVideoAndAudio)
{
    for (const VersionCase& vc : kVersions) {
        SCOPED_TRACE(recwriter::versionTag(vc.version).toStdString());
        recwriter::RecordingSpec spec = richSpec(vc.version);
        // Keeps channel 1, the one with audio, so that the file holds both kinds of frame the
        // auxiliary read has to pass over.
        spec.channels.resize(1);
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_TRUE(reader);
        // Taken before the first auxiliary read and compared after each one, so even a passing
        // change of the clock shows up.
        const uint64_t clock = reader->currentTime();
        // Points into the recording's own frame list, so rec has to outlive it.
        std::vector<const recwriter::WrittenFrame*> gpsFrames;
        for (const recwriter::WrittenFrame& w : rec.file().frames) {
            if (w.type != recwriter::FrameVideo && w.type != recwriter::FrameAudio)
                gpsFrames.push_back(&w);
        }
        // One GPS frame per second is expected. Without this check an empty list would skip the
        // loop below and prove nothing.
        ASSERT_EQ(gpsFrames.size(), size_t(spec.seconds));
        for (const recwriter::WrittenFrame* w : gpsFrames) {
            ReadFrame aux;
            ASSERT_TRUE(readOne(*reader, 0, aux, true));
            EXPECT_EQ(aux.header.type(), recwriter::FrameGps);
            EXPECT_EQ(aux.header.timestamp, w->timestampMs);
            if (vc.convertsGps)
                EXPECT_EQ(aux.payload.size(), int(kDecodedGpsSize));
            else
                EXPECT_EQ(aux.payload, w->payload);
            EXPECT_EQ(reader->currentTime(), clock);
        }
        ReadFrame none;
        // With the GPS frames used up, the read must fail and not fall back to video or audio.
        EXPECT_FALSE(readOne(*reader, 0, none, true));
    }
}

// ---------------------------------------------------------------------------------------------
// Cut and damaged files

struct DamageCase {
    const char* name;
    // Applies the damage around frame k of the written file; returns how many frames remain
    // readable.
    std::function<size_t(const QString&, const recwriter::WrittenFile&, size_t k)> apply;
};

const DamageCase kDamageCases[] = {
    {"cut inside a payload",
     [](const QString& p, const recwriter::WrittenFile& f, size_t k) {
         // A frame header takes 18 bytes, so this leaves the header complete and one byte of
         // payload. The incomplete frame must be dropped, not delivered short.
         truncateFile(p, int64_t(f.frames[k].offset) + 18 + 1);
         return k;
     }},
    {"cut inside a frame header",
     [](const QString& p, const recwriter::WrittenFile& f, size_t k) {
         truncateFile(p, int64_t(f.frames[k].offset) + 10);
         return k;
     }},
    {"cut right after a complete frame: the frame is kept",
     [](const QString& p, const recwriter::WrittenFile& f, size_t k) {
         // The file ends exactly where the next frame would begin, so frame k is complete and
         // counts as readable.
         truncateFile(p, int64_t(f.frames[k + 1].offset));
         return k + 1;
     }},
    {"wrong sync word ends reading",
     [](const QString& p, const recwriter::WrittenFile& f, size_t k) {
         patchFile(p, int64_t(f.frames[k].offset), le32(0x55667789));
         return k;
     }},
    {"payload longer than a frame container",
     [](const QString& p, const recwriter::WrittenFile& f, size_t k) {
         // The length field sits at byte 12 of the frame header. One above the limit tests the
         // boundary; LargestPayloadsFitTheContainer covers the limit itself.
         patchFile(p, int64_t(f.frames[k].offset) + 12, le32(kMaxPayloadLength + 1));
         return k;
     }},
    {"payload length at its largest value",
     [](const QString& p, const recwriter::WrittenFile& f, size_t k) {
         // Taken as a signed 32-bit number this length is -1, and adding the 18 header bytes in 32
         // bits wraps round to 17. Either way it would slip past a careless size check.
         patchFile(p, int64_t(f.frames[k].offset) + 12, le32(0xFFFFFFFFu));
         return k;
     }},
};

TEST(V700Damage, ReadingStopsCleanlyAtTheDamage)
{
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        recwriter::RecordingSpec spec = plainSpec(Version::V710);
        spec.seconds = 3;
        spec.channels[0].frameRate = 5;
        spec.channels[0].audio = true;
        spec.audioFramesPerSecond = 2;
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        // Four frames before the end leaves room for k + 1 and keeps the damage far from the
        // header, the index and the first key frame, so the file still opens.
        const size_t k = rec.file().frames.size() - 4;
        const size_t readable = c.apply(rec.path(), rec.file(), k);
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_TRUE(reader);
        const std::vector<ReadFrame> frames = readAll(*reader);
        ASSERT_EQ(frames.size(), readable);
        // The frames before the damage must be the original ones in order, not merely the right
        // number of them.
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].header.timestamp, rec.file().frames[i].timestampMs);
    }
}

// The largest payload a container holds is delivered; an audio payload that leaves no room for
// the voice-frame header is delivered as stored.
TEST(V700Damage, LargestPayloadsFitTheContainer)
{
    const QByteArray video(int(kMaxPayloadLength), 'v');
    // By its first two bytes this payload lacks a voice-frame header, but adding four bytes would
    // exceed the limit by two.
    const QByteArray audio(int(kMaxPayloadLength) - 2, 'a');
    const std::vector<recwriter::Frame> frames = {videoFrame(1000, true),
                                                  rawFrame(recwriter::FrameVideo, 0, 1040, video),
                                                  audioFrame(1050, audio), videoFrame(1080, false)};
    // 0x740 adds voice-frame headers, so the audio frame can only come back unchanged because of
    // the size limit.
    WrittenRecording rec(plainSpec(Version::V740), frames);
    ASSERT_TRUE(rec.ok());
    ReaderPtr reader = openReader(rec.path(), 1);
    ASSERT_TRUE(reader);
    const std::vector<ReadFrame> read = readAll(*reader);
    // The small video frame at the end shows that reading continues properly after the two large
    // ones.
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[1].payload, video);
    EXPECT_EQ(read[2].payload, audio);
    EXPECT_EQ(read[2].header.length, uint32_t(audio.size()));
}

}  // namespace
