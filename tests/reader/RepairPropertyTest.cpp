// The index repair as a property over damaged files of every version it rebuilds: it changes no
// byte outside the index area(s) and the duration field, the frames read back are the same, a
// second repair changes nothing, a file cut inside a frame is indexed up to its last whole frame,
// and every state a repair killed halfway can leave still opens, reads and repairs again.
#include "support/ReaderTestSupport.h"

#include "reader/ByteReader.h"

#include <QRandomGenerator>

using namespace readertest;
using recwriter::Version;

namespace {

constexpr int kDamagedFilesPerVersion = 34;
constexpr int kDurationFieldAt = 28;

recwriter::RecordingSpec smallSpec(Version version, uint32_t seed)
{
    return repairableSpec(version, seed, 6);
}

// The bytes a repair may write: the index area(s) and the duration field.
struct Writable {
    int64_t indexStart = 0;
    int64_t indexEnd = 0;
    bool contains(int64_t at) const
    {
        return (at >= indexStart && at < indexEnd) || (at >= kDurationFieldAt && at < kDurationFieldAt + 4);
    }
};

Writable writableBytes(Version version, const recwriter::RecordingSpec& spec,
                       const recwriter::WrittenFile& file)
{
    Writable w;
    w.indexStart = int64_t(file.indexOffset);
    w.indexEnd = w.indexStart +
        (recwriter::isOneChannelPerFile(version)
             ? recwriter::kV700IndexAreaBytes
             : recwriter::kV500IndexBlockBytes * int64_t(spec.channels.size()));
    return w;
}

// One kind of damage, its parameters drawn from the generator.
recwriter::Damage drawDamage(int kind, const recwriter::WrittenFile& clean, QRandomGenerator& random)
{
    const int frames = int(clean.frames.size());
    const auto frame = [&] { return int64_t(random.bounded(1, frames)); };
    const auto anywhere = [&] { return uint64_t(random.bounded(quint32(clean.size))); };
    recwriter::Damage d;
    switch (kind % 9) {
    case 0:
        d.zeroIndex = true;
        break;
    case 1:
        d.indexOffsetShift = random.bounded(1, 5000);
        break;
    case 2:
        d.cutInFrame = frame();
        d.zeroIndex = random.bounded(2) == 0;
        break;
    case 3:
        d.cutInFrameHeader = frame();
        break;
    case 4:
        d.strayByteBeforeFrame = frame();
        break;
    case 5:
        d.wrongSyncAtFrame = frame();
        break;
    case 6: {
        // Random bytes over part of the index area.
        QByteArray noise(int(random.bounded(8, 400)), Qt::Uninitialized);
        for (char& c : noise)
            c = char(random.bounded(256));
        d.patches.push_back({clean.indexOffset + uint64_t(random.bounded(2000)), noise});
        break;
    }
    case 7: {
        // A wrong duration field, and a byte of the frames flipped somewhere.
        QByteArray duration(4, char(random.bounded(256)));
        d.patches.push_back({uint64_t(kDurationFieldAt), duration});
        const uint64_t at = std::max<uint64_t>(clean.framesOffset, anywhere());
        d.patches.push_back({at, QByteArray(1, char(random.bounded(256)))});
        break;
    }
    default:
        d.truncateTo = int64_t(clean.framesOffset + random.bounded(quint32(clean.size - clean.framesOffset)));
        break;
    }
    return d;
}

// What every reader of the file delivers, in order, channel by channel.
std::vector<std::vector<ReadFrame>> everyChannelsFrames(const QString& path)
{
    std::vector<std::vector<ReadFrame>> frames;
    ReaderPtr first = openReader(path);
    if (!first)
        return frames;
    frames.push_back(readAll(*first));
    for (int i = 1; i < first->channelCount(); ++i) {
        ReaderPtr other = openReader(path, first->channelAt(i));
        frames.push_back(other ? readAll(*other) : std::vector<ReadFrame>());
    }
    return frames;
}

bool sameFrames(const std::vector<std::vector<ReadFrame>>& a, const std::vector<std::vector<ReadFrame>>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size())
            return false;
        for (size_t i = 0; i < a[c].size(); ++i) {
            const FrameHeader& x = a[c][i].header;
            const FrameHeader& y = b[c][i].header;
            if (x.typeChannel != y.typeChannel || x.kind != y.kind || x.length != y.length ||
                x.timestamp != y.timestamp || a[c][i].payload != b[c][i].payload)
                return false;
        }
    }
    return true;
}

// The repair as the player's repair worker runs it; the reader's refusal ("" on success).
QString repair(const QString& path)
{
    QString why;
    ReaderPtr repairer(createFileReader(path, 0, true, &why));
    if (!repairer)
        return why;
    repairer->close();
    repairer->fixFile();
    return repairer->refusal();
}

}  // namespace

TEST(RepairProperty, ChangesOnlyTheIndexAndDurationAndKeepsTheFrames)
{
    QRandomGenerator random(20261215);
    for (Version version : kRepairableVersions) {
        const QString tag = recwriter::versionTag(version);
        int repaired = 0;
        for (int n = 0; n < kDamagedFilesPerVersion; ++n) {
            SCOPED_TRACE((tag + QStringLiteral(" file %1").arg(n)).toStdString());
            recwriter::RecordingSpec spec = smallSpec(version, uint32_t(n + 1));
            const WrittenRecording clean(spec);
            spec.damage = drawDamage(n, clean.file(), random);
            const WrittenRecording damaged(spec);
            const QString path = damaged.path();
            const QByteArray before = fileBytes(path);
            const auto framesBefore = everyChannelsFrames(path);
            if (framesBefore.empty())
                continue;  // refused by every reader: the player offers no repair
            ASSERT_EQ(repair(path), QString()) << "the repair failed";
            ++repaired;
            const QByteArray after = fileBytes(path);
            ASSERT_EQ(after.size(), before.size()) << "the repair changed the file's length";
            const Writable writable = writableBytes(version, spec, damaged.file());
            for (int i = 0; i < after.size(); ++i) {
                if (after[i] != before[i] && !writable.contains(i)) {
                    ADD_FAILURE() << "byte " << i << " outside the index and duration changed";
                    break;
                }
            }
            EXPECT_TRUE(sameFrames(everyChannelsFrames(path), framesBefore)) << "the frames changed";
            ASSERT_EQ(repair(path), QString());
            EXPECT_EQ(fileBytes(path), after) << "a second repair changed the file again";
        }
        EXPECT_GE(repaired, kDamagedFilesPerVersion / 2)
            << tag.toStdString() << ": too few damaged files opened";
    }
}

TEST(RepairProperty, AFileCutInsideAFrameIsIndexedUpToItsLastWholeFrame)
{
    for (Version version : {Version::V502, Version::V510, Version::V700, Version::V800}) {
        SCOPED_TRACE(recwriter::versionTag(version).toStdString());
        recwriter::RecordingSpec spec = smallSpec(version, 7);
        const WrittenRecording clean(spec);
        // Cut inside the payload of channel 1's key frame of second 4.
        const auto& frames = clean.file().frames;
        int keyFramesSeen = 0;
        int64_t cutFrame = -1;
        for (size_t i = 0; i < frames.size() && cutFrame < 0; ++i) {
            if (frames[i].type == recwriter::FrameVideo && frames[i].kind == recwriter::kKeyFrameKind &&
                frames[i].channel == 1 && ++keyFramesSeen == 5)
                cutFrame = int64_t(i);
        }
        ASSERT_GE(cutFrame, 0);
        spec.damage.cutInFrame = cutFrame;
        spec.damage.zeroIndex = true;
        const WrittenRecording cut(spec);
        ASSERT_EQ(repair(cut.path()), QString());
        ReaderPtr reader = openReader(cut.path());
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->indexEntryCount(), 4) << "only the key frames the file holds whole";
        // Every entry leads to a key frame that reads whole.
        for (int second = 0; second < 4; ++second) {
            reader->seekToSecond(second);
            const auto read = readAll(*reader, 0, 1);
            ASSERT_EQ(read.size(), 1u) << second;
            EXPECT_TRUE(read[0].header.isKeyFrame()) << second;
        }
        reader->seekToSecond(4);
        EXPECT_TRUE(reader->atEnd()) << "no entry for the cut frame: a seek there goes to the end";
    }
}

// A repair writes the index area front to back and then the duration field. Killed at any point
// of that, the file holds a prefix of the new index over the old one; each such state opens,
// reads the same frames, and a repair from it ends in the same file as an uninterrupted one.
TEST(RepairProperty, EveryStateOfAnInterruptedRepairOpensAndRepairsAgain)
{
    for (Version version : {Version::V502, Version::V700, Version::V800}) {
        SCOPED_TRACE(recwriter::versionTag(version).toStdString());
        recwriter::RecordingSpec spec = smallSpec(version, 3);
        spec.damage.indexOffsetShift = 3;
        spec.durationField = 99999;
        const WrittenRecording rec(spec);
        const QString path = rec.path();
        const QByteArray damaged = fileBytes(path);
        const auto frames = everyChannelsFrames(path);
        ASSERT_FALSE(frames.empty());
        ASSERT_EQ(repair(path), QString());
        const QByteArray repaired = fileBytes(path);
        const Writable area = writableBytes(version, spec, rec.file());
        const int64_t size = area.indexEnd - area.indexStart;
        for (int64_t written :
             {int64_t(0), int64_t(1), int64_t(7), int64_t(8), int64_t(13), size / 3, size - 1, size}) {
            for (bool durationWritten : {false, true}) {
                SCOPED_TRACE(written);
                SCOPED_TRACE(durationWritten);
                QByteArray state = damaged;
                state.replace(int(area.indexStart), int(written),
                              repaired.mid(int(area.indexStart), int(written)));
                if (durationWritten)
                    state.replace(kDurationFieldAt, 4, repaired.mid(kDurationFieldAt, 4));
                ASSERT_TRUE(writeBytes(path, state));
                EXPECT_TRUE(sameFrames(everyChannelsFrames(path), frames)) << "does not play as before";
                ASSERT_EQ(repair(path), QString());
                EXPECT_EQ(fileBytes(path), repaired);
            }
        }
    }
}
