// The multi-channel readers 0x500 to 0x600: probing, channel table and selection, per-channel
// index, start time, audio scan, alarm table, interleaved reading, the end marker, GPS
// conversion, seeking, readFrame steps, index repair and damaged files.
#include "support/ReaderTestSupport.h"

#include "reader/ByteReader.h"
#include "reader/GpsRecord.h"
#include "reader/QFileReaderV500.h"
#include "reader/QFileReaderV501.h"
#include "reader/QFileReaderV502.h"
#include "reader/QFileReaderV503.h"
#include "reader/QFileReaderV510.h"
#include "reader/QFileReaderV600.h"

#include <typeinfo>

using namespace readertest;
using recwriter::Version;

namespace {

// One row per version, holding the expected class and the few points where these readers differ
// when opened. The tests are written once and branch on these flags or on the version.
struct Family500Case {
    Version version;
    const std::type_info& readerClass;
    bool alarmTable;   // open reads the alarm table
    bool namesReader;  // the header text becomes the reader's name
};

const Family500Case kFamily500[] = {
    {Version::V500, typeid(QFileReaderV500), false, true},
    {Version::V501, typeid(QFileReaderV501), false, false},
    {Version::V502, typeid(QFileReaderV502), true, true},
    {Version::V503, typeid(QFileReaderV503), true, true},
    {Version::V510, typeid(QFileReaderV510), false, true},
    {Version::V600, typeid(QFileReaderV600), false, true},
};

// Four table entries; entry 3 was not recorded. Channel 1 has audio.
recwriter::RecordingSpec baseSpec(Version version, int seconds = 5)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = seconds;
    spec.text = "BUS-42";
    spec.headerValue = 0x01020304;
    // Reported as the device type by all of these versions except 0x500, which answers 0.
    spec.deviceWord = 0x1234;
    spec.audioCode = 3;
    std::vector<recwriter::ChannelSpec> channels(4);
    for (int i = 0; i < 4; ++i) {
        // Numbers run from 1, so a channel's number is its place in the table plus one. Several
        // tests rely on this when they turn a number into a list index.
        channels[size_t(i)].number = uint8_t(i + 1);
        // The second channel's 12 frames a second does not divide 1000 evenly: its interval is
        // 1000 / 12 = 83 ms, rounded down. The other channels get 40 ms.
        channels[size_t(i)].frameRate = uint8_t(i == 1 ? 12 : 25);
        // Widths are 352, 704, 1056 and 1408 and heights 288 to 291, so a reader that picks the
        // wrong table entry is noticed.
        channels[size_t(i)].width = uint16_t(352 * (i + 1));
        channels[size_t(i)].height = uint16_t(288 + i);
    }
    channels[0].audio = true;
    // The gap in the middle makes counting present channels differ from matching numbers: channel
    // 4 is the third present one.
    channels[2].present = false;
    spec.channels = channels;
    spec.gps = true;
    spec.keyFrameBytes = 700;
    spec.frameBytes = 200;
    spec.audioFramesPerSecond = 5;
    spec.audioFrameBytes = 64;
    // The third record has 0 in its first field and is not counted as in use, so the tests expect
    // 2 records.
    spec.alarms = {{100, 200, 1}, {300, 400, 2}, {0, 1, 1}};
    return spec;
}

// The channel to ask for to get table position `position`: 0x500 counts present channels, the
// later versions select by channel number (here equal to the position).
int requestFor(Version version, int position)
{
    if (version != Version::V500)
        return position;
    // Holds how many present channels there are up to each position, for the channels of
    // baseSpec() alone. Position 4 gives 3, as channel 3 is missing. The position must lie between
    // 0 and 4.
    const int presentBefore[] = {0, 1, 2, 2, 3};
    return presentBefore[position];
}

// Gives the record expected in place of a GPS text payload. The result has kDecodedGpsSize bytes
// whatever the length of the text.
QByteArray decodedGps(const QByteArray& text)
{
    uint8_t record[kDecodedGpsSize];
    encodeDecodedGps(decodeTextGps(reinterpret_cast<const uint8_t*>(text.constData()), size_t(text.size())),
                     record);
    return QByteArray(reinterpret_cast<const char*>(record), sizeof record);
}

// The frames a reader of channel bits `channel` must deliver, in order.
std::vector<recwriter::WrittenFrame> framesOf(const recwriter::WrittenFile& file, int channel)
{
    std::vector<recwriter::WrittenFrame> out;
    for (const auto& w : file.frames) {
        // GPS fixes carry channel bits 0 and go to the readers of all channels. Other frames
        // without a channel are left out; ordinary reading does not deliver them.
        if (w.channelBits == channel || (w.channelBits == 0 && w.type == recwriter::FrameGps))
            out.push_back(w);
    }
    return out;
}

class Family500 : public ::testing::TestWithParam<Family500Case> { };

}  // namespace

TEST_P(Family500, EachChannelReaderDeliversItsFramesAndTheGpsFixes)
{
    const Family500Case& c = GetParam();
    const recwriter::RecordingSpec spec = baseSpec(c.version);
    WrittenRecording rec(spec);
    ASSERT_TRUE(rec.ok());
    // Without a channel argument the request is channel 0. The reader then follows the first
    // present channel, number 1, but takes no picture or rate values from the table.
    ReaderPtr first = openReader(rec.path());
    ASSERT_TRUE(first);
    EXPECT_EQ(typeid(*first), c.readerClass);
    EXPECT_EQ(first->channel(), 1);
    EXPECT_EQ(first->channelCount(), 3);
    EXPECT_EQ(first->channelAt(0), 1);
    EXPECT_EQ(first->channelAt(1), 2);
    EXPECT_EQ(first->channelAt(2), 4);
    // Three channels are present, so places 0 to 2 are filled. Any place tested beyond them gives
    // 0 instead of failing.
    EXPECT_EQ(first->channelAt(3), 0);
    EXPECT_EQ(first->channelAt(8), 0);
    // Opened with channel 0, no table entry is selected.
    EXPECT_EQ(first->frameRate(), 0);
    // With no table entry the frame rate is 0, and the interval is 40 ms as a default instead of a
    // quotient.
    EXPECT_EQ(first->frameInterval(), 40);
    EXPECT_EQ(first->videoWidth(), 0);
    EXPECT_EQ(first->alarmTableValid(), c.alarmTable);
    if (c.alarmTable) {
        EXPECT_EQ(alarmRecordsInUse(first->alarmTable()), 2u);
    }
    // 0x501 leaves the name empty, although the same text is still found in the info record below.
    EXPECT_EQ(first->name(), c.namesReader ? QString("BUS-42") : QString());
    EXPECT_EQ(first->deviceType(), c.version == Version::V500 ? 0 : 0x1234);
    EXPECT_EQ(first->audioType(), 3);

    FileInfoRecord info;
    first->getFileInfo(&info);
    EXPECT_STREQ(info.text, "BUS-42");
    EXPECT_EQ(info.headerValue, 0x01020304u);
    // The info record counts table entries here, the missing channel included, and gives the
    // present ones in a field of its own. The reader's channelCount() is the present count, 3.
    EXPECT_EQ(info.channelCount, 4u);
    EXPECT_EQ(info.presentChannels, 3u);
    // Five index entries give a duration of 4, one less than their number.
    EXPECT_EQ(info.duration, uint32_t(spec.seconds - 1));

    // Position 3 is left out because that channel was not recorded.
    for (int position : {1, 2, 4}) {
        SCOPED_TRACE(position);
        ReaderPtr reader = openReader(rec.path(), requestFor(c.version, position));
        ASSERT_TRUE(reader);
        // The reader reports the channel's own number even where the request was a count: for
        // 0x500, asking for 3 gives channel 4.
        EXPECT_EQ(reader->channel(), position);
        const recwriter::ChannelSpec& ch = spec.channels[size_t(position - 1)];
        EXPECT_EQ(reader->frameRate(), ch.frameRate);
        EXPECT_EQ(reader->frameInterval(), 1000 / ch.frameRate);
        EXPECT_EQ(reader->videoWidth(), ch.width);
        EXPECT_EQ(reader->videoHeight(), ch.height);
        EXPECT_EQ(reader->hasAudio(), ch.audio);
        EXPECT_EQ(reader->duration(), spec.seconds - 1);
        EXPECT_EQ(reader->indexEntryCount(), spec.seconds);
        EXPECT_EQ(reader->elapsedSeconds(), 0);

        const auto expected = framesOf(rec.file(), position);
        // Works out the start time from the writer's list. 0x500 takes the first video frame of
        // the reader's own channel; the later versions take the first video frame of whichever
        // channel comes first in the file.
        uint64_t firstVideo = 0;
        for (const auto& w : rec.file().frames) {
            if (w.type == recwriter::FrameVideo &&
                (c.version != Version::V500 || w.channelBits == position)) {
                firstVideo = w.timestampMs;
                break;
            }
        }
        EXPECT_EQ(reader->startTime(), firstVideo);

        const std::vector<ReadFrame> frames = readAll(*reader);
        // The loop indexes both lists together, so a difference in size has to end the test here.
        ASSERT_EQ(frames.size(), expected.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            const ReadFrame& f = frames[i];
            EXPECT_EQ(f.header.type(), expected[i].type) << i;
            EXPECT_EQ(f.header.channel(), expected[i].channelBits) << i;
            EXPECT_EQ(f.header.kind, expected[i].kind) << i;
            // For a GPS fix this is still the length of the stored text, while the payload
            // compared below is the decoded record.
            EXPECT_EQ(f.header.length, expected[i].payloadLength) << i;
            EXPECT_EQ(f.header.timestamp, expected[i].timestampMs) << i;
            const bool gps = expected[i].type == recwriter::FrameGps;
            EXPECT_EQ(f.payload, gps ? decodedGps(expected[i].payload) : expected[i].payload) << i;
        }
        EXPECT_TRUE(reader->atEnd()) << "reading stops at the end marker, the file's last header";
    }
}

TEST_P(Family500, SeekingAndStepsFollowTheChannelIndex)
{
    const Family500Case& c = GetParam();
    const recwriter::RecordingSpec spec = baseSpec(c.version, 6);
    WrittenRecording rec(spec);
    ReaderPtr reader = openReader(rec.path(), requestFor(c.version, 2));
    ASSERT_TRUE(reader);
    // The writer's lists are ordered by table place from 0, so place 1 belongs to channel 2, the
    // one the reader was opened for.
    const auto& index = rec.file().index.at(1);
    ASSERT_EQ(index.size(), 6u);

    reader->seekToSecond(4);
    EXPECT_EQ(reader->currentIndexEntry(), 4);
    // Seeking goes straight to the offset in the entry. By default an entry points at its
    // channel's key frame, so the next frame read has kind 1.
    EXPECT_EQ(reader->filePos(), int64_t(index[4].offset));
    const std::vector<ReadFrame> at4 = readAll(*reader, 0, 1);
    ASSERT_EQ(at4.size(), 1u);
    EXPECT_EQ(at4[0].header.channel(), 2);
    EXPECT_EQ(at4[0].header.kind, 1);
    EXPECT_EQ(reader->elapsedSeconds(), 4);

    // Steps: +1 to the last entry, then no further; -1 down to entry 0, then no further.
    EXPECT_EQ(readAll(*reader, 1, 10).size(), 1u);
    // Of the ten steps allowed, one was possible, from entry 4 to 5; the failed step did not move
    // the position.
    EXPECT_EQ(reader->currentIndexEntry(), 5);
    // From entry 5 the steps reach 4, 3, 2, 1 and 0, which makes five frames.
    EXPECT_EQ(readAll(*reader, -1, 10).size(), 5u);
    EXPECT_EQ(reader->currentIndexEntry(), 0);
    EXPECT_EQ(reader->elapsedSeconds(), 0);

    // A second with no entry: the reader goes to the end of the file.
    reader->seekToSecond(6);
    EXPECT_TRUE(reader->atEnd());
    EXPECT_TRUE(readAll(*reader).empty());
}

TEST_P(Family500, SeekToAFrameOfAnotherChannelSkipsIt)
{
    const Family500Case& c = GetParam();
    recwriter::RecordingSpec spec = baseSpec(c.version, 4);
    // Each second starts with its GPS fix: entries point at it.
    spec.indexTarget = recwriter::IndexTarget::FirstFrameOfSecond;
    WrittenRecording rec(spec);
    ReaderPtr reader = openReader(rec.path(), requestFor(c.version, 1));
    ASSERT_TRUE(reader);
    // Reading from the start does deliver GPS fixes, so it is the seek that drops this one. The
    // first frame after a seek must belong to the chosen channel.
    reader->seekToSecond(2);
    const std::vector<ReadFrame> next = readAll(*reader, 0, 1);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0].header.type(), FrameGps) << "the GPS fix the entry points at is skipped";
    EXPECT_EQ(next[0].header.channel(), 1);
}

TEST_P(Family500, RepairRebuildsTheIndexesAndTheDuration)
{
    const Family500Case& c = GetParam();
    recwriter::RecordingSpec spec = baseSpec(c.version, 7);
    // Zeroes the index in the file while the frames stay whole. The writer's list in memory keeps
    // the proper entries, which serve as the expected result below.
    spec.damage.zeroIndex = true;
    WrittenRecording rec(spec);
    {
        // The inner block destroys this reader before the file is read back, so the bytes examined
        // afterwards are final.
        ReaderPtr damaged = openReader(rec.path(), 0, true);
        ASSERT_TRUE(damaged);
        EXPECT_EQ(damaged->duration(), 0);
        EXPECT_EQ(damaged->indexEntryCount(), 0);
        // Without a duration, seeking does nothing.
        const int64_t before = damaged->filePos();
        damaged->seekToSecond(3);
        EXPECT_EQ(damaged->filePos(), before);
        // The repair is run after close(); the calls keep this order in the 0x400 family's test as
        // well.
        damaged->close();
        damaged->fixFile();
    }
    const QByteArray bytes = fileBytes(rec.path());
    ByteReader header(bytes.constData(), size_t(bytes.size()));
    header.seek(28);
    // The field stores the plain count of 7, while a reader of the repaired file reports 7 - 1 =
    // 6.
    EXPECT_EQ(header.u32(), uint32_t(spec.seconds)) << "the duration field holds channel 1's entry count";
    for (int position : {1, 2, 4}) {
        SCOPED_TRACE(position);
        ReaderPtr reader = openReader(rec.path(), requestFor(c.version, position));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->duration(), spec.seconds - 1);
        const auto& written = rec.file().index.at(size_t(position - 1));
        ASSERT_EQ(reader->indexEntryCount(), int(written.size()));
        // The repaired entries point at the channel's key frames, times from its first one.
        ByteReader block(bytes.constData(), size_t(bytes.size()));
        // The index blocks start after 48 header bytes and four table entries of 8 bytes, at 80.
        // Each block takes 28800 bytes, room for 3600 entries of 8 bytes. Channel 4's block is at
        // 80 + 3 x 28800 = 86480, since the missing channel 3 keeps its place.
        block.seek(48 + 8 * 4 + size_t(position - 1) * 28800);
        for (const auto& e : written) {
            EXPECT_EQ(block.u32(), e.timeMs);
            EXPECT_EQ(block.u32(), e.offset);
        }
        // After the seven entries the next value read is the time of the eighth slot.
        EXPECT_EQ(block.u32(), 0xFFFFFFFFu) << "unused slots are all ones";
    }
}

// Whatever the damage at frame 30, frames 0 to 29 are intact and the file opens. Reading must
// deliver those of them that belong to the reader and stop there, without searching for a later
// frame.
TEST_P(Family500, FramesBreakOffAtDamage)
{
    const Family500Case& c = GetParam();
    struct Case {
        const char* what;
        std::function<void(recwriter::Damage&)> damage;
    } cases[] = {
        {"cut in a frame", [](recwriter::Damage& d) { d.cutInFrame = 30; }},
        {"cut in a frame header", [](recwriter::Damage& d) { d.cutInFrameHeader = 30; }},
        {"wrong sync word", [](recwriter::Damage& d) { d.wrongSyncAtFrame = 30; }},
    };
    for (const Case& k : cases) {
        recwriter::RecordingSpec spec = baseSpec(c.version);
        // The damage is part of the specification, so it has to be set before the recording is
        // written.
        k.damage(spec.damage);
        WrittenRecording rec(spec);
        ReaderPtr reader = openReader(rec.path());
        ASSERT_TRUE(reader) << k.what;
        size_t expected = 0;
        for (size_t i = 0; i < 30; ++i) {
            const auto& w = rec.file().frames[i];
            // Opened without a channel, the reader follows channel 1, so its own frames and the
            // GPS fixes are counted.
            expected += (w.channelBits == 1 || (w.channelBits == 0 && w.type == recwriter::FrameGps)) ? 1 : 0;
        }
        EXPECT_EQ(readAll(*reader).size(), expected) << k.what;
    }
}

// The version name becomes part of the test name, so a failure shows which reader it concerns.
INSTANTIATE_TEST_SUITE_P(Versions, Family500, ::testing::ValuesIn(kFamily500),
                         [](const ::testing::TestParamInfo<Family500Case>& info) {
                             return recwriter::versionName(info.param.version).toStdString();
                         });

TEST(V500Channels, TheOldestVersionCountsPresentChannelsTheOthersMatchNumbers)
{
    // Channels 1 and 3 present.
    for (Version version : {Version::V500, Version::V501}) {
        recwriter::RecordingSpec spec = baseSpec(version, 3);
        spec.channels.resize(3);
        // Channel 2 is missing, so number 3 is only the second present channel.
        spec.channels[1].present = false;
        spec.channels[2].present = true;
        WrittenRecording rec(spec);
        // 0x501 looks for number 3 and finds it. 0x500 looks for a third present channel, and as
        // there are two, no table entry is selected.
        ReaderPtr reader = openReader(rec.path(), 3);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->channelCount(), 2);
        EXPECT_EQ(reader->channelAt(1), 3);
        // Frames and index still follow channel 3 in both versions; just the values from the table
        // depend on the selection.
        EXPECT_EQ(reader->channel(), 3);
        const bool selected = version == Version::V501;
        EXPECT_EQ(reader->frameRate(), selected ? 25 : 0);
        // Both cases give 40 for different reasons: 1000 / 25 for the selected channel, and the
        // default when none is selected.
        EXPECT_EQ(reader->frameInterval(), selected ? 40 : 40);
        EXPECT_EQ(reader->videoWidth(), selected ? 3 * 352 : 0);
        EXPECT_EQ(reader->duration(), 2) << "channel 3's own index is read";
        const auto frames = readAll(*reader);
        ASSERT_FALSE(frames.empty());
        for (const auto& f : frames)
            EXPECT_TRUE(f.header.channel() == 3 || f.header.type() == FrameGps);
    }
}

// One recording is relabelled by changing its version field alone. The file therefore opens with
// the reader named by that field, and with none when the version is unknown.
TEST(V500Probing, OnlyTheMatchingVersionOpensAFile)
{
    WrittenRecording rec(baseSpec(Version::V502, 2));
    QByteArray bytes = fileBytes(rec.path());
    const QString path = rec.dir() + "/other.264";
    struct Case {
        const char* versionBytes;
        // A pointer, since the last case needs null to say that no reader may accept the file.
        const std::type_info* readerClass;
    } cases[] = {
        {"02050000", &typeid(QFileReaderV502)},
        {"03050000", &typeid(QFileReaderV503)},
        {"00060000", &typeid(QFileReaderV600)},
        {"20050000", nullptr},
    };
    for (const Case& c : cases) {
        // The same four bytes are overwritten each time, so the copy need not be restored between
        // cases. They are stored low byte first: 02 05 00 00 is 0x502.
        bytes.replace(4, 4, QByteArray::fromHex(c.versionBytes));
        ASSERT_TRUE(writeBytes(path, bytes));
        ReaderPtr reader = openReader(path);
        ASSERT_EQ(bool(reader), c.readerClass != nullptr) << c.versionBytes;
        if (reader) {
            EXPECT_EQ(typeid(*reader), *c.readerClass);
        }
    }
}

TEST(V500Index, ImplausibleEntriesEndTheIndex)
{
    // The duration is the number of entries less one, and 0 when there are none. A bad entry 3
    // leaves 3 entries and a duration of 2; a bad entry 1 leaves 1 entry and 0. Valid entries
    // behind the bad one do not count, and the file still opens.
    struct Case {
        const char* what;
        std::function<void(std::vector<recwriter::IndexEntry>&)> edit;
        int entries;
        int duration;
    } cases[] = {
        {"first entry all zero", [](auto& e) { e.at(0) = recwriter::IndexEntry{}; }, 0, 0},
        {"gap of 10,000,001 bytes", [](auto& e) { e.at(3).offset = e.at(2).offset + 10000001; }, 3, 2},
        {"all ones",
         [](auto& e) {
             e.at(4) = recwriter::IndexEntry{0xFFFFFFFF, 0xFFFFFFFF};
         },
         4, 3},
        {"offset beyond the file", [](auto& e) { e.at(1).offset = 0x70000000; }, 1, 0},
    };
    for (const Case& c : cases) {
        recwriter::RecordingSpec spec = baseSpec(Version::V502, 6);
        // The other channels' entries stay as written. Channel 1 is edited because the reader
        // below is opened for it.
        spec.indexEditor = [&](int channel, std::vector<recwriter::IndexEntry>& entries) {
            if (channel == 1)
                c.edit(entries);
        };
        WrittenRecording rec(spec);
        ReaderPtr reader = openReader(rec.path(), 1);
        ASSERT_TRUE(reader) << c.what;
        EXPECT_EQ(reader->indexEntryCount(), c.entries) << c.what;
        EXPECT_EQ(reader->duration(), c.duration) << c.what;
    }
}

TEST(V500Gps, FixTimeAndPositionSurviveTheConversion)
{
    recwriter::RecordingSpec spec = baseSpec(Version::V501, 1);
    recwriter::GpsFix fix;
    // A southern latitude and an eastern longitude test both signs: the decoded record holds a
    // hemisphere letter, and the conversion at the end must turn S back into a negative number.
    fix.latitude = -33.8688;
    fix.longitude = 151.2093;
    fix.speedKmh = 61.5;
    fix.course = 270;
    fix.time = QDateTime(QDate(2026, 12, 14), QTime(8, 30, 15), Qt::UTC);
    spec.gpsFixes = {fix};
    WrittenRecording rec(spec);
    ReaderPtr reader = openReader(rec.path());
    ASSERT_TRUE(reader);
    const auto frames = readAll(*reader);
    ASSERT_FALSE(frames.empty());
    // The fix is the first frame of the recording's single second, so it is the first one
    // delivered.
    const ReadFrame& gps = frames.front();
    ASSERT_EQ(gps.header.type(), FrameGps);
    // The header still describes the text in the file, even though the payload is now the
    // fixed-size record.
    EXPECT_EQ(gps.header.length, uint32_t(recwriter::encodeTextGps(fix).size()));
    ASSERT_EQ(gps.payload.size(), int(kDecodedGpsSize));
    DecodedGpsRecord r;
    ASSERT_TRUE(
        parseDecodedGps(reinterpret_cast<const uint8_t*>(gps.payload.constData()), kDecodedGpsSize, r));
    EXPECT_EQ(r.latHemisphere, 'S');
    EXPECT_EQ(r.lonHemisphere, 'E');
    EXPECT_EQ(r.year, 2026);
    EXPECT_EQ(r.month, 12);
    EXPECT_EQ(r.day, 14);
    EXPECT_EQ(r.hour, 8);
    EXPECT_EQ(r.minute, 30);
    EXPECT_EQ(r.second, 15);
    // Values pass through text on their way, so they are compared with a tolerance. For the
    // position, 1e-4 degrees is about 11 metres of latitude.
    EXPECT_NEAR(r.speed, 61.5, 0.01);
    EXPECT_NEAR(r.course, 270, 0.01);
    const GpsFix plain = gpsFixFromDecoded(r);
    EXPECT_NEAR(plain.latitude, -33.8688, 1e-4);
    EXPECT_NEAR(plain.longitude, 151.2093, 1e-4);
}

TEST(V500Frames, LastFrameEndingAtTheEndOfTheFileIsDelivered)
{
    recwriter::RecordingSpec spec = baseSpec(Version::V502, 2);
    // Without the marker the last frame ends exactly where the file does. A reader that demanded
    // another header behind it would lose this frame.
    spec.endMarker = false;
    WrittenRecording rec(spec);
    const auto& last = rec.file().frames.back();
    // The reader is opened for the channel of the last frame, as another channel's reader would
    // pass over it.
    ReaderPtr reader = openReader(rec.path(), last.channelBits);
    ASSERT_TRUE(reader);
    const auto frames = readAll(*reader);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().header.timestamp, last.timestampMs);
    EXPECT_EQ(frames.back().payload, last.payload);
    EXPECT_TRUE(reader->atEnd());
}

TEST(V500Frames, APayloadLongerThanAUnitIsNotDelivered)
{
    recwriter::RecordingSpec spec = baseSpec(Version::V502, 2);
    WrittenRecording rec(spec);
    QByteArray bytes = fileBytes(rec.path());
    // Frame 10's length field announces 511979 bytes.
    const auto& victim = rec.file().frames.at(10);
    // The length is a 32-bit field 12 bytes into the frame header. The writer's list still
    // describes the file, since no bytes are moved or added.
    ByteWriter(bytes.data() + victim.offset + 12, 4).u32(511979);
    ASSERT_TRUE(writeBytes(rec.path(), bytes));
    ReaderPtr reader = openReader(rec.path(), victim.channelBits);
    ASSERT_TRUE(reader);
    size_t before = 0;
    for (size_t i = 0; i < 10; ++i) {
        const auto& w = rec.file().frames[i];
        // Counts what this reader gets from frames 0 to 9. The total must equal this, so reading
        // ends at the altered frame and does not resume behind it.
        before +=
            (w.channelBits == victim.channelBits || (w.channelBits == 0 && w.type == recwriter::FrameGps))
            ? 1
            : 0;
    }
    EXPECT_EQ(readAll(*reader).size(), before);
}

TEST(V500Alarms, ACutAlarmAreaLeavesTheFlagFalse)
{
    WrittenRecording rec(baseSpec(Version::V502, 2));
    QByteArray bytes = fileBytes(rec.path());
    bytes.truncate(int(rec.file().alarmOffset + 1000));
    ASSERT_TRUE(writeBytes(rec.path(), bytes));
    // The reader is constructed directly because openReader() gives back nothing when opening
    // fails, and the flag must be examined after the failure.
    QFileReaderV502 reader(0);
    EXPECT_FALSE(reader.open(rec.path(), false));
    EXPECT_FALSE(reader.alarmTableValid());
}

TEST(V500Hostile, OddChannelRequestsAndTablesAreRefusedOrReadSafely)
{
    WrittenRecording rec(baseSpec(Version::V501, 3));
    // A channel number beyond the table: no index of its own, only the GPS fixes are its frames.
    ReaderPtr beyond = openReader(rec.path(), 99);
    ASSERT_TRUE(beyond);
    // The reader opens all the same, but without index entries it has no duration, and seeking
    // does nothing in that state.
    EXPECT_EQ(beyond->duration(), 0);
    for (const auto& f : readAll(*beyond))
        EXPECT_EQ(f.header.type(), FrameGps);
    EXPECT_FALSE(openReader(rec.path(), -1));

    // A table of 255 entries in a file too short for their indexes.
    QByteArray bytes = fileBytes(rec.path());
    // Byte 42 holds the number of table entries. With 255 of them, the index blocks alone would
    // need 255 x 28800 = 7,344,000 bytes, so opening must refuse the file.
    bytes[42] = char(0xFF);
    ASSERT_TRUE(writeBytes(rec.path(), bytes));
    EXPECT_FALSE(openReader(rec.path()));
}

TEST(V500AuxFrames, ChannelLessFramesOfTheFormatsAuxiliaryKind)
{
    // Frames: channel 1 video, then channel-less audio, GPS and a type-8 frame, then video again.
    struct Plain {
        uint8_t type;
        int channel;
        uint8_t kind;
        uint64_t time;
    };
    // The times identify the frames in the results. 0x500 is expected to give the two audio
    // frames, 1010 and 1050; 0x501 and 0x510 the GPS and type-8 frames, 1020 and 1030. The video
    // frames belong to channel 1 and appear in neither list.
    const Plain plain[] = {{recwriter::FrameVideo, 1, 1, 1000}, {recwriter::FrameAudio, 0, 0, 1010},
                           {recwriter::FrameGps, 0, 0, 1020},   {8, 0, 0, 1030},
                           {recwriter::FrameVideo, 1, 0, 1040}, {recwriter::FrameAudio, 0, 0, 1050}};
    struct Case {
        Version version;
        std::vector<uint64_t> auxTimes;
    } cases[] = {{Version::V500, {1010, 1050}}, {Version::V501, {1020, 1030}}, {Version::V510, {1020, 1030}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(recwriter::versionName(c.version).toStdString());
        recwriter::RecordingSpec spec = baseSpec(c.version, 1);
        spec.channels.resize(1);
        size_t next = 0;
        // The callback starts from a default frame on each call, so no field carries over from the
        // one before, and returns false when the table is used up.
        WrittenRecording rec(spec, [&](recwriter::Frame& f) {
            if (next >= std::size(plain))
                return false;
            f = recwriter::Frame();
            f.type = plain[next].type;
            f.channel = plain[next].channel;
            f.kind = plain[next].kind;
            f.timestampMs = plain[next].time;
            f.payload = QByteArray(48, char('a' + next));
            ++next;
            return true;
        });
        ReaderPtr reader = openReader(rec.path());
        ASSERT_TRUE(reader);
        std::vector<uint64_t> times;
        for (;;) {
            QMemUnit* raw = nullptr;
            // The true argument asks for auxiliary frames. The call returns false when no more
            // follow, which ends the loop.
            if (!reader->readFrame(0, &raw, true))
                break;
            // The caller owns the unit that readFrame() hands out. Wrapping it at once also frees
            // it when the ASSERT below leaves the test early.
            std::unique_ptr<QMemUnit> unit(raw);
            FrameHeader h;
            ASSERT_TRUE(decodeRecordHeader(*unit, h));
            EXPECT_EQ(h.channel(), 0);
            times.push_back(h.timestamp);
        }
        EXPECT_EQ(times, c.auxTimes);
        // The last auxiliary frame is at 1050 or 1030, and video at 1040 may have been passed
        // over, yet the time is still that of the first frame.
        EXPECT_EQ(reader->currentTime(), 1000u) << "auxiliary frames leave the current time alone";
    }
}
