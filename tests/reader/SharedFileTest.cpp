// The channels of a multi-channel file read through one open file and one demuxer: each channel's
// reader delivers exactly what a reader of its own delivers, whatever the others do meanwhile
// (reading, seeking, stepping, on clean and damaged files), each frame header is read from the
// file once however many channels are read, and readers of one file on several threads still
// each get their own frames.
#include "support/ReaderTestSupport.h"

#include "reader/FrameDemuxer.h"

#include <QRandomGenerator>

#include <thread>

using namespace readertest;
using recwriter::Version;

namespace {

// The channel choice by count (0x500) and by number, the alarm area, the 18-byte frame header.
const Version kMultiChannel[] = {Version::V500, Version::V502, Version::V510};

recwriter::RecordingSpec fourChannels(Version version, uint32_t seed)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = 6;
    spec.payloadSeed = seed;
    spec.keyFrameBytes = 400;
    spec.frameBytes = 90;
    spec.gps = true;
    spec.audioFramesPerSecond = 3;
    spec.audioFrameBytes = 30;
    std::vector<recwriter::ChannelSpec> channels(4);
    for (size_t i = 0; i < channels.size(); ++i) {
        channels[i].number = uint8_t(i + 1);
        channels[i].frameRate = uint8_t(i == 2 ? 4 : 6);
        channels[i].audio = i == 0;
    }
    spec.channels = channels;
    return spec;
}

// Damage that moves the readers off the frames' chain or ends it early.
recwriter::Damage damageOf(int kind, const recwriter::WrittenFile& clean)
{
    recwriter::Damage d;
    const int64_t middle = int64_t(clean.frames.size() / 2);
    switch (kind) {
    case 1:
        d.indexOffsetShift = 7;  // every index entry points into the middle of a frame
        break;
    case 2:
        d.strayByteBeforeFrame = middle;
        break;
    case 3:
        d.wrongSyncAtFrame = middle;
        break;
    case 4:
        d.cutInFrame = middle;
        break;
    default:
        break;
    }
    return d;
}

// Everything a consumer can see of a reader after one operation.
struct Seen {
    bool got = false;
    FrameHeader header;
    QByteArray payload;
    int64_t position = 0;
    bool atEnd = false;
    uint64_t currentTime = 0;
    int entry = 0;

    bool operator==(const Seen& o) const
    {
        return got == o.got && header.typeChannel == o.header.typeChannel && header.kind == o.header.kind &&
            header.length == o.header.length && header.timestamp == o.header.timestamp &&
            payload == o.payload && position == o.position && atEnd == o.atEnd &&
            currentTime == o.currentTime && entry == o.entry;
    }
};

// One operation of a player on a reader: read on, step a second either way, read an auxiliary
// frame, seek to a second, rewind, or jump to a byte position.
Seen apply(QFileReader& reader, int operation, int argument)
{
    Seen seen;
    ReadFrame frame;
    switch (operation) {
    case 0:
    case 1:
    case 2:
        seen.got = readOne(reader, 0, frame);
        break;
    case 3:
        seen.got = readOne(reader, 1, frame);
        break;
    case 4:
        seen.got = readOne(reader, -1, frame);
        break;
    case 5:
        seen.got = readOne(reader, 0, frame, true);
        break;
    case 6:
        reader.seekToSecond(argument % 8);
        break;
    case 7:
        reader.rewind();
        break;
    default:
        reader.seekFilePos(uint32_t(argument));
        break;
    }
    if (seen.got) {
        seen.header = frame.header;
        seen.payload = frame.payload;
    }
    seen.position = reader.filePos();
    seen.atEnd = reader.atEnd();
    seen.currentTime = reader.currentTime();
    seen.entry = reader.currentIndexEntry();
    return seen;
}

}  // namespace

TEST(SharedFile, ChannelReadersOfOneFileShareItAndItsDemuxer)
{
    WrittenRecording rec(fourChannels(Version::V502, 1));
    const auto readers = createChannelReaders(rec.path());
    ASSERT_EQ(readers.size(), 4u);
    for (size_t i = 0; i < readers.size(); ++i) {
        EXPECT_EQ(readers[i]->channel(), int(i) + 1);
        EXPECT_EQ(readers[i]->file(), readers[0]->file()) << "one open file";
        EXPECT_EQ(readers[i]->demuxer(), readers[0]->demuxer()) << "one demuxer";
    }
    // A file of one channel gives its one reader; a file no reader accepts, none, and says why.
    WrittenRecording single(fourChannels(Version::V710, 1));
    EXPECT_TRUE(createChannelReaders(single.path()).empty()) << "no channel numbers: played as a set";
    QString why;
    EXPECT_TRUE(createChannelReaders(rec.dir() + "/missing.264", &why).empty());
    EXPECT_EQ(why, "cannot open: No such file or directory");
}

// The player's operations, drawn at random, applied in the same order to the readers of one
// shared file and to readers of their own: every result is the same.
TEST(SharedFile, EveryChannelSeesWhatItsOwnReaderSees)
{
    QRandomGenerator random(20261218);
    for (Version version : kMultiChannel) {
        for (int damage = 0; damage < 5; ++damage) {
            SCOPED_TRACE(recwriter::versionName(version).toStdString() + " damage " + std::to_string(damage));
            recwriter::RecordingSpec spec = fourChannels(version, uint32_t(damage + 1));
            const WrittenRecording clean(spec);
            spec.damage = damageOf(damage, clean.file());
            const WrittenRecording rec(spec);
            auto shared = createChannelReaders(rec.path());
            ASSERT_FALSE(shared.empty());
            std::vector<ReaderPtr> alone;
            for (const auto& reader : shared) {
                alone.push_back(openReader(rec.path(), reader->channel()));
                ASSERT_TRUE(alone.back());
            }
            const quint32 fileSize = quint32(fileBytes(rec.path()).size());
            for (int step = 0; step < 600; ++step) {
                const size_t c = random.bounded(quint32(shared.size()));
                const int operation = int(random.bounded(10));
                const int argument = int(random.bounded(fileSize + 64));
                const Seen a = apply(*shared[c], operation, argument);
                const Seen b = apply(*alone[c], operation, argument);
                ASSERT_TRUE(a == b) << "step " << step << ", channel " << shared[c]->channel()
                                    << ", operation " << operation << " " << argument << ": got " << a.got
                                    << " at " << a.position << ", alone " << b.got << " at " << b.position;
            }
        }
    }
}

// Opened and read in turns to the end, as the catalogue opens them and the reading thread reads
// them, the channels of a 4-channel file read each frame header of the file once, where readers
// of their own read each header once per channel.
TEST(SharedFile, EachFrameHeaderIsReadOnce)
{
    for (Version version : {Version::V502, Version::V510}) {
        SCOPED_TRACE(recwriter::versionName(version).toStdString());
        recwriter::RecordingSpec spec = fourChannels(version, 3);
        spec.seconds = 12;
        const WrittenRecording rec(spec);
        const size_t inFile = rec.file().frames.size();
        const auto readInTurns = [](std::vector<ReaderPtr>& readers) {
            size_t frames = 0;
            std::vector<bool> done(readers.size(), false);
            for (size_t active = readers.size(); active > 0;) {
                for (size_t i = 0; i < readers.size(); ++i) {
                    ReadFrame frame;
                    if (done[i])
                        continue;
                    if (readOne(*readers[i], 0, frame)) {
                        ++frames;
                    } else {
                        done[i] = true;
                        --active;
                    }
                }
            }
            return frames;
        };
        auto shared = createChannelReaders(rec.path());
        ASSERT_EQ(shared.size(), 4u);
        const size_t frames = readInTurns(shared);
        EXPECT_GT(frames, inFile) << "GPS frames go to every channel";
        // Every frame of the file, and the read that finds the end.
        EXPECT_EQ(shared[0]->demuxer()->headersRead(), inFile + 1);

        std::vector<ReaderPtr> alone;
        for (int channel = 1; channel <= 4; ++channel)
            alone.push_back(openReader(rec.path(), channel));
        EXPECT_EQ(readInTurns(alone), frames);
        uint64_t aloneHeaders = 0;
        for (const ReaderPtr& reader : alone)
            aloneHeaders += reader->demuxer()->headersRead();
        EXPECT_EQ(aloneHeaders, 4 * (inFile + 1));
    }
}

// The channels' readers of one file on threads of their own, as an engine with a thread per
// channel would read them: each gets its own frames, whole and in order.
TEST(SharedFile, ChannelsReadOnSeveralThreadsGetTheirOwnFrames)
{
    recwriter::RecordingSpec spec = fourChannels(Version::V502, 5);
    spec.seconds = 15;
    const WrittenRecording rec(spec);
    std::vector<std::vector<ReadFrame>> expected;
    for (int channel = 1; channel <= 4; ++channel) {
        ReaderPtr alone = openReader(rec.path(), channel);
        ASSERT_TRUE(alone);
        expected.push_back(readAll(*alone));
    }
    for (int round = 0; round < 2; ++round) {
        auto readers = createChannelReaders(rec.path());
        ASSERT_EQ(readers.size(), 4u);
        std::vector<std::vector<ReadFrame>> got(readers.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < readers.size(); ++i) {
            threads.emplace_back([&, i] {
                QRandomGenerator random(uint32_t(round * 10 + int(i)));
                // Each reader reads the file twice: going back to the start makes the window
                // start again under the others.
                for (int pass = 0; pass < 2; ++pass) {
                    got[i].clear();
                    readers[i]->rewind();
                    for (;;) {
                        QMemUnit* raw = nullptr;
                        if (!readers[i]->readFrame(0, &raw, false))
                            break;
                        std::unique_ptr<QMemUnit> unit(raw);
                        ReadFrame frame;
                        decodeRecordHeader(*unit, frame.header);
                        const ByteSpan payload = unit->payload();
                        frame.payload =
                            QByteArray(reinterpret_cast<const char*>(payload.data), int(payload.size));
                        got[i].push_back(frame);
                        if (random.bounded(50) == 0)
                            std::this_thread::yield();
                    }
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        for (size_t i = 0; i < readers.size(); ++i) {
            ASSERT_EQ(got[i].size(), expected[i].size()) << "channel " << i + 1;
            for (size_t f = 0; f < got[i].size(); ++f) {
                ASSERT_EQ(got[i][f].header.timestamp, expected[i][f].header.timestamp) << i << " " << f;
                ASSERT_EQ(got[i][f].payload, expected[i][f].payload) << i << " " << f;
            }
        }
    }
}

// One channel read to the end while another has not started: more frames than the window keeps
// lie between them (those of two busy channels), and the one left behind still gets every frame
// of its own.
TEST(SharedFile, AChannelFarBehindTheOthersGetsItsFrames)
{
    recwriter::RecordingSpec spec = fourChannels(Version::V502, 9);
    spec.seconds = 150;
    spec.keyFrameBytes = 40;
    spec.frameBytes = 20;
    spec.audioFramesPerSecond = 0;
    for (size_t i = 0; i < spec.channels.size(); ++i)
        spec.channels[i].frameRate = uint8_t(i < 2 ? 1 : 30);
    const WrittenRecording rec(spec);
    ASSERT_GT(rec.file().frames.size(), FrameDemuxer::kWindowFrames);
    auto readers = createChannelReaders(rec.path());
    ASSERT_EQ(readers.size(), 4u);
    for (size_t i : {size_t(0), size_t(1)}) {
        ReaderPtr alone = openReader(rec.path(), readers[i]->channel());
        ASSERT_TRUE(alone);
        const auto expected = readAll(*alone);
        const auto got = readAll(*readers[i]);
        ASSERT_EQ(got.size(), expected.size()) << "channel " << i + 1;
        for (size_t f = 0; f < got.size(); ++f)
            ASSERT_EQ(got[f].header.timestamp, expected[f].header.timestamp) << i << " " << f;
    }
}
