// The card walk: which names are recordings, grouping into days and recordings, the day and time
// filter, linked folders, unreadable folders, stopping, and the path reports.
#include "catalogue/CardWalk.h"
#include "catalogue/FileInfoPass.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "platform/FileNames.h"
#include "support/TestCard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Expected moments are built in the machine's own time zone, so the comparisons hold only if the
// digits in a file name are read as local wall-clock time and not as UTC.
QDateTime local(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// A condition that lets every day and time through. The date and time fields are left as
// SearchCondition makes them, so tests that need a window build their own condition.
SearchCondition allTimeIn(const QString& path)
{
    SearchCondition c;
    c.path = path;
    c.allTime = true;
    return c;
}

// Every recording of the catalogue, in day and walk order.
QList<QDiskVideo*> allVideos(const DayList& days)
{
    // These are the same pointers the days hold, not copies, so the list must not be used after
    // deleteDays() on those days.
    QList<QDiskVideo*> videos;
    for (const QDayVideo* day : days)
        videos += day->videos;
    return videos;
}

// Googletest makes a new fixture object for each test, so each one starts with an empty card
// folder and an empty day list. A CardWalk writes its results through the pointer to days_, which
// is why they can still be examined when the walk object is gone.
class WalkFixture : public testing::Test {
protected:
    // DayList holds plain pointers, so the days need an explicit delete. This covers what a walk
    // added as well as a day that a test created with new and appended to days_ itself.
    void TearDown() override { deleteDays(days_); }
    // The default of 200 bytes lies above the size limit that the name table pins down (100 is
    // refused, 101 accepted), so a test that gives only a name gets a file large enough to count.
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    void file(const QString& relativePath, qint64 size = 200)
    {
        ASSERT_TRUE(testcard::writeFile(dir_.path(), relativePath, size)) << relativePath.toStdString();
    }
    QString at(const QString& relativePath) const { return dir_.path() + QLatin1Char('/') + relativePath; }
    // Returns what run() returns and drops the walk object. Tests that need a path listener, the
    // skipped folders, the dates held or the find functions construct their own CardWalk instead.
    bool walk(const SearchCondition& condition)
    {
        CardWalk w(condition, &days_);
        return w.run();
    }
    bool walkAll() { return walk(allTimeIn(dir_.path())); }

    QTemporaryDir dir_;
    DayList days_;
};

// One file name and size with the result expected from walking a card that holds just that file.
// The fields after accepted are compared only when the file is accepted, so in refused rows they
// carry no meaning.
struct NameCase {
    const char* name;
    qint64 size;
    bool accepted;
    bool multiFile;
    // False in the accepted rows whose names begin with upper-case HAY or VVS, true in the other
    // accepted rows.
    bool alarmCapable;
    QDateTime start;  // invalid: the recording has no valid start
    QDate day;        // the date of the day it is grouped under
};

// Names other than .tac pass at 30 characters: .264 is accepted where .26 and .2645 are not. The
// digit after N tells a single file (0) from a set member (1, 2). In an H264_ name that digit is
// at index 22, while in the hay_ name index 22 holds an underscore, which fits its expected
// multiFile. The .tac names carry date and time in the fifth underscore-separated field. An
// accepted name with an impossible moment, such as second 61 or date 21000000, has no start and
// goes under the day without a date.
const NameCase kNameCases[] = {
    {"H264_20210315_103000_N0_01.264", 101, true, false, true, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"H264_20210315_103000_N0_01.264", 100, false, false, true, QDateTime(), QDate()},
    {"H264_20210315_103000_N1_01.264", 5000, true, true, true, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"h264_20210315_103000_N0_01.264", 200, true, false, true, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"H265_20210315_103000_N0_01.265", 200, true, false, true, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"QRWN_20210315_103000_N0_01.mp4", 200, true, false, true, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"XXXX_20210315_103000_N0_01.DAT", 200, true, false, true, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"XXXX_20210315_103000_N0_01.dat", 200, true, false, true, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"XXXX_20210315_103000_N0_01.mp4", 200, false, false, true, QDateTime(), QDate()},
    {"H264_20210315_103000_N0_01.26", 200, false, false, true, QDateTime(), QDate()},
    {"H264_20210315_103000_N0_01.2645", 200, false, false, true, QDateTime(), QDate()},
    {"HAY_20210315_103000_N0_012.264", 200, true, false, false, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"VVS_20210315_103000_N2_012.264", 200, true, true, false, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"HAY_00000000_103000_N0_012.264", 200, true, false, false, QDateTime(), QDate()},
    // Lower-case "hay" passes the name test but is read with the long-prefix positions.
    // Its own name fields still give the recording a start; the walk's invalid moment files it
    // under the day without a date.
    {"hay_20210315_103000_N0_012.264", 200, true, true, true, local(2021, 3, 15, 10, 30, 0), QDate()},
    {"H264_00000000_103000_N0_01.264", 200, false, false, true, QDateTime(), QDate()},
    {"H264_21000001_103000_N0_01.264", 200, false, false, true, QDateTime(), QDate()},
    {"H264_21000000_103000_N0_01.264", 200, true, false, true, QDateTime(), QDate()},
    {"H264_20210315_103061_N0_01.264", 200, true, false, true, QDateTime(), QDate()},
    {"cam_a_b_c_20210315103000_x.tac", 200, true, false, true, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"cam_a_b_c_20210315103000.tac", 200, true, false, true, local(2021, 3, 15, 10, 30, 0),
     QDate(2021, 3, 15)},
    {"cam_a_b_20210315103000.tac", 200, false, false, true, QDateTime(), QDate()},
    {"cam_a_b_c_00000000103000.tac", 200, false, false, true, QDateTime(), QDate()},
};

// The name rules give the same result whether or not the per-file diagnostic line is written
// (which changes the order in which the walk looks at size and name).
class NameRulesTest : public WalkFixture, public testing::WithParamInterface<bool> {
protected:
    // The debug rule is chosen by the test parameter, so the whole name table runs once with the
    // diagnostic line and once without it.
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(GetParam() ? QStringLiteral("default.debug=true")
                                                    : QStringLiteral("default.debug=false"));
    }
    void TearDown() override
    {
        // Logging filter rules apply to the whole process, so they are reset here; otherwise the
        // setting would leak into tests that run later.
        QLoggingCategory::setFilterRules(QString());
        WalkFixture::TearDown();
    }
};

TEST_P(NameRulesTest, AcceptsNamesBySchemeLengthSizeAndDate)
{
    // Each name gets its own card and its own day list. Many rows share the start 10:30:00 on 15
    // March 2021, and in one common catalogue they would be merged into a single recording.
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(testing::Message() << c.name << " size " << c.size);
        QTemporaryDir card;
        ASSERT_TRUE(testcard::writeFile(card.path(), QString::fromLatin1(c.name), c.size));
        DayList found;
        CardWalk walk(allTimeIn(card.path()), &found);
        EXPECT_TRUE(walk.run());
        const QList<QDiskVideo*> videos = allVideos(found);
        // This must be an ASSERT because first() below is not allowed on an empty list.
        ASSERT_EQ(videos.size(), c.accepted ? 1 : 0);
        if (c.accepted) {
            const QDiskVideo* v = videos.first();
            const QString path = card.path() + QLatin1Char('/') + QLatin1String(c.name);
            EXPECT_EQ(v->multiFile, c.multiFile);
            EXPECT_EQ(v->alarmCapable, c.alarmCapable);
            EXPECT_EQ(v->start.isValid(), c.start.isValid());
            if (c.start.isValid()) {
                EXPECT_EQ(v->start, c.start);
            }
            EXPECT_EQ(v->day->date, c.day);
            EXPECT_EQ(v->files(), QStringList{path});
        }
        // This list is local to the loop, so the fixture's TearDown() does not free it.
        deleteDays(found);
    }
}

INSTANTIATE_TEST_SUITE_P(DiagnosticsOnAndOff, NameRulesTest, testing::Bool());

// The walk goes a, b, c/d, c and then the files at the top. Folder a creates the day of the 15th,
// b joins the recording started there, c/d adds the 17th, the file in c goes back to the 15th, and
// the top-level file adds the 16th last.
TEST_F(WalkFixture, GroupsFilesIntoDaysAndRecordings)
{
    file("b/H264_20210315_103000_N1_01.264");
    file("a/H264_20210315_103000_N2_02.264");
    file("H264_20210316_080000_N0_01.264");
    file("c/H264_20210315_110000_N0_01.264");
    file("c/d/H264_20210317_000001_N0_01.264");
    file("notes.txt");
    ASSERT_TRUE(walkAll());

    ASSERT_EQ(days_.size(), 3);
    // Days come in the order the walk first met them: folders first, then by name.
    EXPECT_EQ(days_.at(0)->date, QDate(2021, 3, 15));
    EXPECT_EQ(days_.at(1)->date, QDate(2021, 3, 17));
    // The 16th comes after the 17th although it is earlier, because its file lies at the top level
    // and files are taken after the folders beside them. The day list is not sorted by date.
    EXPECT_EQ(days_.at(2)->date, QDate(2021, 3, 16));
    ASSERT_EQ(days_.at(0)->videos.size(), 2);
    // Parts N1 and N2 lie in different folders but share one start, and that start is what makes
    // them one recording. A set lists its members in filePaths, while a single file uses filePath.
    const QDiskVideo* set = days_.at(0)->videos.at(0);
    EXPECT_TRUE(set->multiFile);
    EXPECT_EQ(set->start, local(2021, 3, 15, 10, 30, 0));
    EXPECT_EQ(set->filePaths,
              (QStringList{at("a/H264_20210315_103000_N2_02.264"), at("b/H264_20210315_103000_N1_01.264")}))
        << "members are kept sorted by path";
    EXPECT_EQ(set->day, days_.at(0));
    EXPECT_EQ(days_.at(0)->videos.at(1)->filePath, at("c/H264_20210315_110000_N0_01.264"));
}

// Two single files (N0) with the same start do not form a set. They share one catalogue entry, and
// the file from folder b, walked after a, replaces the path from a.
TEST_F(WalkFixture, SameStartTwiceKeepsTheFileFoundLast)
{
    file("a/H264_20210315_103000_N0_01.264");
    file("b/H264_20210315_103000_N0_02.264");
    ASSERT_TRUE(walkAll());
    const QList<QDiskVideo*> videos = allVideos(days_);
    ASSERT_EQ(videos.size(), 1);
    EXPECT_EQ(videos.first()->filePath, at("b/H264_20210315_103000_N0_02.264"));
}

TEST_F(WalkFixture, FindsRecordingsAlreadyInTheCatalogue)
{
    // The catalogue is filled by hand before the walk is constructed, as if an earlier walk had
    // left it. Appending the day to days_ also hands it over to TearDown() for deletion.
    QDayVideo* day = new QDayVideo(QDate(2021, 3, 15));
    QDiskVideo* existing = new QDiskVideo(day, true, true, QStringLiteral("H264_20210315_103000_N1_01.264"));
    existing->filePaths = QStringList{QStringLiteral("/elsewhere/x")};
    day->videos.append(existing);
    days_.append(day);
    file("H264_20210315_103000_N2_01.264");
    file("H264_20210315_113000_N0_01.264");

    CardWalk w(allTimeIn(dir_.path()), &days_);
    // The lookups have to work before run(), on the entries that were already in the list.
    EXPECT_EQ(w.findVideoByStart(local(2021, 3, 15, 10, 30, 0)), existing);
    EXPECT_EQ(w.findDay(QDate(2021, 3, 15)), day);
    EXPECT_EQ(w.findDay(QDate(2021, 3, 16)), nullptr);
    ASSERT_TRUE(w.run());
    ASSERT_EQ(days_.size(), 1);
    EXPECT_EQ(day->videos.size(), 2);
    // The N2 file has the start of the existing set, so it is added to that object beside the path
    // already there, giving two. The 11:30 file has a new start and becomes the second recording
    // of the same day.
    EXPECT_EQ(existing->filePaths.size(), 2);
    EXPECT_EQ(w.findVideoByStart(local(2021, 3, 15, 11, 30, 0)), day->videos.at(1));
    // A start is matched to the second: 11:30:01 does not find the recording of 11:30:00.
    EXPECT_EQ(w.findVideoByStart(local(2021, 3, 15, 11, 30, 1)), nullptr);
}

struct FilterCase {
    const char* name;
    bool kept;
};

// Both ends of the window belong to it: 10:00:00 and 10:30:00 are kept, 09:59:59 and 10:30:01 are
// not. The file of the 16th has a time inside the window and is dropped for its day alone. The HAY
// name checks that the filter also reads the shorter prefix correctly.
TEST_F(WalkFixture, KeepsOnlyTheChosenDayAndTimeWindow)
{
    const FilterCase cases[] = {
        {"H264_20210315_100000_N0_01.264", true},  {"H264_20210315_103000_N0_01.264", true},
        {"H264_20210315_103001_N0_01.264", false}, {"H264_20210315_095959_N0_01.264", false},
        {"H264_20210316_101500_N0_01.264", false}, {"HAY_20210315_101500_N0_012.264", true},
    };
    for (const FilterCase& c : cases)
        file(QString::fromLatin1(c.name));
    SearchCondition condition;
    condition.path = dir_.path();
    condition.allTime = false;
    condition.date = QDate(2021, 3, 15);
    condition.startTime = QTime(10, 0, 0);
    condition.stopTime = QTime(10, 30, 0);
    ASSERT_TRUE(walk(condition));

    QStringList kept;
    for (const QDiskVideo* v : allVideos(days_))
        kept << QFileInfo(v->filePath).fileName();
    for (const FilterCase& c : cases)
        EXPECT_EQ(kept.contains(QLatin1String(c.name)), c.kept) << c.name;
}

// The walk of a window tells the first and last days the folder holds, the days outside the
// window too; files too small to be recordings do not count.
TEST_F(WalkFixture, TellsTheFirstAndLastDaysTheFolderHolds)
{
    file("H264_20210315_100000_N0_01.264");
    file("a/H264_20210312_235959_N0_01.264");
    file("b/H264_20210320_000000_N0_01.264");
    // At 50 bytes this file is below the size limit. If it counted, the first date would be 1
    // March instead of 12 March.
    file("H264_20210301_100000_N0_01.264", 50);
    SearchCondition condition;
    condition.path = dir_.path();
    condition.date = QDate(2021, 4, 1);
    condition.startTime = QTime(0, 0, 0);
    condition.stopTime = QTime(0, 59, 59);
    CardWalk w(condition, &days_);
    ASSERT_TRUE(w.run());
    // No file falls on 1 April, so nothing is catalogued, yet the dates below are still known.
    // They are gathered from recordings the filter turns away, not from the day list.
    EXPECT_TRUE(days_.isEmpty());
    EXPECT_EQ(w.firstDateHeld(), QDate(2021, 3, 12));
    EXPECT_EQ(w.lastDateHeld(), QDate(2021, 3, 20));

    QTemporaryDir empty;
    condition.path = empty.path();
    CardWalk none(condition, &days_);
    ASSERT_TRUE(none.run());
    // Without any recording there is no date to give, and callers get an invalid QDate that they
    // must check for.
    EXPECT_FALSE(none.firstDateHeld().isValid());
    EXPECT_FALSE(none.lastDateHeld().isValid());
}

// A recording's repaired copy in the "Repaired" folder beside it stands in its place, for a
// single file and for the members of a set, whichever the walk meets first.
TEST_F(WalkFixture, RepairedCopyStandsInTheOriginalsPlace)
{
    // Folders are walked before the files beside them, so these copies are met before their
    // originals. Under the plain rule that the file found last wins, the original would push the
    // copy out again, so copies need a rule of their own.
    file("H264_20210315_100000_N0_01.264");
    file("Repaired/H264_20210315_100000_N0_01.264");
    file("x/H264_20210315_110000_N1_01.264");
    file("x/Repaired/H264_20210315_110000_N1_01.264");
    file("x/H264_20210315_110000_N2_02.264");
    file("x/Repaired/H264_20210315_110000_N2_02.264");
    // This recording has no copy and must keep its own path.
    file("y/H264_20210315_120000_N0_01.264");
    ASSERT_TRUE(walkAll());
    const QList<QDiskVideo*> videos = allVideos(days_);
    ASSERT_EQ(videos.size(), 3);
    QHash<QTime, const QDiskVideo*> byStart;
    for (const QDiskVideo* v : videos)
        byStart.insert(v->start.time(), v);
    EXPECT_EQ(byStart.value(QTime(10, 0))->filePath, at("Repaired/H264_20210315_100000_N0_01.264"));
    EXPECT_EQ(byStart.value(QTime(11, 0))->filePaths,
              (QStringList{at("x/Repaired/H264_20210315_110000_N1_01.264"),
                           at("x/Repaired/H264_20210315_110000_N2_02.264")}));
    EXPECT_EQ(byStart.value(QTime(12, 0))->filePath, at("y/H264_20210315_120000_N0_01.264"));
}

// The file's date and the condition name the same day, and the window spans all of it, so the time
// filter gives no reason to drop the file. The expected result is still an empty catalogue from a
// walk that succeeds.
TEST_F(WalkFixture, ConditionYearBelowOneThousandMatchesNothing)
{
    file("H264_09990101_100000_N0_01.264");
    SearchCondition condition;
    condition.path = dir_.path();
    condition.date = QDate(999, 1, 1);
    condition.startTime = QTime(0, 0, 0);
    condition.stopTime = QTime(23, 59, 59);
    ASSERT_TRUE(walk(condition));
    EXPECT_TRUE(days_.isEmpty());
}

TEST_F(WalkFixture, LinkedFoldersAreNotFollowed)
{
    file("card/H264_20210315_100000_N0_01.264");
    file("outside/H264_20210315_110000_N0_01.264");
    // The three folder links cover a link to the folder itself, to a folder above it and to a
    // folder outside the walk. Following the first two could send the walk round in circles, and
    // the third would bring in the 11:00 recording.
    ASSERT_TRUE(QFile::link(at("card"), at("card/loop")));
    ASSERT_TRUE(QFile::link(dir_.path(), at("card/up")));
    ASSERT_TRUE(QFile::link(at("outside"), at("card/elsewhere")));
    ASSERT_TRUE(QFile::link(at("card/H264_20210315_100000_N0_01.264"),
                            at("card/link_H264_20210315_120000_N0_01.264")));
    CardWalk w(allTimeIn(at("card")), &days_);
    ASSERT_TRUE(w.run());
    QStringList found;
    for (const QDiskVideo* v : allVideos(days_))
        found << v->filePath;
    found.sort();
    EXPECT_EQ(found, (QStringList{at("card/H264_20210315_100000_N0_01.264")}))
        << "the link to a file has a name of 39 characters and is not a recording";
}

// The link is judged by its own name and catalogued under its own path, not the target's. The
// target data.bin does not have a recording's name, so exactly one entry is expected.
TEST_F(WalkFixture, LinkToFileWithRecordingNameCounts)
{
    file("store/data.bin", 300);
    ASSERT_TRUE(QFile::link(at("store/data.bin"), at("H264_20210315_120000_N0_01.264")));
    ASSERT_TRUE(walkAll());
    ASSERT_EQ(allVideos(days_).size(), 1);
    EXPECT_EQ(allVideos(days_).first()->filePath, at("H264_20210315_120000_N0_01.264"));
}

TEST_F(WalkFixture, UnreadableFolderIsSkipped)
{
    // Root can read a folder whatever its permission bits say, so the folder would not be
    // unreadable and the test would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not apply to root";
    file("locked/H264_20210315_100000_N0_01.264");
    file("open/H264_20210315_110000_N0_01.264");
    ASSERT_TRUE(QFile::setPermissions(at("locked"), QFileDevice::Permissions()));
    // The result is stored and checked only after the permissions are restored. An ASSERT that
    // returned in between would leave a folder that QTemporaryDir cannot empty.
    const bool ok = walkAll();
    QFile::setPermissions(at("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(ok);
    ASSERT_EQ(allVideos(days_).size(), 1);
    EXPECT_EQ(allVideos(days_).first()->filePath, at("open/H264_20210315_110000_N0_01.264"));
}

// Folders nested deeper than the system's longest path cannot be reached by their path; they are
// skipped and the walk goes on with the rest of the card.
TEST_F(WalkFixture, FoldersBeyondTheLongestPathAreSkipped)
{
    // Thirty levels of 200 characters plus a slash make 6030 bytes, beyond the 4096 that Linux
    // allows for a path. The tree therefore has to be built by stepping into each level and using
    // relative names.
    const QByteArray level(200, 'a');
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    int depth = 0;
    for (; depth < 30; ++depth) {
        if (mkdir(level.constData(), 0755) != 0 || chdir(level.constData()) != 0)
            break;
    }
    QFile deep(QStringLiteral("H264_20210315_090000_N0_01.264"));
    const bool wroteDeep = deep.open(QIODevice::WriteOnly) && deep.write(QByteArray(200, 'x')) == 200;
    deep.close();
    // The working directory belongs to the whole process, so it is put back before the first
    // ASSERT that could leave the test early.
    QDir::setCurrent(before);
    ASSERT_EQ(depth, 30);
    ASSERT_TRUE(wroteDeep);
    file("b/H264_20210315_100000_N0_01.264");

    CardWalk w(allTimeIn(dir_.path()), &days_);
    EXPECT_TRUE(w.run());
    const QList<QDiskVideo*> videos = allVideos(days_);
    ASSERT_EQ(videos.size(), 1);
    EXPECT_EQ(videos.first()->filePath, at("b/H264_20210315_100000_N0_01.264"));
    // Only one folder is reported although more lie beneath it: the walk gives up at the first one
    // it cannot reach and never learns of the rest.
    ASSERT_EQ(w.skippedFolders().size(), 1) << "what could not be reached is reported";
    EXPECT_TRUE(w.skippedFolders().first().startsWith(at(QString::fromLatin1(level))));
    // The temporary folder cannot remove a tree this deep by path.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), at(QString::fromLatin1(level))});
}

// Recorders name folders after the vehicle in their own code page: the walk keeps such names as
// bytes, so the recordings under them are found, their paths open, and they read as GB18030.
TEST_F(WalkFixture, FolderNamesThatAreNotUtf8AreWalkedAndOpened)
{
    // This comes before the first decodeName() because the bytes BE A9 are not valid UTF-8, and
    // the test later expects encodeName() to return exactly the same bytes.
    useByteExactFileNames();
    // The literal is split before the A because a hex escape takes every hex digit that follows;
    // unsplit, \xA9A would be read as one escape.
    const QByteArray gbk("20261202_\xBE\xA9"
                         "A");  // "京A" in GBK
    const QString gbkFolder = QFile::decodeName(gbk);
    const QStringList folders{"20261201", gbkFolder, "20261203"};
    for (int i = 0; i < folders.size(); ++i) {
        ASSERT_TRUE(QDir().mkpath(at(folders[i])));
        const QString name = QString::asprintf("H264_202612%02d_083000_N0_01.264", i + 1);
        ASSERT_TRUE(testcard::writeSingleFile(at(folders[i] + '/' + name), 4, 2));
    }
    CardWalk w(allTimeIn(dir_.path()), &days_);
    ASSERT_TRUE(w.run());
    EXPECT_TRUE(w.skippedFolders().isEmpty());
    ASSERT_EQ(days_.size(), 3) << "a day was lost behind the folder name";
    // The folders are walked in name order, so the day at index 1 is the one under the GBK folder.
    QDiskVideo* middle = days_.at(1)->videos.first();
    EXPECT_EQ(QFile::encodeName(middle->filePath),
              QFile::encodeName(dir_.path()) + '/' + gbk + "/H264_20261202_083000_N0_01.264");
    ASSERT_TRUE(readFileInfo(middle)) << "the file under the folder opens";
    EXPECT_GE(middle->durationSeconds, 3);
    EXPECT_TRUE(readableFileName(middle->filePath)
                    .contains(QString::fromUtf8("/20261202_\xE4\xBA\xAC"
                                                "A/")));
}

// A folder that vanishes (or cannot be read) between the listing of its parent and its own walk
// is skipped alone; the walk goes on with the folders after it.
TEST_F(WalkFixture, FolderThatVanishesIsSkippedAlone)
{
    file("a/H264_20210315_090000_N0_01.264");
    file("b/H264_20210315_100000_N0_01.264");
    file("c/H264_20210315_110000_N0_01.264");
    CardWalk w(allTimeIn(dir_.path()), &days_);
    // An interval of 0 reports every path. The report for b comes after its parent was listed and
    // before b itself is read, so deleting the folder inside the listener hits exactly that gap.
    w.setPathListener(
        [&](const QString& path) {
            if (path == at("b"))
                QDir(at("b")).removeRecursively();
        },
        0);
    EXPECT_TRUE(w.run());
    QStringList found;
    for (QDiskVideo* v : allVideos(days_))
        found << v->filePath;
    EXPECT_EQ(found,
              (QStringList{at("a/H264_20210315_090000_N0_01.264"), at("c/H264_20210315_110000_N0_01.264")}));
    EXPECT_EQ(w.skippedFolders(), QStringList{at("b")});
}

// Far deeper than the walk has descriptors: it holds none per level, so a recording 1,100
// folders down is found with only 64 descriptors to spare.
TEST_F(WalkFixture, VeryDeepTreeIsWalkedWithFewDescriptors)
{
    // At two characters a level the path is about 2200 characters, well within the longest path
    // Linux allows. Only the number of open descriptors can stop this walk.
    constexpr int kDepth = 1100;
    QByteArray relative;
    for (int i = 0; i < kDepth; ++i)
        relative += "d/";
    ASSERT_TRUE(QDir().mkpath(at(QString::fromLatin1(relative))));
    file(QString::fromLatin1(relative) + "H264_20210315_090000_N0_01.264");
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit low = before;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again after the walk without special rights.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    CardWalk w(allTimeIn(dir_.path()), &days_);
    const bool ok = w.run();
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(w.skippedFolders().isEmpty());
    ASSERT_EQ(allVideos(days_).size(), 1);
    EXPECT_TRUE(allVideos(days_).first()->filePath.endsWith("d/d/H264_20210315_090000_N0_01.264"));
}

// The kernel's virtual folders hold no recordings and change while they are read: the walk never
// enters them, even when it is asked to start there.
TEST_F(WalkFixture, KernelFoldersAreNeverEntered)
{
    for (const char* root : {"/proc", "/sys", "/dev"}) {
        SCOPED_TRACE(root);
        if (!QFileInfo(QString::fromLatin1(root)).isDir())
            continue;
        CardWalk w(allTimeIn(QString::fromLatin1(root)), &days_);
        int reports = 0;
        w.setPathListener([&](const QString&) { ++reports; }, 0);
        // Declining to enter a kernel folder counts as a successful walk that finds nothing,
        // unlike a missing start folder, for which run() returns false.
        EXPECT_TRUE(w.run());
        EXPECT_EQ(reports, 0) << "a path below the folder was looked at";
        EXPECT_TRUE(w.skippedFolders().isEmpty());
    }
    EXPECT_TRUE(days_.isEmpty());
}

TEST_F(WalkFixture, MissingFolderEndsTheWalk)
{
    EXPECT_FALSE(walk(allTimeIn(at("missing"))));
    EXPECT_TRUE(days_.isEmpty());
    file("H264_20210315_100000_N0_01.264");
    EXPECT_FALSE(walk(allTimeIn(at("H264_20210315_100000_N0_01.264")))) << "a file is not a folder";
}

TEST_F(WalkFixture, StopKeepsWhatWasFound)
{
    const int kFiles = 20;
    // The seconds run from 00 to 19, so each file has a start of its own and none are merged. The
    // count of recordings then equals the count of files handled.
    for (int i = 0; i < kFiles; ++i)
        file(QString::asprintf("H264_20210315_1000%02d_N0_01.264", i));
    CardWalk w(allTimeIn(dir_.path()), &days_);
    int reports = 0;
    w.setPathListener(
        [&](const QString&) {
            // The stop is requested from inside the listener at the fifth path. That file is still
            // catalogued and no sixth path is reported, so both counts are 5, and run() still
            // returns true.
            if (++reports == 5)
                w.requestStop();
        },
        0);
    EXPECT_TRUE(w.run());
    EXPECT_TRUE(w.finished());
    EXPECT_TRUE(w.stopRequested());
    EXPECT_EQ(reports, 5);
    EXPECT_EQ(allVideos(days_).size(), 5) << "the entry at hand when the stop came is finished";
}

TEST_F(WalkFixture, ReportsPathsNoMoreOftenThanAsked)
{
    file("a/H264_20210315_100000_N0_01.264");
    file("H264_20210315_110000_N0_01.264");
    file("readme.txt");
    QStringList everyPath;
    {
        CardWalk w(allTimeIn(dir_.path()), &days_);
        w.setPathListener([&](const QString& p) { everyPath << p; }, 0);
        ASSERT_TRUE(w.run());
    }
    // Folders and files that are not recordings are reported too, but the start folder itself is
    // not.
    EXPECT_EQ(everyPath,
              (QStringList{at("a"), at("a/H264_20210315_100000_N0_01.264"),
                           at("H264_20210315_110000_N0_01.264"), at("readme.txt")}));
    // The second walk fills the same list and must start from an empty one, or the final count of
    // two recordings would not speak for that walk alone.
    deleteDays(days_);

    int throttled = 0;
    CardWalk w(allTimeIn(dir_.path()), &days_);
    w.setPathListener([&](const QString&) { ++throttled; }, 3600 * 1000);
    ASSERT_TRUE(w.run());
    // The first path is reported at once, and the interval is far longer than the walk, so the
    // other three are held back. Holding back reports must not affect the catalogue, which still
    // gets both recordings.
    EXPECT_EQ(throttled, 1);
    EXPECT_EQ(allVideos(days_).size(), 2);
}

}  // namespace
