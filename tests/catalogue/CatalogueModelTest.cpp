// Days and recordings: name parsing, texts, the alarm decision, finding the recording of a
// moment, channel counts, and opening readers on real recordings.
#include "catalogue/Catalogue.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "reader/QFileReader.h"
#include "support/TestCard.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pins the expected times to local time, because the parsed start is also checked for
// Qt::LocalTime.
QDateTime local(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// One file name and what parsing must give. The start is compared only where validStart is true,
// so the refused names carry a null QDateTime that no check looks at.
struct NameCase {
    const char* name;
    bool validStart;
    QDateTime start;
    const char* alarmCode;
};

TEST(QDiskVideoTest, ParsesStartAndAlarmCodeFromNameFields)
{
    // The name is cut at underscores: the second and third fields give the start, and the fifth,
    // up to the dot, gives the alarm code. The two are judged apart, so
    // H264_2021AB15_103000_N0_01.264 has no valid start but still yields code 01. Days up to
    // 1970-01-01 are refused although QDate accepts them, as are 30 February and hour 25. Missing
    // or empty fields give an empty code, not an error.
    const NameCase cases[] = {
        {"H264_20210315_103000_N0_01.264", true, local(2021, 3, 15, 10, 30, 0), "01"},
        {"H265_20261214_235959_N3_05.265", true, local(2026, 12, 14, 23, 59, 59), "05"},
        {"H264_19700101_103000_N0_01.264", false, QDateTime(), "01"},
        {"H264_19691231_103000_N0_01.264", false, QDateTime(), "01"},
        {"H264_20210315_103000", true, local(2021, 3, 15, 10, 30, 0), ""},
        {"H264_20210315", false, QDateTime(), ""},
        {"H264", false, QDateTime(), ""},
        {"H264_2021AB15_103000_N0_01.264", false, QDateTime(), "01"},
        {"H264_20210230_103000_N0_01.264", false, QDateTime(), "01"},
        {"H264_20210315_256100_N0_01.264", false, QDateTime(), "01"},
        {"H264_20210315_103000_N0_1", true, local(2021, 3, 15, 10, 30, 0), "1"},
        {"H264_20210315_103000__", true, local(2021, 3, 15, 10, 30, 0), ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No day is passed, so parsing must work for a recording that belongs to none.
        QDiskVideo video(nullptr, false, true, QString::fromLatin1(c.name));
        EXPECT_EQ(video.start.isValid(), c.validStart);
        EXPECT_EQ(video.end.isValid(), c.validStart);
        if (c.validStart) {
            EXPECT_EQ(video.start, c.start);
            // The name tells only the start. Until the file's information is read the end equals
            // the start and the length is 0.
            EXPECT_EQ(video.end, video.start);
            EXPECT_EQ(video.start.timeSpec(), Qt::LocalTime);
        }
        EXPECT_EQ(video.alarmCode, QString::fromLatin1(c.alarmCode));
        EXPECT_EQ(video.durationSeconds, 0);
        EXPECT_EQ(video.channels, 0);
        EXPECT_TRUE(video.readers.isEmpty());
    }
}

TEST(QDiskVideoTest, FormatsTimesAndDurations)
{
    QDiskVideo video(nullptr, false, true, QStringLiteral("H264_20210315_103005_N0_01.264"));
    EXPECT_EQ(video.startText(), QStringLiteral("10:30:05"));
    // Seconds since midnight: 36000 + 1800 + 5 = 37805.
    EXPECT_EQ(video.startSecond(), 10 * 3600 + 30 * 60 + 5);
    const struct {
        int seconds;
        const char* text;
    } durations[] = {
        {3725, "1:02:05"}, {0, "0:00:00"}, {90000, "25:00:00"}, {59, "0:00:59"}, {3600, "1:00:00"}};
    // Hours are neither padded nor wrapped at 24: 3725 s is 3600 + 2 * 60 + 5, shown as 1:02:05,
    // and 90000 s is shown as 25:00:00 rather than as a day and an hour.
    for (const auto& d : durations) {
        video.durationSeconds = d.seconds;
        EXPECT_EQ(video.durationText(), QString::fromLatin1(d.text)) << d.seconds;
    }
    // The end text follows the end field, not the start plus the length. The length is still 3600
    // from the last row, yet 10:30:05 plus 70 s gives 10:31:15.
    video.end = video.start.addSecs(70);
    EXPECT_EQ(video.endText(), QStringLiteral("10:31:15"));
}

struct AlarmCase {
    bool multiFile;
    bool alarmCapable;
    const char* code;
    int alarmRecords;
    bool alarm;
};

TEST(QDiskVideoTest, DecidesAlarmByLayoutCodeAndRecords)
{
    // Two rules apply. A file set is decided by its code: 01, 05 and 09 are alarms, while 00, 10,
    // 13, 0A, 1A and an empty code are not. A single file ignores its code and is an alarm once it
    // holds at least one alarm record. Both need alarmCapable, so three records on a recording
    // without it still count as normal.
    const AlarmCase cases[] = {
        {true, true, "05", 0, true},   {true, true, "01", 0, true},    {true, true, "09", 0, true},
        {true, true, "00", 0, false},  {true, true, "10", 0, false},   {true, true, "13", 0, false},
        {true, true, "1A", 0, false},  {true, true, "0A", 0, false},   {true, true, "", 0, false},
        {true, false, "05", 0, false}, {false, true, "05", 0, false},  {false, true, "00", 1, true},
        {false, true, "", 3, true},    {false, false, "05", 3, false},
    };
    for (const AlarmCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.multiFile << c.alarmCapable << c.code << c.alarmRecords);
        const QString name = QStringLiteral("H264_20210315_103000_N1_%1.264").arg(QLatin1String(c.code));
        QDiskVideo video(nullptr, c.multiFile, c.alarmCapable, name);
        // The three values play no part in the decision; only the presence of records does.
        for (int i = 0; i < c.alarmRecords; ++i)
            video.alarms.append(AlarmRecord{{1, 2, 3}});
        EXPECT_EQ(video.isAlarm(), c.alarm);
        EXPECT_EQ(video.kindText(), c.alarm ? QStringLiteral("Alarm") : QStringLiteral("Normal"));
    }
}

// A day of two recordings: 10:00:00 for 10 s and 10:01:00 for 30 s.
class DayFixture : public testing::Test {
protected:
    void SetUp() override
    {
        day = std::make_unique<QDayVideo>(QDate(2021, 3, 15));
        // The order of adding matters: the tests expect this recording at index 0 and the next at
        // index 1.
        first_ = add("H264_20210315_100000_N0_01.264", 10);
        second_ = add("H264_20210315_100100_N0_01.264", 30);
    }
    // Adds a recording without a file behind it. The start comes from the name, and the length and
    // end are set by hand together, since changing one does not update the other.
    QDiskVideo* add(const char* name, int seconds)
    {
        QDiskVideo* v = new QDiskVideo(day.get(), false, true, QString::fromLatin1(name));
        v->durationSeconds = seconds;
        v->end = v->start.addSecs(seconds);
        day->videos.append(v);
        return v;
    }
    std::unique_ptr<QDayVideo> day;
    QDiskVideo* first_ = nullptr;
    QDiskVideo* second_ = nullptr;
};

TEST_F(DayFixture, SeekToFindsTheCoveringRecording)
{
    EXPECT_EQ(day->seekTo(10 * 3600 + 5), first_);
    EXPECT_EQ(day->current, first_);
    EXPECT_EQ(day->seekTo(10 * 3600 + 10), first_) << "the end second still belongs to the recording";
    EXPECT_EQ(day->seekTo(10 * 3600 + 60), second_);
    EXPECT_EQ(day->currentIndex, 1);
    // 10:00:30 lies in the gap from 10:00:10 to 10:01:00. A miss returns null but leaves current
    // and currentIndex on the last hit, so a caller must look at the returned pointer to learn
    // whether the moment is covered.
    EXPECT_EQ(day->seekTo(10 * 3600 + 30), nullptr) << "between the recordings";
    EXPECT_EQ(day->current, second_);
    EXPECT_EQ(day->currentIndex, 1);
    EXPECT_EQ(day->seekTo(9 * 3600), nullptr);
    // Seeking backwards works too, and the start second belongs to the recording just as the end
    // second does.
    EXPECT_EQ(day->seekTo(10 * 3600), first_);
    EXPECT_EQ(day->currentIndex, 0);
}

TEST_F(DayFixture, SortsByStartAndReportsLastEnd)
{
    // Puts the later recording first, so that the sort has something to do.
    day->videos.swapItemsAt(0, 1);
    day->sortByStart();
    ASSERT_EQ(day->videos.size(), 2);
    EXPECT_EQ(day->videos.at(0), first_);
    // The last recording starts at 10:01:00 and runs 30 s, so the day ends at 10:01:30, which is
    // second 36090.
    EXPECT_EQ(day->lastEndSecond(), 10 * 3600 + 60 + 30);
    EXPECT_TRUE(QDayVideo::lessByStart(first_, second_));
    EXPECT_FALSE(QDayVideo::lessByStart(second_, first_));
    EXPECT_EQ(day->dateText(), QStringLiteral("2021-03-15"));
    // A day without recordings answers 0 to both questions instead of reading from an empty list.
    QDayVideo empty(QDate(2021, 3, 16));
    EXPECT_EQ(empty.lastEndSecond(), 0);
    EXPECT_EQ(empty.maxChannelCount(), 0);
}

TEST_F(DayFixture, MaxChannelCountTakesSetSizeOrFileChannels)
{
    first_->channels = 2;
    EXPECT_EQ(day->maxChannelCount(), 2);
    // A file set counts one channel per path, whatever its channels field says: that is still 0
    // here, yet four paths outdo the 2 channels of the single file. The paths need not exist, as
    // only their number is used.
    second_->multiFile = true;
    second_->filePaths = QStringList{"a", "b", "c", "d"};
    EXPECT_EQ(day->maxChannelCount(), 4);
    // Nothing has called seekTo, so current is still null and the frame rate falls back to 0.
    EXPECT_EQ(day->frameRate(0), 0) << "no current recording";
}

TEST(CatalogueTest, SortsDaysByDateText)
{
    // A day without a valid date must sort ahead of the real ones, and the last day of 2020 ahead
    // of March 2021.
    DayList days{new QDayVideo(QDate(2021, 3, 16)), new QDayVideo(QDate(2020, 12, 31)),
                 new QDayVideo(QDate()), new QDayVideo(QDate(2021, 3, 15))};
    sortDays(days);
    ASSERT_EQ(days.size(), 4);
    EXPECT_FALSE(days.at(0)->date.isValid());
    EXPECT_EQ(days.at(1)->date, QDate(2020, 12, 31));
    EXPECT_EQ(days.at(2)->date, QDate(2021, 3, 15));
    EXPECT_EQ(days.at(3)->date, QDate(2021, 3, 16));
    // Year * 10000 + month * 100 + day: 20210000 + 300 + 15.
    EXPECT_EQ(dateMarkValue(QDate(2021, 3, 15)), 20210315);
    // The days were made with new and this is the only place the test gives them up. The list has
    // to end up empty so that no pointer to a deleted day stays in it.
    deleteDays(days);
    EXPECT_TRUE(days.isEmpty());
}

// Real recordings on disk, opened through the reader factory.
class ReadersFixture : public testing::Test {
protected:
    QString path(const char* name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(name); }
    QTemporaryDir dir_;
};

TEST_F(ReadersFixture, SingleFileOpensOneReaderPerChannel)
{
    const QString file = path("H264_20210315_100000_N0_01.264");
    ASSERT_TRUE(testcard::writeSingleFile(file, 6, 4));
    QDayVideo day(QDate(2021, 3, 15));
    QDiskVideo* video = new QDiskVideo(&day, false, true, QStringLiteral("H264_20210315_100000_N0_01.264"));
    day.videos.append(video);
    video->filePath = file;
    video->durationSeconds = 6;

    ASSERT_TRUE(video->openReaders());
    ASSERT_EQ(video->readers.size(), 4);
    // Readers are indexed from 0 while their channels count from 1, so reader(0) delivers channel
    // 1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(video->reader(i)->channel(), i + 1);
    // An index past either end of the list gives null.
    EXPECT_EQ(video->reader(4), nullptr);
    EXPECT_EQ(video->reader(-1), nullptr);
    EXPECT_EQ(video->end, video->start.addSecs(6));

    // The lists hold pointers, so equality means the very same reader objects are kept, not equal
    // new ones.
    const QList<QFileReader*> before = video->readers;
    EXPECT_TRUE(video->openReaders());
    EXPECT_EQ(video->readers, before) << "a second call opens nothing";

    // The frame rate and picture size are asked of the day's current recording, which this seek
    // sets.
    EXPECT_EQ(day.seekTo(10 * 3600 + 2), video);
    EXPECT_EQ(day.frameRate(0), 0)
        << "the day's channel count of a single file is known only from its information";
    video->channels = 4;
    EXPECT_EQ(day.frameRate(0), 5);
    EXPECT_EQ(day.videoWidth(3), 352);
    EXPECT_EQ(day.videoHeight(3), 288);
    EXPECT_EQ(day.videoWidth(4), 0) << "beyond the day's channels";

    // Closing drops the readers but keeps the recording in the day.
    day.closeAll();
    EXPECT_TRUE(video->readers.isEmpty());
    EXPECT_EQ(day.videos.size(), 1);
}

TEST_F(ReadersFixture, FileSetOpensMembersInOrderAndSkipsBrokenOnes)
{
    const QString a = path("H264_20210315_100000_N1_01.264");
    const QString b = path("H264_20210315_100000_N2_01.264");
    const QString broken = path("H264_20210315_100000_N3_01.264");
    ASSERT_TRUE(testcard::writeChannelFile(a, 4));
    ASSERT_TRUE(testcard::writeChannelFile(b, 4));
    ASSERT_TRUE(testcard::writeFile(dir_.path(), QStringLiteral("H264_20210315_100000_N3_01.264"), 500));
    QDiskVideo video(nullptr, true, true, QStringLiteral("H264_20210315_100000_N1_01.264"));
    // The unreadable file stands in the middle, so skipping it moves the later one up: b is third
    // in the paths but becomes reader(1). The channel count still follows the paths and stays 3,
    // so a reader's index need not match its path's index.
    video.filePaths = QStringList{a, broken, b};
    ASSERT_TRUE(video.openReaders());
    ASSERT_EQ(video.readers.size(), 2);
    EXPECT_EQ(video.reader(0)->path(), a);
    EXPECT_EQ(video.reader(1)->path(), b);
    EXPECT_EQ(video.firstFile(), a);
    EXPECT_EQ(video.channelCount(), 3);
}

TEST_F(ReadersFixture, UnreadableRecordingOpensNothing)
{
    ASSERT_TRUE(testcard::writeFile(dir_.path(), QStringLiteral("H264_20210315_100000_N0_01.264"), 500));
    QDiskVideo video(nullptr, false, true, QStringLiteral("H264_20210315_100000_N0_01.264"));
    video.filePath = path("H264_20210315_100000_N0_01.264");
    EXPECT_FALSE(video.openReaders());
    EXPECT_TRUE(video.readers.isEmpty());
    // The first attempt found a file that is no recording; this one finds no file. Both must fail
    // the same way.
    video.filePath = path("missing.264");
    EXPECT_FALSE(video.openReaders());
}

}  // namespace
