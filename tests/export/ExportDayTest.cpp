// `vexa export` on sample days: a range inside one recording and one across two, H.264 and H.265,
// 4 and 8 channels, with voice, to AVI and to MP4. Every output file is checked with FFmpeg's own
// tools: codec, frame count and voice stream (ffprobe), a clean decode (ffmpeg -f null), and a
// seek into the middle that shows the picture stamped with the right second. Also the refusals
// (among them a range where nothing can be read, which leaves no file) and a day with broken
// recordings, which are left out with a message.
#include "MediaCheck.h"
#include "support/VexaRun.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "export/ChannelWriter.h"
#include "export/ExportJob.h"
#include "tools/samplegen/SampleCard.h"
#include "tools/samplegen/TestPattern.h"
#include "tools/samplegen/VideoEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>

namespace {

using recwriter::Version;
using samplegen::RecordingPlan;

constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr int kFps = 10;

RecordingPlan plan(Version version, const QDate& day, const QTime& start, int seconds, int channels)
{
    RecordingPlan p;
    p.version = version;
    p.start = QDateTime(day, start, Qt::UTC);
    p.seconds = seconds;
    p.frameRates.assign(size_t(channels), kFps);
    p.width = kWidth;
    p.height = kHeight;
    p.codec = recwriter::isH265(version) ? samplegen::VideoCodec::H265 : samplegen::VideoCodec::H264;
    p.alarmField = recwriter::isOneChannelPerFile(version) ? "00" : "01";
    p.folder = day.toString("yyyyMMdd");
    return p;
}

const QDate kH264Day(2026, 12, 12);
const QDate kH265Day(2026, 12, 13);
const QDate kEightDay(2026, 12, 14);
const QDate kBrokenDay(2026, 12, 15);
const QDate kMixedDay(2026, 12, 16);

// The card of this binary: written once.
struct Card {
    QTemporaryDir dir;
    QString error;

    Card()
    {
        const std::vector<RecordingPlan> plans = {
            plan(Version::V710, kH264Day, QTime(10, 0, 0), 6, 4),
            plan(Version::V710, kH264Day, QTime(10, 0, 6), 6, 4),
            plan(Version::V720, kH265Day, QTime(10, 0, 0), 6, 4),
            plan(Version::V600, kEightDay, QTime(10, 0, 0), 5, 8),
            plan(Version::V710, kBrokenDay, QTime(10, 0, 0), 6, 4),
            plan(Version::V710, kBrokenDay, QTime(10, 0, 12), 6, 4),
            plan(Version::V710, kBrokenDay, QTime(10, 0, 18), 6, 4),
            plan(Version::V710, kMixedDay, QTime(10, 0, 0), 4, 4),
            plan(Version::V800, kMixedDay, QTime(10, 0, 4), 4, 8),
        };
        for (const RecordingPlan& p : plans) {
            if (!samplegen::writePlannedRecording(p, dir.path(), 2, &error))
                return;
        }
        breakDay();
    }

    // 10:00:06 holds noise under recording names; 10:00:12 is cut off after 60 % of its bytes.
    void breakDay()
    {
        const QDir folder(dir.filePath(kBrokenDay.toString("yyyyMMdd")));
        std::mt19937 random(11);
        for (int c = 1; c <= 4; ++c) {
            QFile noise(folder.filePath(QStringLiteral("H264_20261215_100006_N%1_00.264").arg(c)));
            QByteArray bytes(20000, '\0');
            for (char& b : bytes)
                b = char(random());
            if (!noise.open(QIODevice::WriteOnly) || noise.write(bytes) != bytes.size())
                error = "cannot write noise";
            QFile cut(folder.filePath(QStringLiteral("H264_20261215_100012_N%1_00.264").arg(c)));
            if (!cut.resize(cut.size() * 6 / 10))
                error = "cannot cut";
        }
    }
};

Card& card()
{
    static Card c;
    return c;
}

testsupport::VexaRun vexaExport(const QStringList& arguments)
{
    return testsupport::runVexa(QStringList{"export"} + arguments);
}

struct ExportCase {
    const char* name;
    QDate day;
    QTime from, to;
    int channels;
    const char* codec;
    int frames;       // per channel
    double seekTo;    // seconds into the file
    int stampSecond;  // the second of its recording that the picture there shows
};

const ExportCase kCases[] = {
    // 10:00:01 to 10:00:04: three seconds and the first picture of the fourth.
    {"InsideOneRecording", kH264Day, QTime(10, 0, 1), QTime(10, 0, 4), 4, "h264", 31, 1.55, 2},
    // Seconds 3 to 5 of the first recording, then 0 to 2 and one picture of the second's.
    {"AcrossTwoRecordings", kH264Day, QTime(10, 0, 3), QTime(10, 0, 9), 4, "h264", 61, 4.55, 1},
    {"H265", kH265Day, QTime(10, 0, 1), QTime(10, 0, 5), 4, "hevc", 41, 2.55, 3},
    {"EightChannels", kEightDay, QTime(10, 0, 0), QTime(10, 0, 4), 8, "h264", 41, 2.55, 2},
};

class ExportDayTest : public ::testing::TestWithParam<std::tuple<ExportCase, ExportFormat>> { };

TEST_P(ExportDayTest, EveryFilePlaysDecodesAndSeeks)
{
    ASSERT_TRUE(card().error.isEmpty()) << card().error.toStdString();
    const ExportCase& c = std::get<0>(GetParam());
    const ExportFormat format = std::get<1>(GetParam());
    QTemporaryDir out;
    const testsupport::VexaRun r =
        vexaExport({"--day", c.day.toString("yyyy-MM-dd"), "--from", c.from.toString("hh:mm:ss"), "--to",
                    c.to.toString("hh:mm:ss"), "--format", format == ExportFormat::Mp4 ? "mp4" : "avi",
                    card().dir.path(), out.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const int start = secondOfDay(c.from.hour(), c.from.minute(), c.from.second());
    for (int channel = 1; channel <= c.channels; ++channel) {
        const QString path = QDir(out.path()).filePath(exportFileName(c.day, start, channel, format));
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(r.outText().contains(path));
        const exporttest::Probe p = exporttest::probe(path);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        EXPECT_EQ(p.videoCodec, QLatin1String(c.codec));
        EXPECT_EQ(p.videoFrames, c.frames);
        EXPECT_EQ(p.width, kWidth);
        EXPECT_EQ(p.height, kHeight);
        EXPECT_EQ(p.audioCodec, QLatin1String(format == ExportFormat::Mp4 ? "aac" : "pcm_s16le"));
        EXPECT_EQ(p.sampleRate, 8000);
        EXPECT_EQ(exporttest::decodeErrors(path), QString());
        samplegen::PatternStamp stamp;
        QString error;
        ASSERT_TRUE(exporttest::stampAt(path, c.seekTo, kWidth, kHeight, &stamp, &error))
            << error.toStdString();
        EXPECT_EQ(stamp.second, c.stampSecond);
        EXPECT_NEAR(stamp.frame, 6, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(SampleDays, ExportDayTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(ExportFormat::Avi, ExportFormat::Mp4)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                 (std::get<1>(info.param) == ExportFormat::Mp4 ? "Mp4" : "Avi");
                         });

TEST(ExportRefusalTest, RefusesWithAReason)
{
    ASSERT_TRUE(card().error.isEmpty()) << card().error.toStdString();
    QTemporaryDir out;
    QFile file(out.filePath("not-a-folder"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString cardPath = card().dir.path();
    const struct {
        QStringList arguments;
        const char* reason;
    } cases[] = {
        {{"--day", "2026-11-30", "--from", "10:00:00", "--to", "10:00:05", cardPath, out.path()},
         "no recordings"},
        {{"--day", "2026-12-12", "--from", "10:00:05", "--to", "10:00:01", cardPath, out.path()},
         "before it starts"},
        {{"--day", "2026-12-12", "--from", "10:00:00", "--to", "10:00:05", cardPath,
          out.filePath("not-a-folder")},
         "cannot be written"},
        {{"--day", "2026-12-12", "--from", "10:00:00", "--to", "10:00:05", cardPath, out.filePath("missing")},
         "cannot be written"},
        {{"--day", "2026-12-12", "--from", "10:00:00", "--to", "10:00:05", "--channels", "5", cardPath,
          out.path()},
         "does not exist"},
        {{"--day", "2026-12-12", "--from", "10:00:00", "--to", "10:00:05", "--format", "mkv", cardPath,
          out.path()},
         "usage"},
        // 10:00:07 to 10:00:11 lies in the noise recording alone: no channel gets a picture, and
        // none leaves a file behind.
        {{"--day", "2026-12-15", "--from", "10:00:07", "--to", "10:00:11", cardPath, out.path()},
         "nothing was exported"},
        {{"--day", "2026-12-15", "--from", "10:00:07", "--to", "10:00:11", "--channels", "2", "--format",
          "mp4", cardPath, out.path()},
         "channel 2: failed: nothing to export: no picture of channel 2 between 10:00:07 and 10:00:11 could "
         "be read"},
    };
    for (const auto& c : cases) {
        const testsupport::VexaRun r = vexaExport(c.arguments);
        EXPECT_NE(r.exitCode, 0) << c.reason;
        EXPECT_TRUE(r.errText().contains(QLatin1String(c.reason))) << r.err.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"not-a-folder"});
}

// Noise under recording names and a recording cut short: the noise is left out with a message,
// the cut recording gives what it holds, and every file still decodes cleanly.
TEST(ExportRobustnessTest, BrokenRecordingsAreLeftOutWithAMessage)
{
    ASSERT_TRUE(card().error.isEmpty()) << card().error.toStdString();
    for (ExportFormat format : {ExportFormat::Avi, ExportFormat::Mp4}) {
        QTemporaryDir out;
        const testsupport::VexaRun r = vexaExport(
            {"--day", "2026-12-15", "--from", "10:00:00", "--to", "10:00:30", "--channels", "1,3", "--format",
             format == ExportFormat::Mp4 ? "mp4" : "avi", card().dir.path(), out.path()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("H264_20261215_100006_N1_00.264: not a readable recording"))
            << r.err.toStdString();
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);
        for (int channel : {1, 3}) {
            const QString path =
                QDir(out.path()).filePath(exportFileName(kBrokenDay, 36000, channel, format));
            const exporttest::Probe p = exporttest::probe(path);
            ASSERT_TRUE(p.ok) << p.error.toStdString();
            // Both whole recordings (60 pictures each) and a part of the cut one.
            EXPECT_GT(p.videoFrames, 120);
            EXPECT_LT(p.videoFrames, 180);
            EXPECT_EQ(exporttest::decodeErrors(path), QString()) << path.toStdString();
        }
    }
}

// A 4-channel recording followed by an 8-channel one: channel 6 comes from the second alone,
// channel 2 from both.
TEST(ExportRobustnessTest, AChannelMissingFromARecordingStartsWithTheNextThatHasIt)
{
    ASSERT_TRUE(card().error.isEmpty()) << card().error.toStdString();
    QTemporaryDir out;
    const testsupport::VexaRun r =
        vexaExport({"--day", "2026-12-16", "--from", "10:00:00", "--to", "10:00:30", "--channels", "2,6",
                    card().dir.path(), out.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const struct {
        int channel, frames;
    } expected[] = {{2, 8 * kFps}, {6, 4 * kFps}};
    for (const auto& e : expected) {
        const QString path =
            QDir(out.path()).filePath(exportFileName(kMixedDay, 36000, e.channel, ExportFormat::Avi));
        const exporttest::Probe p = exporttest::probe(path);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        EXPECT_EQ(p.videoFrames, e.frames) << e.channel;
        EXPECT_EQ(p.width, kWidth);
        EXPECT_EQ(p.audioCodec, QStringLiteral("pcm_s16le"));
        EXPECT_EQ(exporttest::decodeErrors(path), QString()) << path.toStdString();
    }
}

// ---- the MP4 time line of a recording with a gap ----

struct QuietListener : ExportListener {
    void fileNamed(int, const QString& path) override { written = path; }
    void stepDone(int, int) override { }
    void fileDone(int) override { ++done; }
    void fileFailed(int, const QString&) override { }
    void notice(int, const QString&) override { }
    void allDone() override { }
    QString written;
    int done = 0;
};

// Four seconds at 10 pictures a second with pictures 15 to 24 missing: the MP4 keeps the second
// without pictures, so the pictures after it come at their own time.
TEST(ExportTimeLineTest, AGapInTheRecordingKeepsItsLengthInTheMp4)
{
    QTemporaryDir dir;
    recwriter::RecordingSpec spec;
    spec.version = Version::V402;
    spec.startTime = QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0), Qt::UTC);
    spec.seconds = 4;
    spec.channels[0].frameRate = kFps;
    spec.channels[0].width = kWidth;
    spec.channels[0].height = kHeight;
    spec.logFrames = false;
    spec.logPayloads = false;
    const QStringList paths = recwriter::recordingPaths(spec, dir.path(), "H264_20261217_100000_N1_00");
    samplegen::VideoEncoder encoder;
    ASSERT_TRUE(encoder.open(samplegen::VideoCodec::H264, kWidth, kHeight, kFps));
    samplegen::TestPattern pattern(kWidth, kHeight, 1);
    const uint64_t first = recwriter::firstTimestamp(spec);
    int picture = 0;
    const recwriter::FrameSource source = [&](recwriter::Frame& frame) {
        if (picture == 15)
            picture = 25;
        if (picture == 4 * kFps)
            return false;
        samplegen::EncodedPicture encoded;
        if (!encoder.encode(pattern.draw(QTime(10, 0, picture / kFps), {picture / kFps, picture % kFps}),
                            &encoded))
            return false;
        frame.type = recwriter::FrameVideo;
        frame.channel = 1;
        frame.kind = encoded.key ? recwriter::kKeyFrameKind : 0;
        frame.timestampMs = first + uint64_t(picture) * 1000 / kFps;
        frame.payload = encoded.data;
        ++picture;
        return true;
    };
    ASSERT_TRUE(recwriter::writeRecording(spec, paths, source));

    QDayVideo day(spec.startTime.date());
    auto* recording = new QDiskVideo(&day, true, true, QFileInfo(paths[0]).fileName());
    recording->filePaths = paths;
    day.videos.append(recording);
    ExportSettings settings;
    settings.startSecond = 36000;
    settings.stopSecond = 36010;
    settings.folder = dir.path();
    settings.format = ExportFormat::Mp4;
    std::atomic<bool> stop{false};
    QuietListener listener;
    ExportJob(&day, 1, settings, stop, &listener).run();
    ASSERT_EQ(listener.done, 1);

    QProcess probe;
    probe.start("ffprobe",
                {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time", "-of", "csv=p=0",
                 listener.written});
    ASSERT_TRUE(probe.waitForFinished(60000));
    QStringList times = QString::fromLatin1(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(times.size(), 30);
    std::vector<double> pts;
    for (const QString& t : times)
        pts.push_back(t.toDouble());
    std::sort(pts.begin(), pts.end());
    EXPECT_NEAR(pts[14], 1.4, 0.002);
    EXPECT_NEAR(pts[15], 2.5, 0.002);
    EXPECT_NEAR(pts[29], 3.9, 0.002);
    EXPECT_EQ(exporttest::decodeErrors(listener.written), QString());
}

}  // namespace
