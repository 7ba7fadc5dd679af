// The one-channel 0x400, 0x401 and 0x402 readers: probing, opening checks, index rules, start
// time, reading, seeking, readFrame steps and damaged files, on files from the recording writer.
#include "support/ReaderTestSupport.h"

#include "reader/GpsRecord.h"
#include "reader/QFileReaderV400.h"
#include "reader/QFileReaderV401.h"
#include "reader/QFileReaderV402.h"

#include <typeinfo>

using namespace readertest;
using recwriter::Version;

namespace {

// One row per reader version. Each parameterised test runs once for each row and takes from it the
// class that must open the file and the payload rule for GPS frames. The type_info reference stays
// valid because such objects live until the program ends.
struct Family400Case {
    Version version;
    const std::type_info& readerClass;
    bool decodesGps;
};

const Family400Case kFamily400[] = {
    {Version::V400, typeid(QFileReaderV400), false},
    {Version::V401, typeid(QFileReaderV401), false},
    {Version::V402, typeid(QFileReaderV402), true},
};

// The values are unequal on purpose of comparison: width differs from height, and key, plain and
// audio frames have sizes 900, 300 and 80, so a mixed-up field or frame shows up as a wrong
// number. Tests change single fields of the result before they write the file.
recwriter::RecordingSpec baseSpec(Version version, int seconds = 6)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = seconds;
    spec.text = "BUS-42";
    // Four different bytes, so reading the field in the wrong byte order gives another value.
    spec.headerValue = 0xA1B2C3D4;
    spec.audioCode = 7;
    spec.audio = true;
    recwriter::ChannelSpec ch;
    // 10 frames a second gives the frame interval of 1000 / 10 = 100 ms expected by the round
    // trip.
    ch.frameRate = 10;
    ch.width = 704;
    ch.height = 576;
    ch.audio = true;
    spec.channels = {ch};
    spec.gps = true;
    spec.keyFrameBytes = 900;
    spec.frameBytes = 300;
    spec.audioFramesPerSecond = 4;
    spec.audioFrameBytes = 80;
    return spec;
}

// What the reader must deliver for a frame the writer stored.
QByteArray expectedStored(const recwriter::WrittenFrame& w, bool decodesGps)
{
    // Payloads pass through unchanged except GPS frames in 0x402, which the reader hands out as a
    // fixed-size decoded record.
    if (!decodesGps || w.type != recwriter::FrameGps)
        return w.payload;
    // The expected record is built with the same decode and encode functions the GpsRecord header
    // offers, so this compares the reader's use of them, not the correctness of the conversion
    // itself.
    uint8_t record[kDecodedGpsSize];
    encodeDecodedGps(
        decodeTextGps(reinterpret_cast<const uint8_t*>(w.payload.constData()), size_t(w.payload.size())),
        record);
    // The explicit size keeps zero bytes inside the record, and the constructor copies, so the
    // local array may go out of scope.
    return QByteArray(reinterpret_cast<const char*>(record), sizeof record);
}

// Looks at the kind alone, in file order, and gives 0 when the file holds no frame of kind 1.
uint64_t firstKeyFrameTime(const recwriter::WrittenFile& file)
{
    for (const auto& w : file.frames) {
        if (w.kind == 1)
            return w.timestampMs;
    }
    return 0;
}

// The fixture holds no state: each test writes its own recording and opens its own reader.
class Family400 : public ::testing::TestWithParam<Family400Case> { };

}  // namespace

TEST_P(Family400, RoundTripDeliversEveryFrameAsWritten)
{
    const Family400Case& c = GetParam();
    const recwriter::RecordingSpec spec = baseSpec(c.version);
    WrittenRecording rec(spec);
    // ASSERT leaves the test at once, so nothing below works on a recording that failed or on an
    // empty reader pointer.
    ASSERT_TRUE(rec.ok());
    ReaderPtr reader = openReader(rec.path());
    ASSERT_TRUE(reader);
    EXPECT_EQ(typeid(*reader), c.readerClass);

    // In this family the duration equals the number of index entries, here 6. The 0x500 family
    // reports one less for the same kind of recording.
    EXPECT_EQ(reader->duration(), spec.seconds);
    EXPECT_EQ(reader->frameRate(), 10);
    EXPECT_EQ(reader->frameInterval(), 100);
    EXPECT_EQ(reader->videoWidth(), 704);
    EXPECT_EQ(reader->videoHeight(), 576);
    EXPECT_EQ(reader->audioType(), 7);
    EXPECT_TRUE(reader->hasAudio());
    EXPECT_FALSE(reader->isH265());
    EXPECT_EQ(reader->channelCount(), 1);
    EXPECT_EQ(reader->channelAt(0), 0);
    EXPECT_EQ(reader->deviceType(), 0);
    EXPECT_EQ(reader->elapsedSeconds(), 0);
    EXPECT_TRUE(reader->name().isEmpty());
    EXPECT_EQ(reader->indexEntryCount(), spec.seconds);
    // Finding the start time must not use up frames: after opening, the reader stands at the first
    // frame, so the full read further down also gets the frames before the first key frame.
    EXPECT_EQ(reader->filePos(), int64_t(rec.file().framesOffset));

    FileInfoRecord info;
    reader->getFileInfo(&info);
    EXPECT_STREQ(info.text, "BUS-42");
    EXPECT_EQ(info.duration, uint32_t(spec.seconds));
    EXPECT_EQ(info.headerValue, 0xA1B2C3D4u);
    EXPECT_EQ(info.frameRate, 10);
    EXPECT_EQ(info.width, 704);
    EXPECT_EQ(info.audioCode, 7u);
    // The info record gives 0 channels for these one-channel files, although channelCount()
    // answers 1.
    EXPECT_EQ(info.channelCount, 0u);
    EXPECT_EQ(info.oneChannelPerFile, 0u);

    // The 0x400 start is the first frame whatever it is; the others take the first key frame.
    const auto& written = rec.file().frames;
    const uint64_t start =
        c.version == Version::V400 ? written.front().timestampMs : firstKeyFrameTime(rec.file());
    EXPECT_EQ(reader->startTime(), start);

    // Reads from the current position to the end, so the checks of the freshly opened state have
    // to come before it.
    const std::vector<ReadFrame> frames = readAll(*reader);
    // Equal sizes are required before the loop, which uses the same index for both lists.
    ASSERT_EQ(frames.size(), written.size()) << "the last frame ends at the end of the file and is delivered";
    for (size_t i = 0; i < frames.size(); ++i) {
        const ReadFrame& f = frames[i];
        EXPECT_EQ(f.header.sync1, kSyncWord1);
        EXPECT_EQ(f.header.type(), written[i].type) << i;
        EXPECT_EQ(f.header.channel(), written[i].channelBits) << i;
        EXPECT_EQ(f.header.kind, written[i].kind) << i;
        // The header keeps the stored length even where the payload was converted, so for a 0x402
        // GPS frame this length need not match the payload's size.
        EXPECT_EQ(f.header.length, written[i].payloadLength) << i;
        EXPECT_EQ(f.header.timestamp, written[i].timestampMs) << i;
        EXPECT_EQ(f.payload, expectedStored(written[i], c.decodesGps)) << i;
    }
    EXPECT_TRUE(reader->atEnd());
    // The last frame lies in the sixth second, which counts from 0: 6 - 1 = 5.
    EXPECT_EQ(reader->elapsedSeconds(), spec.seconds - 1);
}

TEST_P(Family400, SeekLandsOnTheNextVideoFrameAndStepsWalkTheIndex)
{
    const Family400Case& c = GetParam();
    recwriter::RecordingSpec spec = baseSpec(c.version);
    // Entries point at the first frame of each second: the GPS fix, not the video frame.
    spec.indexTarget = recwriter::IndexTarget::FirstFrameOfSecond;
    WrittenRecording rec(spec);
    ReaderPtr reader = openReader(rec.path());
    ASSERT_TRUE(reader);
    // This is the writer's own list for its single channel. Its size is checked first because the
    // step counts below rely on one entry per second.
    const auto& index = rec.file().index.at(0);
    ASSERT_EQ(int(index.size()), spec.seconds);

    reader->seekToSecond(3);
    EXPECT_EQ(reader->currentIndexEntry(), 3);
    // Step 0 reads on in file order and the limit of 1 stops after a single frame. The entry
    // points at a GPS fix, so getting a video key frame here shows that seeking moved past it.
    std::vector<ReadFrame> after = readAll(*reader, 0, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].header.type(), FrameVideo);
    EXPECT_EQ(after[0].header.kind, 1);
    // Entry 3 belongs to the fourth second, 3 x 1000 ms after the start time.
    EXPECT_EQ(after[0].header.timestamp, reader->startTime() + 3000);
    EXPECT_EQ(reader->elapsedSeconds(), 3);

    // Steps of +1 jump to the frame each entry points at, up to the last entry.
    int steps = 0;
    // The loop ends when a step delivers nothing, which happens once the last entry has been
    // reached.
    for (;;) {
        const std::vector<ReadFrame> f = readAll(*reader, 1, 1);
        if (f.empty())
            break;
        ++steps;
        // Unlike seeking, a step delivers the very frame the entry points at, so the GPS fix comes
        // out here.
        EXPECT_EQ(f[0].header.type(), FrameGps);
    }
    // Starting at entry 3 of 0 to 5, the steps reach entries 4 and 5: 6 - 1 - 3 = 2.
    EXPECT_EQ(steps, spec.seconds - 1 - 3);
    // The step that failed left the position on the last entry instead of moving past it.
    EXPECT_EQ(reader->currentIndexEntry(), spec.seconds - 1);
    // And -1 back down to entry 0, where it stops.
    reader->seekToSecond(0);
    // From entry 0 a step back has no target, so it delivers nothing and the entry number stays 0.
    EXPECT_TRUE(readAll(*reader, -1, 1).empty());
    EXPECT_EQ(reader->currentIndexEntry(), 0);

    // A second beyond the index: the reader goes to the end of the file.
    reader->seekToSecond(spec.seconds + 5);
    EXPECT_TRUE(reader->atEnd());
    EXPECT_TRUE(readAll(*reader).empty());
}

TEST_P(Family400, RefusesWrongMagicVersionAndShortFiles)
{
    const Family400Case& c = GetParam();
    WrittenRecording rec(baseSpec(c.version, 2));
    // Every case below starts from a fresh copy of these bytes, so one damage does not carry over
    // into the next.
    const QByteArray good = fileBytes(rec.path());
    const QString path = rec.dir() + "/damaged.264";
    // A case overwrites bytes at a position, cuts the file, or both; empty bytes mean no overwrite
    // and -1 means no cut. Numbers are stored low byte first: 20 05 00 00 reads as 0x520, and FF
    // FF FF 0F as 268,435,455 index entries. The last case keeps the header and index whole but
    // leaves no frame.
    struct Damage {
        const char* what;
        int at;
        QByteArray bytes;
        int truncate;
    } damages[] = {
        {"magic", 0, QByteArray::fromHex("DACAFA5B"), -1},
        {"version 0x520", 4, QByteArray::fromHex("20050000"), -1},
        {"short header", 0, QByteArray(), 99},
        {"index count beyond the file", 45, QByteArray::fromHex("FFFFFF0F"), -1},
        {"no frame after the index", 0, QByteArray(), int(rec.file().framesOffset)},
    };
    for (const Damage& d : damages) {
        QByteArray bytes = good;
        // The replaced range is as long as the new bytes, so the file size and all later offsets
        // stay the same.
        if (!d.bytes.isEmpty())
            bytes.replace(d.at, d.bytes.size(), d.bytes);
        if (d.truncate >= 0)
            bytes.truncate(d.truncate);
        ASSERT_TRUE(writeBytes(path, bytes));
        // EXPECT lets the remaining cases run after a failure, and the case's text tells which one
        // failed.
        EXPECT_FALSE(openReader(path)) << d.what;
    }
}

TEST_P(Family400, CutFileEndsReadingAtTheCutFrame)
{
    const Family400Case& c = GetParam();
    recwriter::RecordingSpec spec = baseSpec(c.version);
    // Frames count from 0, so frames 0 to 19 stay whole and the cut falls inside the twenty-first.
    // The reader must deliver exactly those 20 and then report the end.
    spec.damage.cutInFrame = 20;
    WrittenRecording rec(spec);
    ReaderPtr reader = openReader(rec.path());
    ASSERT_TRUE(reader);
    EXPECT_EQ(readAll(*reader).size(), 20u);
    EXPECT_TRUE(reader->atEnd());
}

TEST_P(Family400, RepairLeavesTheFileAsItWas)
{
    const Family400Case& c = GetParam();
    WrittenRecording rec(baseSpec(c.version, 3));
    const QByteArray before = fileBytes(rec.path());
    ReaderPtr reader = openReader(rec.path(), 0, true);
    ASSERT_TRUE(reader);
    // fixFile() is called on a closed reader, the same order as in the 0x500 family's repair test.
    // A closed reader reports that it is at the end.
    reader->close();
    EXPECT_TRUE(reader->atEnd());
    reader->fixFile();
    // The reader is destroyed before the bytes are compared, so anything written on destruction
    // would be noticed too.
    reader.reset();
    EXPECT_EQ(fileBytes(rec.path()), before);
}

// The lambda names each instance after its version. GoogleTest requires these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, Family400, ::testing::ValuesIn(kFamily400),
                         [](const ::testing::TestParamInfo<Family400Case>& info) {
                             return recwriter::versionName(info.param.version).toStdString();
                         });

// Twelve entries are written. One zeroed entry leaves 12 - 1 = 11 and four leave 12 - 4 = 8. With
// entries 3 to 7 zeroed, the fifth zero ends the index, so the valid entries 8 to 11 are lost and
// 3 remain.
TEST(V400Index, ZeroEntriesAreSkippedAndTheFifthEndsTheIndex)
{
    struct Case {
        const char* what;
        std::vector<int> zeroed;  // entries set to time 0 / offset 0
        int expectedEntries;
    } cases[] = {
        {"one zero entry between valid ones", {2}, 11},
        {"five zero entries after three valid ones", {3, 4, 5, 6, 7}, 3},
        {"four zero entries do not end it", {3, 4, 5, 6}, 8},
    };
    for (const Case& c : cases) {
        recwriter::RecordingSpec spec = baseSpec(Version::V400, 12);
        // The editor must be set before the recording is constructed, since it changes the entries
        // that go into the file. The frames themselves stay as they are.
        spec.indexEditor = [&](int, std::vector<recwriter::IndexEntry>& entries) {
            for (int i : c.zeroed)
                entries.at(size_t(i)) = recwriter::IndexEntry{};
        };
        WrittenRecording rec(spec);
        ReaderPtr reader = openReader(rec.path());
        ASSERT_TRUE(reader) << c.what;
        EXPECT_EQ(reader->indexEntryCount(), c.expectedEntries) << c.what;
    }
}

// Clearing the offset alone does not make an entry a skipped one: all 4 still count. The step
// finds nothing to read there, yet the current entry becomes 1, so a following step starts from
// that entry and not from 0.
TEST(V400Index, StepToAnEntryWithOffsetZeroFailsButMoves)
{
    recwriter::RecordingSpec spec = baseSpec(Version::V400, 4);
    spec.indexEditor = [](int, std::vector<recwriter::IndexEntry>& entries) { entries.at(1).offset = 0; };
    WrittenRecording rec(spec);
    ReaderPtr reader = openReader(rec.path());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->indexEntryCount(), 4);
    EXPECT_TRUE(readAll(*reader, 1, 1).empty());
    EXPECT_EQ(reader->currentIndexEntry(), 1);
}

// 65535 is the largest length that fits in 16 bits. The small frame behind it shows that the
// reader advanced by the whole payload and found the next header.
TEST(V400Frames, A65535BytePayloadIsReadWhole)
{
    recwriter::RecordingSpec spec = baseSpec(Version::V400, 1);
    spec.gps = false;
    std::vector<recwriter::Frame> frames(2);
    frames[0].kind = 1;
    frames[0].timestampMs = 5000;
    frames[0].payload = QByteArray(65535, 'k');
    frames[1].timestampMs = 5100;
    frames[1].payload = QByteArray(10, 'p');
    size_t next = 0;
    // The callback supplies the frames in place of generated ones and returns false when the list
    // is used up. It works on local variables by reference, so they are declared before the
    // recording.
    WrittenRecording rec(spec, [&](recwriter::Frame& f) {
        if (next >= frames.size())
            return false;
        f = frames[next++];
        return true;
    });
    ReaderPtr reader = openReader(rec.path());
    ASSERT_TRUE(reader);
    const std::vector<ReadFrame> got = readAll(*reader);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].header.length, 65535u);
    EXPECT_EQ(got[0].payload, frames[0].payload);
    EXPECT_EQ(got[1].payload, frames[1].payload);
}

// The search for a key frame is bounded: with 100 audio frames in front the file opens, with 101
// it is refused although a key frame follows.
TEST(V401Start, FirstKeyFrameAfterAudioStartsTheRecording)
{
    struct Case {
        int audioFramesFirst;
        bool opens;
    } cases[] = {{4, true}, {100, true}, {101, false}};
    for (const Case& c : cases) {
        recwriter::RecordingSpec spec = baseSpec(Version::V401, 1);
        int n = 0;
        WrittenRecording rec(spec, [&](recwriter::Frame& f) {
            // The recording holds the audio frames, then the key frame and two plain video frames.
            if (n > c.audioFramesFirst + 2)
                return false;
            f = recwriter::Frame();
            // Frames are 10 ms apart, so the key frame lies at 1000 + 4 x 10 = 1040 after four
            // audio frames and at 2000 after a hundred.
            f.timestampMs = 1000 + uint64_t(n) * 10;
            f.type = n < c.audioFramesFirst ? recwriter::FrameAudio : recwriter::FrameVideo;
            f.kind = n == c.audioFramesFirst ? 1 : 0;
            f.payload = QByteArray(12, char(n));
            ++n;
            return true;
        });
        ReaderPtr reader = openReader(rec.path());
        ASSERT_EQ(bool(reader), c.opens) << c.audioFramesFirst;
        if (reader) {
            EXPECT_EQ(reader->startTime(), 1000 + uint64_t(c.audioFramesFirst) * 10);
        }
    }
}

TEST(V402Start, StrayByteBeforeTheFirstFrameIsStepped)
{
    recwriter::RecordingSpec spec = baseSpec(Version::V402, 2);
    // The number is the frame that the extra byte precedes, so the first header does not begin
    // where the index ends. Opening must still reach the first key frame to obtain the start time.
    spec.damage.strayByteBeforeFrame = 0;
    WrittenRecording rec(spec);
    ReaderPtr reader = openReader(rec.path());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->startTime(), firstKeyFrameTime(rec.file()));
}

// Here the first bad entry ends the index and those before it stay usable; the file still opens.
// An entry 4 of zeros leaves 4 of 6, where the 0x400 reader would skip it and count 5.
TEST(V402Index, ImplausibleEntriesEndTheIndex)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<recwriter::IndexEntry>&)> edit;
        int expectedEntries;
    } cases[] = {
        {"gap of 2,000,001 bytes", [](auto& e) { e.at(3).offset = e.at(2).offset + 2000001; }, 3},
        {"gap of 2,000,000 bytes is kept", [](auto& e) { e.at(5).offset = e.at(4).offset + 2000000; }, 5},
        {"offset beyond the file", [](auto& e) { e.at(2).offset = 0x7FFFFFF0; }, 2},
        {"both zero", [](auto& e) { e.at(4) = recwriter::IndexEntry{}; }, 4},
    };
    for (const Case& c : cases) {
        recwriter::RecordingSpec spec = baseSpec(Version::V402, 6);
        spec.indexEditor = [&](int, std::vector<recwriter::IndexEntry>& entries) { c.edit(entries); };
        WrittenRecording rec(spec);
        ReaderPtr reader = openReader(rec.path());
        ASSERT_TRUE(reader) << c.what;
        EXPECT_EQ(reader->indexEntryCount(), c.expectedEntries) << c.what;
    }
}
