// The file-information pass and its workers: lengths, channels and alarm records read from real
// recordings, fix files, the repair of a damaged index, and results dropped by a stop.
#include "catalogue/FileInfoWorkers.h"
#include "catalogue/FileInfoPass.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/RepairCopy.h"
#include "reader/QFileReader.h"
#include "support/TestCard.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Waits (without a deadline that a slow machine could miss) until the spy has count signals.
bool waitForSignals(QSignalSpy& spy, int count)
{
    // Each wait runs the event loop, which delivers the signals queued by the worker threads, and
    // returns early when one arrives. The rounds add up to about a minute at most. The final
    // comparison is for equality, so more signals than expected also fail.
    for (int round = 0; spy.count() < count && round < 600; ++round)
        spy.wait(100);
    return spy.count() == count;
}

// The length according to a reader opened here, independent of the workers, as the value to
// compare their result with. It is -1 when no reader can be made, which keeps that case apart from
// the 0 of a recording whose index is damaged.
int durationByReader(const QString& path)
{
    std::unique_ptr<QFileReader> reader(createFileReader(path, 0, false));
    if (!reader)
        return -1;
    FileInfoRecord info{};
    reader->getFileInfo(&info);
    return int(info.duration);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WorkersFixture : public testing::Test {
protected:
    void SetUp() override { day = std::make_unique<QDayVideo>(QDate(2021, 3, 15)); }

    // A single-file recording starting at 10:mm:00 whose file holds `seconds` seconds.
    QDiskVideo* addSingle(int minute, int seconds, int channels = 2,
                          const std::vector<recwriter::AlarmRecord>& alarms = {}, bool zeroIndex = false)
    {
        // The minute goes into the name as two digits, so each recording gets its own file and its
        // own start, and recordings added with rising minutes are already in time order.
        const QString name = QString::asprintf("H264_20210315_10%02d00_N0_01.264", minute);
        const QString path = dir_.path() + QLatin1Char('/') + name;
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // method returns a pointer.
        EXPECT_TRUE(testcard::writeSingleFile(path, seconds, channels, alarms, zeroIndex));
        QDiskVideo* v = new QDiskVideo(day.get(), false, true, name);
        // The length stays 0, which marks the recording as one whose information has still to be
        // read.
        v->filePath = path;
        day->videos.append(v);
        return v;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // workers go before the recordings they point to and before the folder with the files.
    QTemporaryDir dir_;
    std::unique_ptr<QDayVideo> day;
    FileInfoWorkers workers_;
};

TEST_F(WorkersFixture, ReportsEveryRecordingOnceWithItsInformation)
{
    // Lengths of 3 to 12 s, all different, so a result given to the wrong recording would show.
    for (int i = 0; i < 10; ++i)
        addSingle(i, 3 + i);
    // The spies are attached before the workers start, so that no signal can pass unseen.
    QSignalSpy updated(&workers_, &FileInfoWorkers::eventUpdateFileInfo);
    QSignalSpy fixes(&workers_, &FileInfoWorkers::eventAddFixFile);
    workers_.queueFixFiles(day->videos);
    // All ten count as fix files at this point, since their lengths are still 0.
    EXPECT_EQ(workers_.infoQueueSize(), 10);
    workers_.startWorkers();
    ASSERT_TRUE(waitForSignals(updated, 10));
    workers_.stopWorkers();
    // Delivers anything still waiting in the event queue, so that the count of exactly 10 also
    // rules out late extra reports.
    QCoreApplication::processEvents();
    EXPECT_EQ(updated.count(), 10);
    EXPECT_EQ(fixes.count(), 0);

    QList<QDiskVideo*> reported;
    // qAsConst keeps the loop from detaching the container it walks over. The signal's first
    // argument is the recording's pointer.
    for (const QList<QVariant>& args : qAsConst(updated))
        reported << args.at(0).value<QDiskVideo*>();
    EXPECT_EQ(reported, day->videos) << "in queue order, each once";
    for (QDiskVideo* v : qAsConst(day->videos)) {
        EXPECT_EQ(v->durationSeconds, durationByReader(v->filePath));
        // The comparison with the reader alone would also pass if both found 0, so a lower bound
        // is needed beside it.
        EXPECT_GE(v->durationSeconds, 2);
        EXPECT_EQ(v->channels, 2);
        EXPECT_EQ(v->end, v->start.addSecs(v->durationSeconds));
    }

    // All lengths are plausible now, so none of the ten is a fix file any more.
    workers_.queueFixFiles(day->videos);
    EXPECT_EQ(workers_.infoQueueSize(), 0) << "showing the day again queues only fix files";
}

TEST_F(WorkersFixture, UnreadableRecordingIsReportedAsFixFile)
{
    QDiskVideo* good = addSingle(0, 5);
    QDiskVideo* broken =
        new QDiskVideo(day.get(), false, true, QStringLiteral("H264_20210315_110000_N0_01.264"));
    // No such file exists, so no reader can be made for this recording.
    broken->filePath = dir_.path() + QStringLiteral("/missing.264");
    day->videos.append(broken);
    QSignalSpy updated(&workers_, &FileInfoWorkers::eventUpdateFileInfo);
    QSignalSpy fixes(&workers_, &FileInfoWorkers::eventAddFixFile);
    workers_.queueFixFiles(day->videos);
    workers_.startWorkers();
    // The broken recording also sends eventUpdateFileInfo, so the wait is for 2; eventAddFixFile
    // comes in addition to it, not in its place.
    ASSERT_TRUE(waitForSignals(updated, 2));
    workers_.stopWorkers();
    EXPECT_GE(good->durationSeconds, 2);
    EXPECT_EQ(broken->durationSeconds, 0);
    EXPECT_EQ(broken->end, broken->start);
    ASSERT_EQ(fixes.count(), 1);
    EXPECT_EQ(fixes.at(0).at(0).value<QDiskVideo*>(), broken);
    // The good recording has a plausible length and is left out. The broken one still has length 0
    // and is queued again.
    workers_.queueFixFiles(day->videos);
    EXPECT_EQ(workers_.infoQueueSize(), 1);
}

TEST_F(WorkersFixture, KnownImplausibleLengthIsReportedWithoutReading)
{
    QDiskVideo* oneSecond = addSingle(0, 6);
    // The file really holds 6 s, so a length that stays 1 proves that the file was not read.
    oneSecond->durationSeconds = 1;
    QDiskVideo* tooLong = addSingle(1, 6);
    // 6000 s is implausible as well, but unlike a length of 1 it is read again and replaced by the
    // real length. That is why only the one-second recording is reported as a fix file below.
    tooLong->durationSeconds = 6000;
    QSignalSpy fixes(&workers_, &FileInfoWorkers::eventAddFixFile);
    QSignalSpy updated(&workers_, &FileInfoWorkers::eventUpdateFileInfo);
    workers_.queueFixFiles(day->videos);
    workers_.startWorkers();
    ASSERT_TRUE(waitForSignals(updated, 2));
    workers_.stopWorkers();
    EXPECT_EQ(oneSecond->durationSeconds, 1) << "a length of 1 is known and not read again";
    EXPECT_EQ(tooLong->durationSeconds, durationByReader(tooLong->filePath));
    ASSERT_EQ(fixes.count(), 1);
    EXPECT_EQ(fixes.at(0).at(0).value<QDiskVideo*>(), oneSecond);
}

TEST_F(WorkersFixture, AlarmRecordsAreCopiedOnceAndMakeAnAlarm)
{
    const std::vector<recwriter::AlarmRecord> alarms = {{10, 20, 30}, {11, 21, 31}, {12, 22, 32}};
    QDiskVideo* v = addSingle(0, 5, 4, alarms);
    QDiskVideo* plain = addSingle(1, 5, 4);
    // Called directly on this thread; neither workers nor an event loop take part.
    ASSERT_TRUE(readFileInfo(v));
    ASSERT_TRUE(readFileInfo(plain));
    ASSERT_EQ(v->alarms.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v->alarms.at(i).values[0], alarms[size_t(i)].value1);
        EXPECT_EQ(v->alarms.at(i).values[1], alarms[size_t(i)].value2);
        EXPECT_EQ(v->alarms.at(i).values[2], alarms[size_t(i)].value3);
    }
    EXPECT_TRUE(v->isAlarm());
    EXPECT_FALSE(plain->isAlarm());
    EXPECT_EQ(alarmListRows(v), 3) << "one alarm row per record";
    EXPECT_EQ(alarmListRows(plain), 0);
    // A file set has no record to count: its code decides, giving one row for 05 and none for 00.
    QDiskVideo set(nullptr, true, true, QStringLiteral("H264_20210315_100000_N1_05.264"));
    EXPECT_EQ(alarmListRows(&set), 1);
    QDiskVideo normalSet(nullptr, true, true, QStringLiteral("H264_20210315_100000_N1_00.264"));
    EXPECT_EQ(alarmListRows(&normalSet), 0);
    EXPECT_EQ(v->channels, 4);
    // The records are filled in from the file anew; if they were appended instead, the list would
    // hold 6.
    ASSERT_TRUE(readFileInfo(v));
    EXPECT_EQ(v->alarms.size(), 3) << "reading again replaces the records";
}

TEST_F(WorkersFixture, RepairRebuildsTheIndexAndReadsTheLengthAgain)
{
    QDiskVideo* damaged = addSingle(0, 8, 2, {}, true);
    // Reading succeeds although no length comes out of it: the result tells that the file could be
    // read, not that the recording is whole.
    ASSERT_TRUE(readFileInfo(damaged));
    ASSERT_TRUE(isFixFile(damaged)) << "the zeroed index leaves no length";
    QSignalSpy fixed(&workers_, &FileInfoWorkers::eventFixedFile);
    // The workers are not running yet, so the first request is still waiting when the second one
    // for the same recording is refused.
    EXPECT_TRUE(workers_.queueRepair(damaged));
    EXPECT_FALSE(workers_.queueRepair(damaged)) << "queued once only";
    EXPECT_EQ(workers_.repairQueueSize(), 1);
    workers_.startWorkers();
    ASSERT_TRUE(waitForSignals(fixed, 1));
    workers_.stopWorkers();
    EXPECT_EQ(fixed.at(0).at(0).value<QDiskVideo*>(), damaged);
    EXPECT_FALSE(isFixFile(damaged));
    EXPECT_EQ(damaged->durationSeconds, durationByReader(damaged->filePath));
    EXPECT_EQ(damaged->end, damaged->start.addSecs(damaged->durationSeconds));
}

// Opening follows a link, so for a linked path this gives the bytes of the link's target.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The repair on copies: the copy beside the file (in "Repaired") or in a folder given is rebuilt,
// the recording names the copy from then on, and the original keeps every byte.
TEST_F(WorkersFixture, RepairOnACopyRebuildsTheCopyAndLeavesTheOriginal)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // An empty folder stands for "Repaired" beside the recording. A folder that is given is used
    // directly, without a "Repaired" below it.
    const struct {
        const char* name;
        QString folder;
        QString expectedFolder;
    } cases[] = {{"beside", QString(), dir_.path() + "/Repaired"},
                 {"in a folder", elsewhere.path(), QDir::cleanPath(elsewhere.path())}};
    int minute = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own minute, hence its own damaged file, so the second does not meet
        // one already repaired.
        QDiskVideo* damaged = addSingle(minute++, 8, 2, {}, true);
        ASSERT_TRUE(readFileInfo(damaged));
        ASSERT_TRUE(isFixFile(damaged));
        const QString original = damaged->filePath;
        const QByteArray bytes = contentOf(original);
        // New spies for each case, so that the counts start at zero again.
        QSignalSpy fixed(&workers_, &FileInfoWorkers::eventFixedFile);
        QSignalSpy failed(&workers_, &FileInfoWorkers::eventRepairFailed);
        EXPECT_TRUE(workers_.queueRepair(damaged, FileInfoWorkers::RepairPlace::onCopies(c.folder)));
        workers_.startWorkers();
        ASSERT_TRUE(waitForSignals(fixed, 1));
        workers_.stopWorkers();
        EXPECT_EQ(failed.count(), 0);
        EXPECT_EQ(contentOf(original), bytes) << "the original was changed";
        // The copy keeps the original's file name; only the folder changes.
        const QString copy = c.expectedFolder + "/" + QFileInfo(original).fileName();
        EXPECT_EQ(damaged->filePath, copy);
        EXPECT_FALSE(isFixFile(damaged));
        EXPECT_EQ(damaged->durationSeconds, durationByReader(copy));
        EXPECT_EQ(durationByReader(original), 0) << "the original's index is still the damaged one";
    }
}

// A copy is a new file: a file or a link already where the copy would go is neither written over
// nor written through, and the copies made before are taken away again.
TEST(RepairCopy, NeverWritesOverOrThroughWhatIsThere)
{
    QTemporaryDir card;
    ASSERT_TRUE(card.isValid());
    const QString first = card.filePath("H264_20210315_100000_N1_01.264");
    const QString second = card.filePath("H264_20210315_100000_N1_02.264");
    for (const QString& path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'r'));
    }
    // The folder has to exist before an obstacle can be planted in it, and the copying must cope
    // with finding it there.
    ASSERT_TRUE(QDir(card.path()).mkdir("Repaired"));
    const QString outside = card.filePath("outside.txt");
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    // The obstacle sits where the second copy would go. By then the first copy has been made,
    // which is what lets the test check that it is taken away again.
    const QString secondCopy = repairCopyPath(second, QString());
    // Each case plants its own obstacle and returns whether that worked, so a failed preparation
    // is not mistaken for a result.
    struct Case {
        const char* name;
        std::function<bool()> plant;
    };
    const Case cases[] = {
        {"a file",
         [&] {
             // The return value compares with the 7 characters of "earlier". The file is closed
             // when it goes out of scope, so its content is on disk before the copying starts.
             QFile file(secondCopy);
             return file.open(QIODevice::WriteOnly) && file.write("earlier") == 7;
         }},
        {"a link", [&] { return QFile::link(outside, secondCopy); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the obstacle of the case before; in the first round there is nothing to remove
        // and the result is ignored. Removing a link removes the link itself, not outside.txt.
        QFile::remove(secondCopy);
        ASSERT_TRUE(c.plant());
        // For the link this is the content of outside.txt, so the comparison further down covers
        // writing through it as well.
        const QByteArray planted = contentOf(secondCopy);
        QString failure;
        EXPECT_TRUE(copyForRepair({first, second}, QString(), &failure).isEmpty());
        // The message has to begin with the path that was in the way, in the platform's
        // separators, followed by the system's own error text.
        EXPECT_TRUE(failure.startsWith(QDir::toNativeSeparators(secondCopy) + ": ")) << failure.toStdString();
        EXPECT_TRUE(failure.endsWith("File exists")) << failure.toStdString();
        EXPECT_FALSE(QFile::exists(repairCopyPath(first, QString()))) << "the first copy was left behind";
        EXPECT_EQ(contentOf(secondCopy), planted);
        EXPECT_EQ(contentOf(outside), QByteArray("keep me"));
    }
    // With the obstacle gone the same call succeeds. The copies come back in the order of the
    // originals, which callers need to match one with the other.
    QFile::remove(secondCopy);
    QString failure;
    const QStringList copies = copyForRepair({first, second}, QString(), &failure);
    EXPECT_EQ(copies, QStringList({repairCopyPath(first, QString()), secondCopy}));
    EXPECT_TRUE(failure.isEmpty());
    for (int i = 0; i < copies.size(); ++i)
        EXPECT_EQ(contentOf(copies.at(i)), contentOf(i == 0 ? first : second));
    EXPECT_TRUE(isRepairCopy(copies.first()));
    EXPECT_FALSE(isRepairCopy(first));
}

// A recording moved away after the import: the repair says so and leaves no new file behind.
TEST_F(WorkersFixture, ARepairThatFailsSaysWhyAndCreatesNoFile)
{
    QDiskVideo* damaged = addSingle(0, 8, 2, {}, true);
    ASSERT_TRUE(readFileInfo(damaged));
    const QString movedTo = dir_.path() + "/elsewhere.264";
    // The recording's filePath is not updated, so the repair looks for the file where it no longer
    // is.
    ASSERT_TRUE(QFile::rename(damaged->filePath, movedTo));
    QSignalSpy failed(&workers_, &FileInfoWorkers::eventRepairFailed);
    QSignalSpy fixed(&workers_, &FileInfoWorkers::eventFixedFile);
    workers_.queueRepair(damaged);
    workers_.startWorkers();
    // eventFixedFile arrives although the repair failed: it marks the end of an attempt, not its
    // success. Waiting for it therefore works either way, and eventRepairFailed tells the two
    // apart.
    ASSERT_TRUE(waitForSignals(fixed, 1));
    workers_.stopWorkers();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).value<QDiskVideo*>(), damaged);
    // Compared as std::string so that a mismatch prints as readable text. The last part is the
    // system's message for a missing file.
    EXPECT_EQ(
        failed.at(0).at(1).toString().toStdString(),
        (QDir::toNativeSeparators(damaged->filePath) + ": cannot open for writing: No such file or directory")
            .toStdString());
    // Opening a missing file for writing can create it, so the absence is checked and not just the
    // message.
    EXPECT_FALSE(QFile::exists(damaged->filePath)) << "the repair created the missing file";
    EXPECT_TRUE(isFixFile(damaged));
}

// A repair that leaves the recording damaged: no failure message, and the recording says why,
// in the repair's words, for its row's tool tip; the file is left as it was when there was
// nothing to change.
TEST_F(WorkersFixture, ARecordingThatStaysDamagedSaysWhy)
{
    // A one-second recording of one channel per file (0x402): no index a repair rebuilds.
    const QString oneChannel = dir_.path() + "/H264_20210315_110000_N1_00.264";
    ASSERT_TRUE(testcard::writeChannelFile(oneChannel, 1));
    auto* perChannel = new QDiskVideo(day.get(), false, true, QFileInfo(oneChannel).fileName());
    perChannel->filePath = oneChannel;
    day->videos.append(perChannel);
    // A multi-channel file of one second whose index is gone: rebuilt, and still one second.
    QDiskVideo* short502 = addSingle(0, 1, 2, {}, true);
    // Taken before the repair is queued, to compare with the file afterwards byte by byte.
    const QByteArray before = fileBytes(oneChannel);
    // Both must be fix files beforehand, or their being so after the repair would say nothing
    // about it.
    for (QDiskVideo* v : {perChannel, short502}) {
        ASSERT_TRUE(readFileInfo(v));
        ASSERT_TRUE(isFixFile(v));
    }
    QSignalSpy failed(&workers_, &FileInfoWorkers::eventRepairFailed);
    QSignalSpy fixed(&workers_, &FileInfoWorkers::eventFixedFile);
    // No place is given, so both files are repaired where they are.
    workers_.queueRepair(perChannel);
    workers_.queueRepair(short502);
    workers_.startWorkers();
    ASSERT_TRUE(waitForSignals(fixed, 2));
    workers_.stopWorkers();
    // A recording that stays damaged is not a failed repair: the reason goes to repairNote and no
    // failure is signalled.
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(perChannel->repairNote,
              "nothing to repair: " + QDir::toNativeSeparators(oneChannel) +
                  ": V402 recordings have no index that a repair rebuilds");
    EXPECT_EQ(fileBytes(oneChannel), before);
    // The index is good again, but a recording this short still counts as a fix file, so the note
    // gives the length as the reason.
    EXPECT_TRUE(isFixFile(short502));
    EXPECT_EQ(
        short502->repairNote,
        QString("the index was rebuilt; the recording is %1 seconds long").arg(short502->durationSeconds));
}

// A copy the repair leaves as it was (nothing to repair) is taken away again; the recording keeps
// its file, and its note names that file, not the copy that is gone.
TEST_F(WorkersFixture, ACopyLeftUnrepairedIsTakenAwayAndTheNoteNamesTheOriginal)
{
    const QString oneChannel = dir_.path() + "/H264_20210315_110000_N1_00.264";
    ASSERT_TRUE(testcard::writeChannelFile(oneChannel, 1));
    auto* perChannel = new QDiskVideo(day.get(), false, true, QFileInfo(oneChannel).fileName());
    perChannel->filePath = oneChannel;
    day->videos.append(perChannel);
    ASSERT_TRUE(readFileInfo(perChannel));
    const QByteArray before = fileBytes(oneChannel);
    QSignalSpy fixed(&workers_, &FileInfoWorkers::eventFixedFile);
    // Without a folder the copy goes to "Repaired" beside the recording.
    workers_.queueRepair(perChannel, FileInfoWorkers::RepairPlace::onCopies());
    workers_.startWorkers();
    ASSERT_TRUE(waitForSignals(fixed, 1));
    workers_.stopWorkers();
    EXPECT_EQ(perChannel->filePath, oneChannel);
    EXPECT_EQ(perChannel->repairNote,
              "nothing to repair: " + QDir::toNativeSeparators(oneChannel) +
                  ": V402 recordings have no index that a repair rebuilds");
    // Only files are listed, so the check holds whether or not the emptied folder itself remains.
    EXPECT_TRUE(QDir(dir_.path() + "/Repaired").entryList(QDir::Files).isEmpty());
    EXPECT_EQ(fileBytes(oneChannel), before);
}

TEST_F(WorkersFixture, StopDropsResultsStillOnTheirWay)
{
    QDiskVideo* v = addSingle(0, 5);
    QSignalSpy updated(&workers_, &FileInfoWorkers::eventUpdateFileInfo);
    // Started with an empty queue, so the idle worker also has to notice a recording queued later.
    workers_.startWorkers();
    workers_.queueInfo(v);
    // A recording taken from the queue is read to the end and its result posted before the stop
    // has joined the thread; that result is then on its way but must neither arrive nor change
    // the recording.
    while (workers_.infoQueueSize() > 0)
        QThread::msleep(5);
    workers_.stopWorkers();
    EXPECT_FALSE(workers_.infoRunning());
    EXPECT_FALSE(workers_.repairRunning());
    // A result that survived the stop would be delivered here, which gives the zero count its
    // meaning.
    QCoreApplication::processEvents();
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(v->durationSeconds, 0);

    // Started again, the workers report again.
    workers_.startWorkers();
    // The length is still 0 from the dropped result, and the same recording can be queued again.
    workers_.queueInfo(v);
    ASSERT_TRUE(waitForSignals(updated, 1));
}

TEST_F(WorkersFixture, IdleWorkersStopAndStartAgain)
{
    workers_.startWorkers();
    EXPECT_TRUE(workers_.infoRunning());
    EXPECT_TRUE(workers_.repairRunning());
    workers_.stopWorkers();
    // A second stop, with nothing running, must be harmless, and so must clearing a queue that is
    // already empty.
    workers_.stopWorkers();
    EXPECT_FALSE(workers_.infoRunning());
    workers_.clearInfoQueue();
    QDiskVideo* v = addSingle(0, 4);
    // With the workers stopped nothing takes the recording, so the empty queue below is the work
    // of the clearing alone.
    workers_.queueInfo(v);
    workers_.clearInfoQueue();
    EXPECT_EQ(workers_.infoQueueSize(), 0);
    EXPECT_TRUE(workers_.queueRepair(v));
    workers_.clearRepairQueue();
    EXPECT_EQ(workers_.repairQueueSize(), 0);
    // Clearing must also forget that the recording was queued; otherwise this request would be
    // refused as a duplicate.
    EXPECT_TRUE(workers_.queueRepair(v)) << "queued again once the queue was emptied";
}

}  // namespace

int main(int argc, char** argv)
{
    // Queued signals need an application object and its event loop.
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Core});
}
