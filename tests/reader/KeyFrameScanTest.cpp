// The scan of a recording's key frames that lets the player seek a file whose own index is
// damaged, without changing the file: over damaged files of every version a repair rebuilds, the
// scan finds for every channel exactly the index the repair would write (read back from a repaired
// copy), leaves the file's bytes and the reader's position alone, and gives the same in slices of
// one frame as in one slice. Hostile files (a frame longer than a container, time running
// backward, a frame cut by the end of the file) end the scan there with what it found before.
#include "support/ReaderTestSupport.h"

#include "reader/KeyFrameScan.h"

#include <QFile>
#include <QRandomGenerator>

#include <functional>
#include <limits>

using namespace readertest;
using recwriter::Version;

namespace {

// Channels of different frame rates, so that a key frame filed under the wrong channel shows.
recwriter::RecordingSpec scanSpec(Version version, uint32_t seed)
{
    recwriter::RecordingSpec spec = repairableSpec(version, seed, 8);
    spec.logFrames = true;
    for (size_t i = 0; i < spec.channels.size(); ++i)
        spec.channels[i].frameRate = uint8_t(4 + i);
    return spec;
}

// The damage that breaks a file's index or its chain of frames (no random bytes in the frames,
// which a repair indexes past where the scan rightly stops trusting them).
recwriter::Damage damageOfKind(int kind, const recwriter::WrittenFile& clean, QRandomGenerator& random)
{
    const int frames = int(clean.frames.size());
    const auto frame = [&] { return int64_t(random.bounded(1, frames)); };
    recwriter::Damage d;
    switch (kind % 6) {
    case 0:
        d.zeroIndex = true;
        break;
    case 1:
        d.zeroIndex = true;
        d.cutInFrame = frame();
        break;
    case 2:
        d.indexOffsetShift = random.bounded(1, 5000);
        d.cutInFrameHeader = frame();
        break;
    case 3:
        d.zeroIndex = true;
        d.strayByteBeforeFrame = frame();
        break;
    case 4:
        d.wrongSyncAtFrame = frame();
        break;
    default:
        d.zeroIndex = true;
        d.truncateTo = int64_t(clean.framesOffset + random.bounded(quint32(clean.size - clean.framesOffset)));
        break;
    }
    return d;
}

// Where a reader files its channel's key frames in a scan.
int slotOf(const QFileReader& reader)
{
    return reader.traits().channels != ChannelTable::None ? reader.channel() : 0;
}

KeyFrameScan scanWhole(QFileReader& reader, int framesPerSlice)
{
    KeyFrameScan scan;
    // Every slice reads at least one header or ends the scan: this many slices always suffice.
    const int64_t slices = reader.fileSize() / 8 + 2;
    for (int64_t n = 0; n < slices && !reader.scanKeyFrames(scan, framesPerSlice); ++n) {
    }
    return scan;
}

std::vector<IndexEntry> indexOf(const QFileReader& reader)
{
    std::vector<IndexEntry> entries;
    IndexEntry e{};
    for (int n = 0; reader.indexEntryAt(n, e); ++n)
        entries.push_back(e);
    return entries;
}

std::string text(const std::vector<IndexEntry>& entries)
{
    std::string out;
    for (const IndexEntry& e : entries)
        out += "(" + std::to_string(e.time) + "," + std::to_string(e.offset) + ")";
    return out;
}

// The index a repair writes for each channel of the file, and the length the file then has, read
// back from a repaired copy.
struct Repaired {
    std::vector<IndexEntry> index;
    int duration = 0;
};
std::vector<Repaired> repairedIndexes(const QString& path, const QString& copy)
{
    std::vector<Repaired> indexes;
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return indexes;
    {
        ReaderPtr repairer(createFileReader(copy, 0, true));
        if (!repairer)
            return indexes;
        repairer->close();
        repairer->fixFile();
    }
    ReaderPtr first = openReader(copy);
    if (!first)
        return indexes;
    const int channels = std::max(first->channelCount(), 1);
    for (int i = 0; i < channels; ++i) {
        ReaderPtr reader = i == 0 ? openReader(copy) : openReader(copy, first->channelAt(i));
        indexes.push_back(reader ? Repaired{indexOf(*reader), reader->duration()} : Repaired());
    }
    return indexes;
}

}  // namespace

// Damaged files of every version a repair rebuilds: each channel's scan is the index the repair
// writes, the file is not changed, the reader reads on from where it stood, and slices of one
// frame give what one slice gives.
TEST(KeyFrameScan, FindsWhatARepairWouldWriteWithoutChangingTheFile)
{
    QRandomGenerator random(20261218);
    constexpr int kFilesPerVersion = 12;
    for (Version version : kRepairableVersions) {
        const QString tag = recwriter::versionTag(version);
        int compared = 0;
        for (int n = 0; n < kFilesPerVersion; ++n) {
            SCOPED_TRACE((tag + QStringLiteral(" file %1").arg(n)).toStdString());
            recwriter::RecordingSpec spec = scanSpec(version, uint32_t(n + 1));
            const WrittenRecording clean(spec);
            ASSERT_TRUE(clean.ok()) << clean.error().toStdString();
            spec.damage = damageOfKind(n, clean.file(), random);
            const WrittenRecording damaged(spec);
            ASSERT_TRUE(damaged.ok()) << damaged.error().toStdString();
            const QString path = damaged.path();
            const QByteArray before = fileBytes(path);
            const auto repaired = repairedIndexes(path, damaged.dir() + "/repaired-copy");
            ReaderPtr first = openReader(path);
            if (!first || repaired.empty())
                continue;  // no reader takes the file: it is not played
            const int channels = std::max(first->channelCount(), 1);
            ASSERT_EQ(int(repaired.size()), channels);
            for (int i = 0; i < channels; ++i) {
                ReaderPtr reader = i == 0 ? openReader(path) : openReader(path, first->channelAt(i));
                ASSERT_TRUE(reader);
                // A few frames read, then the scan in slices of one frame, then the rest read:
                // what the reader delivers is what it delivers alone.
                const std::vector<ReadFrame> head = readAll(*reader, 0, 5);
                const KeyFrameScan sliced = scanWhole(*reader, 1);
                const std::vector<ReadFrame> tail = readAll(*reader);
                ReaderPtr alone = i == 0 ? openReader(path) : openReader(path, first->channelAt(i));
                const std::vector<ReadFrame> whole = readAll(*alone);
                ASSERT_EQ(head.size() + tail.size(), whole.size()) << "the scan moved the reader";
                for (size_t f = 0; f < tail.size(); ++f)
                    EXPECT_EQ(tail[f].header.timestamp, whole[head.size() + f].header.timestamp);

                const KeyFrameScan once = scanWhole(*alone, std::numeric_limits<int>::max());
                ASSERT_TRUE(sliced.done());
                ASSERT_TRUE(once.done());
                const int slot = slotOf(*reader);
                EXPECT_EQ(text(sliced.entries(slot)), text(once.entries(slot)));
                EXPECT_EQ(sliced.framesRead(), once.framesRead());
                EXPECT_EQ(text(once.entries(slot)), text(repaired[size_t(i)].index))
                    << "channel " << reader->channel() << ": the scan and the repair differ";
                // (A file with no key frame left has no length a seek could use.)
                if (i == 0 && !once.entries(slot).empty()) {
                    EXPECT_EQ(once.durationSeconds(slot, reader->traits().duration), repaired[0].duration)
                        << "the length differs from the repaired file's";
                }
                ++compared;
            }
            EXPECT_EQ(fileBytes(path), before) << "the scan changed the file";
        }
        EXPECT_GE(compared, kFilesPerVersion / 2) << tag.toStdString() << ": too few damaged files opened";
    }
}

// A key frame of each second is found in a sound file, and in a file that is cut, whose time runs
// backward or whose frame claims more than a container holds, the scan ends there and keeps the
// key frames before it.
TEST(KeyFrameScan, StopsAtTheFirstFrameItCannotTrust)
{
    struct Case {
        const char* what;
        // Damages the written file at the frame.
        std::function<void(recwriter::Damage&, const recwriter::WrittenFrame& frame)> damage;
    };
    const auto u32 = [](uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    const auto u64 = [](uint64_t v) {
        QByteArray b(8, '\0');
        for (int i = 0; i < 8; ++i)
            b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    // V502 frame header: sync (8), type/channel, kind, 2 unused, length at 12, timestamp at 16.
    const Case cases[] = {
        {"a frame longer than a container holds",
         [&](recwriter::Damage& d, const recwriter::WrittenFrame& f) {
             d.patches.push_back({f.offset + 12, u32(QMemUnit::kPayloadCapacity + 1)});
         }},
        {"a key frame older than the one before",
         [&](recwriter::Damage& d, const recwriter::WrittenFrame& f) {
             d.patches.push_back({f.offset + 16, u64(f.timestampMs - 5000)});
         }},
        {"the file cut inside the key frame",
         [](recwriter::Damage& d, const recwriter::WrittenFrame& f) {
             d.truncateTo = int64_t(f.offset + 30);
         }},
        {"the end marker before the key frame",
         [&](recwriter::Damage& d, const recwriter::WrittenFrame& f) {
             d.patches.push_back({f.offset, u32(0x88888888u) + u32(0x88888888u)});
         }},
    };
    recwriter::RecordingSpec spec = scanSpec(Version::V502, 7);
    const WrittenRecording clean(spec);
    ASSERT_TRUE(clean.ok());
    ReaderPtr sound = openReader(clean.path());
    ASSERT_TRUE(sound);
    const KeyFrameScan whole = scanWhole(*sound, 64);
    ASSERT_EQ(int(whole.entries(1).size()), spec.seconds) << "one key frame a second";
    EXPECT_EQ(text(whole.entries(1)), text(indexOf(*sound))) << "the scan differs from the stored index";
    EXPECT_EQ(whole.durationSeconds(1, sound->traits().duration), sound->duration());

    // The key frame of channel 1 at second 5.
    const recwriter::WrittenFrame* target = nullptr;
    int keys = 0;
    for (const recwriter::WrittenFrame& f : clean.file().frames) {
        if (f.type == 1 && f.channel == 1 && f.kind == 1 && keys++ == 5) {
            target = &f;
            break;
        }
    }
    ASSERT_NE(target, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recwriter::RecordingSpec hostile = spec;
        hostile.damage.zeroIndex = true;
        c.damage(hostile.damage, *target);
        const WrittenRecording file(hostile);
        ASSERT_TRUE(file.ok());
        ReaderPtr reader = openReader(file.path());
        ASSERT_TRUE(reader);
        const KeyFrameScan scan = scanWhole(*reader, 7);
        ASSERT_TRUE(scan.done()) << "the scan did not end";
        const std::vector<IndexEntry> found = scan.entries(1);
        const std::vector<IndexEntry> expected(whole.entries(1).begin(), whole.entries(1).begin() + 5);
        EXPECT_EQ(text(found), text(expected));
        EXPECT_EQ(scan.endOffset(), int64_t(target->offset)) << "the trusted frames end elsewhere";
    }
}
