// `vexa scan`: the JSON catalogue of a card, with and without the day filter and the information
// pass, and its refusals.
#include "support/TestCard.h"
#include "support/VexaRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The exit code starts at -1, which is none of the codes the tests expect from the tool (0, 1 and
// 2).
struct ScanRun {
    int exitCode = -1;
    QJsonObject json;
};

// Puts the subcommand in front of the arguments and parses what the tool printed. Output that is
// not a JSON object gives an empty object rather than an error, so the tests check the exit code
// before they look inside.
ScanRun runScan(const QStringList& arguments)
{
    const testsupport::VexaRun run = testsupport::runVexa(QStringList{QStringLiteral("scan")} + arguments);
    return {run.exitCode, QJsonDocument::fromJson(run.out).object()};
}

// A card written out of order on purpose of the checks: the later day before the earlier one,
// 09:00 before 08:00 and channel file N2 before N1, spread over folders. The order of the listing
// can then come neither from the order of writing nor from the folders.
class ScanFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Two records, the number the information pass has to report for the 09:00 recording.
        const std::vector<recwriter::AlarmRecord> alarms = {{1, 2, 3}, {4, 5, 6}};
        ASSERT_TRUE(testcard::writeSingleFile(at("day2/H264_20210316_090000_N0_01.264"), 6, 4, alarms));
        ASSERT_TRUE(testcard::writeSingleFile(at("day2/H264_20210316_080000_N0_01.264"), 5, 2));
        // This file and the next share date, time and code and differ in N2 and N1, so they form
        // one recording although they lie in different folders.
        ASSERT_TRUE(testcard::writeChannelFile(at("z/H264_20210315_103000_N2_05.264"), 4));
        ASSERT_TRUE(testcard::writeChannelFile(at("a/H264_20210315_103000_N1_05.264"), 4));
        // The last argument zeroes the index, which makes this the one recording without a
        // readable length.
        ASSERT_TRUE(testcard::writeSingleFile(at("H264_20210315_100000_N0_01.264"), 3, 1, {}, true));
        // Not a recording by its name; it must not show up in the listing.
        ASSERT_TRUE(testcard::writeFile(dir_.path(), QStringLiteral("notes.txt"), 500));
    }
    QString at(const QString& relativePath) const { return dir_.path() + QLatin1Char('/') + relativePath; }
    QTemporaryDir dir_;
};

// A value that is missing or no array gives an empty list, so the comparison fails instead of the
// test crashing.
QStringList strings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& v : value.toArray())
        list << v.toString();
    return list;
}

TEST_F(ScanFixture, ListsDaysAndRecordingsInOrder)
{
    const ScanRun run = runScan({dir_.path()});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonArray days = run.json.value(QStringLiteral("days")).toArray();
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days.at(0).toObject().value("date").toString(), QStringLiteral("2021-03-15"));
    EXPECT_EQ(days.at(1).toObject().value("date").toString(), QStringLiteral("2021-03-16"));

    const QJsonArray first = days.at(0).toObject().value("recordings").toArray();
    // Three files belong to this day, but the two channel files count as one recording.
    ASSERT_EQ(first.size(), 2);
    const QJsonObject single = first.at(0).toObject();
    EXPECT_EQ(single.value("start").toString(), QStringLiteral("2021-03-15T10:00:00"));
    EXPECT_FALSE(single.value("multiFile").toBool());
    EXPECT_TRUE(single.value("alarmCapable").toBool());
    EXPECT_EQ(single.value("alarmCode").toString(), QStringLiteral("01"));
    EXPECT_EQ(strings(single.value("files")), QStringList{at("H264_20210315_100000_N0_01.264")});
    EXPECT_FALSE(single.contains("duration")) << "information only with --info";

    const QJsonObject set = first.at(1).toObject();
    EXPECT_EQ(set.value("start").toString(), QStringLiteral("2021-03-15T10:30:00"));
    EXPECT_TRUE(set.value("multiFile").toBool());
    EXPECT_EQ(set.value("alarmCode").toString(), QStringLiteral("05"));
    // The N1 file comes first although it was written second. The extra parentheses keep the macro
    // from taking the comma inside the braces as the start of another argument.
    EXPECT_EQ(strings(set.value("files")),
              (QStringList{at("a/H264_20210315_103000_N1_05.264"), at("z/H264_20210315_103000_N2_05.264")}));

    const QJsonArray second = days.at(1).toObject().value("recordings").toArray();
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second.at(0).toObject().value("start").toString(), QStringLiteral("2021-03-16T08:00:00"));
    EXPECT_EQ(second.at(1).toObject().value("start").toString(), QStringLiteral("2021-03-16T09:00:00"));
}

TEST_F(ScanFixture, InfoAddsLengthChannelsAndAlarms)
{
    const ScanRun run = runScan({QStringLiteral("--info"), dir_.path()});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonArray days = run.json.value(QStringLiteral("days")).toArray();
    ASSERT_EQ(days.size(), 2);
    const QJsonArray first = days.at(0).toObject().value("recordings").toArray();
    const QJsonArray second = days.at(1).toObject().value("recordings").toArray();
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(second.size(), 2);

    const QJsonObject damaged = first.at(0).toObject();
    EXPECT_TRUE(damaged.value("fixFile").toBool()) << "its index was zeroed";
    const QJsonObject set = first.at(1).toObject();
    // One channel for each of the two files in the set.
    EXPECT_EQ(set.value("channels").toInt(), 2);
    // The alarm comes from the code alone; the set has no alarm records, as the next check shows.
    EXPECT_TRUE(set.value("isAlarm").toBool()) << "a file set with code 05";
    EXPECT_EQ(set.value("alarms").toInt(), 0);

    const QJsonObject plain = second.at(0).toObject();
    EXPECT_EQ(plain.value("channels").toInt(), 2);
    // Only a lower bound for the 5 s written, so the exact length the reader works out does not
    // matter here.
    EXPECT_GE(plain.value("duration").toInt(), 2);
    EXPECT_FALSE(plain.value("fixFile").toBool());
    EXPECT_FALSE(plain.value("isAlarm").toBool());
    // Both recordings of this day carry code 01, yet only this one is an alarm: for a single file
    // the two records decide, not the code.
    const QJsonObject alarm = second.at(1).toObject();
    EXPECT_EQ(alarm.value("channels").toInt(), 4);
    EXPECT_EQ(alarm.value("alarms").toInt(), 2);
    EXPECT_TRUE(alarm.value("isAlarm").toBool());
}

TEST_F(ScanFixture, DateAndWindowFilter)
{
    // The window closes one second before the file set starts at 10:30:00, so of the day's two
    // recordings only the one at 10:00:00 is left.
    const ScanRun run =
        runScan({"--date", "2021-03-15", "--from", "10:00:00", "--to", "10:29:59", dir_.path()});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonArray days = run.json.value(QStringLiteral("days")).toArray();
    ASSERT_EQ(days.size(), 1);
    const QJsonArray recordings = days.at(0).toObject().value("recordings").toArray();
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_EQ(recordings.at(0).toObject().value("start").toString(), QStringLiteral("2021-03-15T10:00:00"));

    // Without --from and --to the whole day is taken, and the other day is still left out.
    const ScanRun wholeDay = runScan({"--date", "2021-03-16", dir_.path()});
    ASSERT_EQ(wholeDay.exitCode, 0);
    EXPECT_EQ(wholeDay.json.value("days").toArray().size(), 1);
}

TEST_F(ScanFixture, RefusesBadArgumentsAndMissingFolders)
{
    // In order: no folder, month 13, a time without a date, hour 25, an unknown option and two
    // folders. Each is an error in the arguments and ends with code 2.
    const QStringList bad[] = {
        {},
        {"--date", "2021-13-01", dir_.path()},
        {"--from", "10:00:00", dir_.path()},
        {"--date", "2021-03-15", "--to", "25:00:00", dir_.path()},
        {"--bogus", dir_.path()},
        {dir_.path(), dir_.path()},
    };
    for (const QStringList& args : bad)
        EXPECT_EQ(runScan(args).exitCode, 2) << args.join(' ').toStdString();
    // The arguments are well formed but the folder does not exist, which is told apart by code 1.
    EXPECT_EQ(runScan({at("missing")}).exitCode, 1);
    // This folder holds only the N1 file. One file of a set is enough for a successful scan that
    // lists its day.
    const ScanRun empty = runScan({at("a")});
    ASSERT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.json.value("days").toArray().size(), 1);
}

// The card of the report: days in folders 20261201, "20261202_" + GBK "京A" and 20261203. All three
// are listed, the file under the GBK folder is opened for its information and its path reads
// as it should.
TEST(ScanTool, FolderNamesThatAreNotUtf8)
{
    QTemporaryDir dir;
    // The bytes BE A9 are not valid UTF-8. The literal is split before the A because a hex escape
    // takes in every hex digit that follows, and A is one.
    const QByteArray folders[] = {"20261201",
                                  "20261202_\xBE\xA9"
                                  "A",
                                  "20261203"};
    for (int i = 0; i < 3; ++i) {
        const QByteArray folder = QFile::encodeName(dir.path()) + '/' + folders[i];
        // The system call takes the name as bytes. A QString would be encoded on the way to the
        // disk and could not carry these bytes unchanged.
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        // Written through a plain name, then moved under the GBK folder byte by byte.
        const QString name = QString::asprintf("H264_202612%02d_083000_N0_01.264", i + 1);
        ASSERT_TRUE(testcard::writeSingleFile(dir.path() + '/' + name, 4, 2));
        const QByteArray target = folder + '/' + QFile::encodeName(name);
        ASSERT_EQ(::rename(QFile::encodeName(dir.path() + '/' + name).constData(), target.constData()), 0);
    }
    const ScanRun run = runScan({QStringLiteral("--info"), dir.path()});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonArray days = run.json.value(QStringLiteral("days")).toArray();
    ASSERT_EQ(days.size(), 3);
    // The second of the three days is the one whose folder has the GBK name.
    const QJsonObject middle =
        days.at(1).toObject().value(QStringLiteral("recordings")).toArray().at(0).toObject();
    // A length is available only if the file was opened through the folder's real bytes, so this
    // checks more than the listing does. The recording was written with 4 s.
    EXPECT_GE(middle.value(QStringLiteral("duration")).toInt(), 3) << "the file under the folder opens";
    // The bytes E4 BA AC are the UTF-8 form of the character that the folder name holds as BE A9,
    // so the path is reported decoded and not as the bytes on disk.
    EXPECT_EQ(strings(middle.value(QStringLiteral("files"))),
              QStringList{dir.path() +
                          QString::fromUtf8("/20261202_\xE4\xBA\xAC"
                                            "A/H264_20261202_083000_N0_01.264")});
}

}  // namespace
