// A repair writes only into the file it checked: a file replaced, cut or rewritten between the
// check and the write is refused and left as it is (so is the file that took its place), no repair
// makes a file longer, a repair that would change nothing writes nothing and says so, and a
// failed write or sync says what the system said and leaves the file as it was.
#include "support/ReaderTestSupport.h"

#include "reader/RecordingRepair.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <unistd.h>

using namespace readertest;
using recwriter::Version;

namespace {

// The recording a repair has work on: its index zeroed, its duration field wrong.
recwriter::RecordingSpec damagedSpec(Version version)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = 5;
    spec.keyFrameBytes = 300;
    spec.frameBytes = 60;
    spec.gps = true;
    std::vector<recwriter::ChannelSpec> channels(recwriter::isOneChannelPerFile(version) ? 1 : 2);
    for (size_t i = 0; i < channels.size(); ++i) {
        channels[i].number = uint8_t(i + 1);
        channels[i].frameRate = 5;
    }
    spec.channels = channels;
    spec.damage.zeroIndex = true;
    spec.durationField = 0;
    return spec;
}

// Runs `change` on the file's path when a repair begins, before it compares the file with what it
// checked; the hook is taken away again when the guard goes.
class RewriteHookGuard {
public:
    explicit RewriteHookGuard(RecordingFile::RewriteHook hook)
    {
        RecordingFile::setRewriteHook(std::move(hook));
    }
    ~RewriteHookGuard() { RecordingFile::setRewriteHook(nullptr); }
    RewriteHookGuard(const RewriteHookGuard&) = delete;
    RewriteHookGuard& operator=(const RewriteHookGuard&) = delete;
};

RecordingFile::RewriteHook atBegin(std::function<void(const QString& path)> change)
{
    return [change](RecordingFile::RewriteStep step, const QString& path) {
        if (step == RecordingFile::RewriteStep::Begin)
            change(path);
        return 0;
    };
}

// The repair as the player's repair worker ran it before: checked, closed, and the path opened
// again by fixFile. change runs between the close and the reopen.
QString repairByReopening(const QString& path, const std::function<void(const QString&)>& change)
{
    QString why;
    ReaderPtr repairer(createFileReader(path, 0, true, &why));
    if (!repairer)
        return why;
    repairer->close();
    change(path);
    repairer->fixFile();
    return repairer->refusal();
}

bool replaceWith(const QString& path, const QByteArray& bytes)
{
    // Written beside it and moved onto the path, as a copy onto a card does it.
    const QString beside = path + ".new";
    return writeBytes(beside, bytes) &&
        ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) == 0;
}

}  // namespace

TEST(RepairTarget, AFileChangedBetweenTheCheckAndTheWriteIsRefusedAndLeftAsItIs)
{
    const WrittenRecording other(damagedSpec(Version::V502));
    const QByteArray validV502 = fileBytes(other.path());  // a recording too, whose index is whole
    struct Case {
        const char* name;
        std::function<void(const QString& path, const QByteArray& original)> change;
        QString refusal;  // what the repair says, the file's size put in for %1
        std::function<QByteArray(const QByteArray& original)> left;  // the bytes at the path after
        QString reopenRefusal = QString();  // what fixFile says when it opens the path again, when other
    } cases[] = {
        {"a text file moved onto the path",
         [](const QString& path, const QByteArray&) { replaceWith(path, QByteArray(28844, 't')); },
         "another file has taken the place of the one that was checked",
         [](const QByteArray&) { return QByteArray(28844, 't'); }},
        {"another recording moved onto the path",
         [&](const QString& path, const QByteArray&) { replaceWith(path, validV502); },
         "another file has taken the place of the one that was checked",
         [&](const QByteArray&) { return validV502; }},
        {"cut short", [](const QString& path, const QByteArray&) { truncateFile(path, 20012); },
         "the file changed after it was checked: it is 20,012 bytes long, not %1",
         [](const QByteArray& original) { return original.left(20012); }},
        {"its header rewritten in place",
         [](const QString& path, const QByteArray&) { patchFile(path, 8, "ROGUE"); },
         "the file's header changed after it was checked",
         [](const QByteArray& original) {
             QByteArray b = original;
             b.replace(8, 5, "ROGUE");
             return b;
         }},
        {"deleted", [](const QString& path, const QByteArray&) { QFile::remove(path); },
         "the file is no longer there: No such file or directory",
         [](const QByteArray&) { return QByteArray(); },
         "cannot open for writing: No such file or directory"},
    };
    for (Version version : {Version::V502, Version::V710, Version::V800}) {
        for (const Case& c : cases) {
            for (bool reopening : {false, true}) {
                SCOPED_TRACE(recwriter::versionName(version).toStdString() + ", " + c.name +
                             (reopening ? ", reopened by fixFile" : ", opened once"));
                const WrittenRecording rec(damagedSpec(version));
                const QString path = rec.path();
                const QByteArray original = fileBytes(path);
                const QString refusal = reopening && !c.reopenRefusal.isEmpty() ? c.reopenRefusal : c.refusal;
                const QString expected = refusal.contains("%1")
                    ? refusal.arg(QLocale(QLocale::English).toString(original.size()))
                    : refusal;
                QString said;
                if (reopening) {
                    said = repairByReopening(path, [&](const QString& p) { c.change(p, original); });
                } else {
                    const RewriteHookGuard hook(atBegin([&](const QString& p) { c.change(p, original); }));
                    const RecordingRepair repair = repairRecording(path);
                    EXPECT_EQ(repair.outcome, RecordingRepair::Outcome::Failed);
                    said = repair.reason;
                }
                EXPECT_EQ(said, expected);
                EXPECT_TRUE(fileBytes(path) == c.left(original)) << "the file at the path was written";
                EXPECT_FALSE(QFile::exists(path + ".new"));
            }
        }
    }
}

// Without a change in between, the same repair goes through, and a second one has nothing to do.
TEST(RepairTarget, AnUnchangedFileIsRepairedOnceAndThenHasNothingToRepair)
{
    for (Version version : {Version::V500, Version::V502, Version::V510, Version::V700, Version::V800}) {
        SCOPED_TRACE(recwriter::versionName(version).toStdString());
        const WrittenRecording rec(damagedSpec(version));
        const QByteArray damaged = fileBytes(rec.path());
        const RecordingRepair first = repairRecording(rec.path());
        ASSERT_EQ(first.outcome, RecordingRepair::Outcome::Repaired) << first.reason.toStdString();
        const QByteArray repaired = fileBytes(rec.path());
        EXPECT_EQ(repaired.size(), damaged.size());
        EXPECT_NE(repaired, damaged);
        ReaderPtr reader = openReader(rec.path());
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->indexEntryCount(), 5);

        const RecordingRepair second = repairRecording(rec.path());
        EXPECT_EQ(second.outcome, RecordingRepair::Outcome::NothingToRepair);
        EXPECT_EQ(second.reason, "the index and the length in the file are those of its frames");
        EXPECT_TRUE(fileBytes(rec.path()) == repaired);
    }
}

// The formats whose index a repair does not rebuild: nothing is written, and the repair says so.
TEST(RepairTarget, FormatsWithoutARebuildableIndexHaveNothingToRepair)
{
    const struct {
        Version version;
        const char* reason;
    } cases[] = {
        {Version::V400, "V400 recordings have no index that a repair rebuilds"},
        {Version::V401, "V401 recordings have no index that a repair rebuilds"},
        {Version::V402, "V402 recordings have no index that a repair rebuilds"},
        {Version::V120_101, "V120 recordings have no index that a repair rebuilds"},
        {Version::V120_102, "V120 recordings have no index that a repair rebuilds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(recwriter::versionName(c.version).toStdString());
        const WrittenRecording rec(damagedSpec(c.version));
        const QByteArray before = fileBytes(rec.path());
        const RecordingRepair repair = repairRecording(rec.path());
        EXPECT_EQ(repair.outcome, RecordingRepair::Outcome::NothingToRepair);
        EXPECT_EQ(repair.reason, c.reason);
        EXPECT_TRUE(fileBytes(rec.path()) == before);
    }
}

// A write or a sync the storage refuses: the system's own words, and the file as it was.
TEST(RepairTarget, AFailedWriteOrSyncSaysWhatTheSystemSaid)
{
    const struct {
        RecordingFile::RewriteStep step;
        int error;
        QString reason;
    } cases[] = {
        {RecordingFile::RewriteStep::Reserve, ENOSPC, "no room to write the index: No space left on device"},
        {RecordingFile::RewriteStep::Write, EIO,
         "cannot write the index: Input/output error; the file was left as it was"},
        {RecordingFile::RewriteStep::Sync, EIO,
         "cannot write the index: Input/output error; the file was left as it was"},
        {RecordingFile::RewriteStep::Sync, EDQUOT,
         "cannot write the index: Disk quota exceeded; the file was left as it was"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        const WrittenRecording rec(damagedSpec(Version::V502));
        const QByteArray before = fileBytes(rec.path());
        int failures = 0;
        // The step fails once; putting the old bytes back then goes through.
        const RewriteHookGuard hook([&](RecordingFile::RewriteStep step, const QString&) {
            return step == c.step && failures++ == 0 ? c.error : 0;
        });
        const RecordingRepair repair = repairRecording(rec.path());
        EXPECT_EQ(repair.outcome, RecordingRepair::Outcome::Failed);
        EXPECT_EQ(repair.reason, c.reason);
        EXPECT_TRUE(fileBytes(rec.path()) == before) << "the file was changed";
    }
}
