// `vexa export` on sample days: a range inside one recording and one across two, H.264 and H.265,
// 4 and 8 channels, with voice, to AVI and to MP4. Every output file is checked with FFmpeg's own
// tools: codec, frame count and voice stream (ffprobe), a clean decode (ffmpeg -f null), and a
// seek into the middle that shows the picture stamped with the right second. Then a table of the
// cases an investigator meets (a codec change, recordings cut short or unreadable, the channels
// of a mixed day, ranges past midnight, an empty range, existing files and links, the H.265
// code, the GPS track), each run through ffprobe and ffmpeg, and the refusals.
#include "ExportCard.h"
#include "MediaCheck.h"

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
#include <functional>
#include <memory>

namespace {

using namespace exporttest;
using recwriter::Version;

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
                    card().path(), out.path()});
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
    const QString cardPath = card().path();
    const struct {
        QStringList arguments;
        const char* reason;
        int exitCode;
    } cases[] = {
        {{"--day", "2026-11-30", "--from", "10:00:00", "--to", "10:00:05", cardPath, out.path()},
         "no recordings",
         kExitFailed},
        {{"--day", "2026-12-12", "--from", "10:00:05", "--to", "10:00:01", cardPath, out.path()},
         "before it starts",
         kExitUsage},
        {{"--day", "2026-12-12", "--from", "10:00:00", "--to", "10:00:05", cardPath,
          out.filePath("not-a-folder")},
         "cannot be written",
         kExitFailed},
        {{"--day", "2026-12-12", "--from", "10:00:00", "--to", "10:00:05", cardPath, out.filePath("missing")},
         "cannot be written",
         kExitFailed},
        {{"--day", "2026-12-12", "--from", "10:00:00", "--to", "10:00:05", "--channels", "5", cardPath,
          out.path()},
         "does not exist",
         kExitUsage},
        {{"--day", "2026-12-12", "--from", "10:00:00", "--to", "10:00:05", "--format", "mkv", cardPath,
          out.path()},
         "usage",
         kExitUsage},
        // 10:00:07 to 10:00:11 lies in the noise recording alone: no channel gets a picture, and
        // none leaves a file behind.
        {{"--day", "2026-12-15", "--from", "10:00:07", "--to", "10:00:11", cardPath, out.path()},
         "nothing was exported",
         kExitFailed},
        {{"--day", "2026-12-15", "--from", "10:00:07", "--to", "10:00:11", "--channels", "2", "--format",
          "mp4", cardPath, out.path()},
         "channel 2: failed: nothing to export: no picture of channel 2 between 10:00:07 and 10:00:11 could "
         "be read",
         kExitFailed},
    };
    for (const auto& c : cases) {
        const testsupport::VexaRun r = vexaExport(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.reason;
        EXPECT_TRUE(r.errText().contains(QLatin1String(c.reason))) << r.err.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"not-a-folder"});
}

TEST(ExportRefusalTest, HelpNamesEveryExitCode)
{
    const testsupport::VexaRun r = vexaExport({"--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* text : {"usage: vexa export --day", "--overwrite", "2 bad usage", "4 failed",
                             "5 incomplete", "6 stopped by SIGINT, SIGTERM or SIGHUP"})
        EXPECT_TRUE(r.outText().contains(QLatin1String(text))) << text << "\n" << r.out.toStdString();
}

// ---- the cases of an export an investigator can trust ----

struct FileExpect {
    QString name;
    const char* codec;  // "h264", "hevc"; "gpx" for a track
    int frames;         // pictures (track points for a track); -1: more than none
};

struct TableCase {
    const char* name;
    QStringList arguments;  // after "export", before the card and the output folder
    int exitCode;
    std::vector<FileExpect> files;  // every file the run leaves in the folder
    QStringList errContains = {};
    QStringList outContains = {};
    std::function<void(const QDir& out)> setup = nullptr;  // before the run
    std::function<void(const QDir& out)> check = nullptr;  // after the run
    QStringList kept = {};                                 // files the setup put there, left as they were
};

QStringList range(const QDate& day, const char* from, const char* to)
{
    return {"--day", day.toString("yyyy-MM-dd"), "--from", from, "--to", to};
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pictures' stamps read back: the file begins with the picture of that second of its
// recording, frame 0.
void expectFirstStamp(const QString& path, int second)
{
    samplegen::PatternStamp stamp;
    QString error;
    ASSERT_TRUE(exporttest::stampAt(path, 0, kWidth, kHeight, &stamp, &error)) << error.toStdString();
    EXPECT_EQ(stamp.second, second) << path.toStdString();
    EXPECT_EQ(stamp.frame, 0) << path.toStdString();
}

// Both GStreamer and mediainfo take an H.265 AVI for H.265 (GStreamer shows no picture of one
// stored under "HEVC").
void expectH265ForEveryClient(const QString& path)
{
    QProcess discoverer;
    discoverer.start("gst-discoverer-1.0", {path});
    ASSERT_TRUE(discoverer.waitForFinished(120000)) << "gst-discoverer-1.0 (gstreamer1.0-plugins-base-apps)";
    const QByteArray found = discoverer.readAllStandardOutput();
    EXPECT_TRUE(found.contains("H.265")) << found.toStdString();
    EXPECT_FALSE(found.contains("Missing plugins")) << found.toStdString();
    QProcess mediainfo;
    mediainfo.start("mediainfo", {"--Inform=Video;%Format%", path});
    ASSERT_TRUE(mediainfo.waitForFinished(60000));
    const QByteArray format = mediainfo.readAllStandardOutput().trimmed();
    EXPECT_TRUE(format == "HEVC" || format == "H.265") << format.toStdString();
}

// The track validates against the GPX 1.1 schema (xmllint) and holds the range's fixes.
void expectTrack(const QString& path, int minimum, int maximum)
{
    QProcess lint;
    lint.start("xmllint", {"--noout", "--schema", QStringLiteral(VEXA_GPX_SCHEMA), path});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    const QByteArray gpx = bytesOf(path);
    const int points = gpx.count("<trkpt ");
    EXPECT_GE(points, minimum);
    EXPECT_LE(points, maximum);
    EXPECT_FALSE(gpx.contains("lat=\"0.00000000\" lon=\"0.00000000\""));
}

std::vector<TableCase> tableCases()
{
    const QString h264Day = kH264Day.toString("yyyyMMdd");
    return {
        // A change of codec inside the range goes on in a next file; both decode cleanly.
        {"CodecChangeStartsANextFile",
         range(kCodecDay, "10:00:01", "10:00:08") + QStringList{"--channels", "1"},
         kExitOk,
         {{"20261218_100001_CH1.AVI", "h264", 30}, {"20261218_100001_CH1_2.AVI", "hevc", 40}},
         {},
         {"channel 1: 100% ", "20261218_100001_CH1.AVI, ", "20261218_100001_CH1_2.AVI"}},
        {"CodecChangeStartsANextFileMp4",
         range(kCodecDay, "10:00:01", "10:00:08") + QStringList{"--channels", "2", "--format", "mp4"},
         kExitOk,
         {{"20261218_100001_CH2.MP4", "h264", 30}, {"20261218_100001_CH2_2.MP4", "hevc", 40}},
         {},
         {"20261218_100001_CH2_2.MP4"}},
        // A recording cut short ends the channel's pictures early: incomplete, with the moment.
        {"ARecordingCutShortIsIncomplete",
         range(kBrokenDay, "10:00:12", "10:00:18") + QStringList{"--channels", "3"},
         kExitIncomplete,
         {{"20261215_100012_CH3.AVI", "h264", -1}},
         {"channel 3: incomplete: H264_20261215_100012_N3_00.264: its pictures end at 10:00:1",
          "before the recording's end at 10:00:18", "1 of 1 channels incomplete"},
         {"channel 3: incomplete, up to 10:00:1"}},
        // A recording no reader accepts breaks the channel's pictures in the range.
        {"AnUnreadableRecordingInTheRangeIsIncomplete",
         range(kBrokenDay, "10:00:00", "10:00:12") + QStringList{"--channels", "1"},
         kExitIncomplete,
         {{"20261215_100000_CH1.AVI", "h264", 60}},
         {"H264_20261215_100006_N1_00.264: not a readable recording"},
         {"channel 1: incomplete, up to 10:00:06"}},
        // Without --channels: the channels with a recording in the range; the others are listed.
        {"TheChannelsOfTheRangeByDefault",
         range(kMixedDay, "10:00:00", "10:00:03"),
         kExitOk,
         {{"20261216_100000_CH1.AVI", "h264", 31},
          {"20261216_100000_CH2.AVI", "h264", 31},
          {"20261216_100000_CH3.AVI", "h264", 31},
          {"20261216_100000_CH4.AVI", "h264", 31}},
         {"channel 5: no recording in range", "channel 8: no recording in range"}},
        // A channel asked for by name without a picture in the range fails the run.
        {"AChannelAskedForWithoutPicturesFails",
         range(kMixedDay, "10:00:00", "10:00:03") + QStringList{"--channels", "1,6"},
         kExitFailed,
         {{"20261216_100000_CH1.AVI", "h264", 31}},
         {"channel 6: failed: nothing to export: no picture of channel 6 between 10:00:00 and 10:00:03 could "
          "be "
          "read"}},
        // A channel missing from the first recording starts with the next that has it, and its
        // file is named after its first picture.
        {"AFileIsNamedAfterItsFirstPicture",
         range(kMixedDay, "10:00:00", "10:00:30") + QStringList{"--channels", "2,6"},
         kExitOk,
         {{"20261216_100000_CH2.AVI", "h264", 8 * kFps}, {"20261216_100004_CH6.AVI", "h264", 4 * kFps}},
         {},
         {},
         nullptr,
         [](const QDir& out) {
             expectFirstStamp(out.filePath("20261216_100000_CH2.AVI"), 0);
             expectFirstStamp(out.filePath("20261216_100004_CH6.AVI"), 0);
         }},
        // A range past midnight: --to beyond 24:00:00, or --until the next day (in one word or
        // two); the recording of the evening goes on into the next day's.
        {"PastMidnightWithTo",
         range(kMidnightDay, "23:59:58", "24:00:06") + QStringList{"--channels", "2"},
         kExitOk,
         {{"20261219_235958_CH2.AVI", "h264", 81}},
         {},
         {},
         nullptr,
         [](const QDir& out) { expectFirstStamp(out.filePath("20261219_235958_CH2.AVI"), 2); }},
        {"PastMidnightWithUntil",
         QStringList{"--day", "2026-12-19", "--from", "23:59:58", "--until", "2026-12-20 00:00:06",
                     "--channels", "2", "--format", "mp4"},
         kExitOk,
         {{"20261219_235958_CH2.MP4", "h264", 81}}},
        {"PastMidnightWithUntilInTwoWords",
         QStringList{"--day", "2026-12-19", "--from", "23:59:58", "--until", "2026-12-20", "00:00:06",
                     "--channels", "2"},
         kExitOk,
         {{"20261219_235958_CH2.AVI", "h264", 81}}},
        // The evening's recording gives the first seconds of the next day.
        {"TheDayBeforeRunsIntoTheRange",
         range(kMidnightDay.addDays(1), "00:00:00", "00:00:03") + QStringList{"--channels", "1"},
         kExitOk,
         {{"20261220_000000_CH1.AVI", "h264", 31}},
         {},
         {},
         nullptr,
         [](const QDir& out) { expectFirstStamp(out.filePath("20261220_000000_CH1.AVI"), 4); }},
        {"AnEmptyRangeIsRefused",
         range(kH264Day, "10:00:01", "10:00:01"),
         kExitUsage,
         {},
         {"the range is empty"}},
        // An existing file is kept; --overwrite replaces it; a link is never written through.
        {"AnExistingFileIsKept",
         range(kH264Day, "10:00:01", "10:00:04") + QStringList{"--channels", "1"},
         kExitFailed,
         {},
         {"20261212_100001_CH1.AVI: exists already, left as it is"},
         {},
         [](const QDir& out) { ASSERT_TRUE(writeBytes(out.filePath("20261212_100001_CH1.AVI"), "keep")); },
         [](const QDir& out) { EXPECT_EQ(bytesOf(out.filePath("20261212_100001_CH1.AVI")), "keep"); },
         {"20261212_100001_CH1.AVI"}},
        {"AnExistingFileIsReplacedWithOverwrite",
         range(kH264Day, "10:00:01", "10:00:04") + QStringList{"--channels", "1", "--overwrite"},
         kExitOk,
         {{"20261212_100001_CH1.AVI", "h264", 31}},
         {},
         {},
         [](const QDir& out) { ASSERT_TRUE(writeBytes(out.filePath("20261212_100001_CH1.AVI"), "keep")); }},
        {"ALinkIsNeverFollowed",
         range(kH264Day, "10:00:01", "10:00:04") + QStringList{"--channels", "1", "--overwrite"},
         kExitFailed,
         {},
         {"20261212_100001_CH1.AVI: is a link, left as it is"},
         {},
         [](const QDir& out) {
             ASSERT_TRUE(out.mkdir("elsewhere"));
             ASSERT_TRUE(writeBytes(out.filePath("elsewhere/target"), "keep"));
             ASSERT_TRUE(
                 QFile::link(out.filePath("elsewhere/target"), out.filePath("20261212_100001_CH1.AVI")));
         },
         [](const QDir& out) {
             EXPECT_EQ(bytesOf(out.filePath("elsewhere/target")), "keep");
             EXPECT_TRUE(QFileInfo(out.filePath("20261212_100001_CH1.AVI")).isSymLink());
         },
         {"20261212_100001_CH1.AVI"}},
        {"H265IsStoredUnderACodeEveryClientKnows",
         range(kH265Day, "10:00:01", "10:00:05") + QStringList{"--channels", "1"},
         kExitOk,
         {{"20261213_100001_CH1.AVI", "hevc", 41}},
         {},
         {},
         nullptr,
         [](const QDir& out) { expectH265ForEveryClient(out.filePath("20261213_100001_CH1.AVI")); }},
        // The range's GPS track beside the videos.
        {"TheTrackBesideTheVideos",
         range(kH264Day, "10:00:01", "10:00:09") + QStringList{"--channels", "1", "--gpx"},
         kExitOk,
         {{"20261212_100001_CH1.AVI", "h264", 81}, {"20261212_100002_GPS.GPX", "gpx", -1}},
         {},
         {"track: "},
         nullptr,
         [](const QDir& out) { expectTrack(out.filePath("20261212_100002_GPS.GPX"), 6, 9); }},
    };
}

class ExportTableTest : public ::testing::TestWithParam<TableCase> { };

// Every file the run leaves is one of those expected; each plays in ffprobe with its codec and
// picture count and decodes without a single error in ffmpeg.
TEST_P(ExportTableTest, FilesPlayAndTheRunSaysWhatItDid)
{
    ASSERT_TRUE(card().error.isEmpty()) << card().error.toStdString();
    const TableCase& c = GetParam();
    QTemporaryDir outDir;
    const QDir out(outDir.path());
    if (c.setup)
        c.setup(out);
    const testsupport::VexaRun r = vexaExport(c.arguments + QStringList{card().path(), out.path()});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    for (const QString& text : c.errContains)
        EXPECT_TRUE(r.errText().contains(text)) << text.toStdString() << "\n" << r.err.toStdString();
    for (const QString& text : c.outContains)
        EXPECT_TRUE(r.outText().contains(text)) << text.toStdString() << "\n" << r.out.toStdString();
    QStringList expected = c.kept;
    for (const FileExpect& f : c.files)
        expected << f.name;
    expected.sort();
    EXPECT_EQ(out.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name), expected);
    for (const FileExpect& f : c.files) {
        const QString path = out.filePath(f.name);
        SCOPED_TRACE(path.toStdString());
        if (QByteArray(f.codec) == "gpx")
            continue;
        EXPECT_TRUE(r.outText().contains(path)) << "the output lists every file";
        const exporttest::Probe p = exporttest::probe(path);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        EXPECT_EQ(p.videoCodec, QLatin1String(f.codec));
        if (f.frames >= 0)
            EXPECT_EQ(p.videoFrames, f.frames);
        else
            EXPECT_GT(p.videoFrames, 0);
        EXPECT_EQ(p.width, kWidth);
        EXPECT_EQ(exporttest::decodeErrors(path), QString());
    }
    if (c.check)
        c.check(out);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportTableTest, ::testing::ValuesIn(tableCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the MP4 time line of a recording with a gap ----

struct QuietListener : ExportListener {
    void fileNamed(int, const QString& path) override { written = path; }
    void stepDone(int, int) override { }
    void fileDone(int) override { ++done; }
    void fileIncomplete(int, int, const QString&) override { }
    void fileFailed(int, const QString&) override { }
    void notice(int, const QString&) override { }
    void informationRead(int recording, const FileInformation& information) override
    {
        readRecording = recording;
        readSeconds = information.durationSeconds;
    }
    void allDone() override { }
    QString written;
    int done = 0;
    int readRecording = -1;
    int readSeconds = -1;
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
    settings.day = day.date;
    settings.startSecond = 36000;
    settings.stopSecond = 36010;
    settings.folder = dir.path();
    settings.format = ExportFormat::Mp4;
    std::atomic<bool> stop{false};
    QuietListener listener;
    ExportJob(day.videos, settings, stop, &listener).run();
    ASSERT_EQ(listener.done, 1);
    // The recording's length, not known yet, was read by the job and handed back; the job wrote
    // nothing into the catalogue's recording.
    EXPECT_EQ(listener.readRecording, 0);
    EXPECT_EQ(listener.readSeconds, 4);
    EXPECT_EQ(recording->durationSeconds, 0);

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
