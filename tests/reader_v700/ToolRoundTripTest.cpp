// The per-channel file sets and the 0x101/0x102 recordings through the vexa tool, as a user runs
// it: `vexa info` fields, a round trip of every version through `vexa frames`, seeking, and
// `vexa repair` of a zeroed index.
#include "ReaderTestSupport.h"

#include "reader/GpsRecord.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace readertest;
using recwriter::Version;

namespace {

// Runs the tool as a child process and compares the JSON lines it prints with the writer's own
// record of what went into the file. A test builds a spec with toolSpec, lets TestRecording write
// it, and passes the path to runVexa, which returns the exit code and parsed lines. Where readers
// change a payload on the way out, deliveredPayload computes the expected bytes, using the version
// predicates.
const Version kVersions[] = {Version::V700, Version::V710, Version::V720, Version::V730,
                             Version::V740, Version::V800, Version::V120_101, Version::V120_102};

// exitCode stays -1 when the tool could not be started or crashed, so a check for 0 fails in those
// cases too.
struct ToolRun {
    int exitCode = -1;
    std::vector<QJsonObject> lines;
    QByteArray err;
};

ToolRun runVexa(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VEXA_TOOL_PATH), arguments);
    ToolRun run;
    // Waits without a time limit, so a tool that never ends would hang the test. A tool that fails
    // to start returns from here at once.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        // The output ends in a newline, so split leaves an empty last piece that is not a line of
        // JSON.
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        // A line that does not parse is recorded as a failure but still adds an empty object, so
        // the line counts and positions in the tests stay correct.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        run.lines.push_back(doc.object());
    }
    return run;
}

bool isV120(Version v)
{
    return v == Version::V120_101 || v == Version::V120_102;
}

// True for V700, V710, V720 and V800: their text GPS payload comes out as a binary record. The
// others deliver it as written.
bool convertsGps(Version v)
{
    return !isV120(v) && v != Version::V730 && v != Version::V740;
}

// True for the versions whose reader puts a voice frame header in front of audio that lacks one.
bool repairsVoice(Version v)
{
    return v == Version::V710 || v == Version::V720 || v == Version::V740;
}

recwriter::RecordingSpec toolSpec(Version version, int seconds = 4)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = seconds;
    spec.text = "TAXI-7";
    spec.headerValue = 41;
    spec.audioCode = 2;
    spec.extraCode = 5;
    spec.extraData = "xy";
    recwriter::ChannelSpec channel;
    channel.frameRate = 12;
    channel.width = 704;
    channel.height = 576;
    channel.audio = true;
    spec.channels = {channel};
    spec.gps = true;
    spec.keyFrameBytes = 500;
    spec.frameBytes = 120;
    spec.audioFramesPerSecond = 3;
    spec.audioFrameBytes = 40;
    // Audio is written without voice frame headers, so the versions in repairsVoice have something
    // to add and the others show the bare payload.
    spec.voiceFrameHeaders = false;
    return spec;
}

// The bytes a reader hands out for a written frame.
QByteArray deliveredPayload(Version version, const recwriter::WrittenFrame& w)
{
    if (w.type == recwriter::FrameGps && convertsGps(version)) {
        // Uses the project's own GPS decoder and encoder for the expectation, so this checks that
        // the tool delivers the converted record; the coordinates are checked separately against
        // known values.
        uint8_t record[kDecodedGpsSize];
        encodeDecodedGps(decodeTextGps(reinterpret_cast<const uint8_t*>(w.payload.constData()),
                                       size_t(w.payload.size())),
                         record);
        return QByteArray(reinterpret_cast<const char*>(record), sizeof record);
    }
    // The size test protects the two byte reads. A header is added only when the first byte is not
    // 0 and the second is not 1: 55 23 gets one, while 00 23 and 55 01 pass unchanged.
    if (w.type == recwriter::FrameAudio && repairsVoice(version) && w.payload.size() >= 2 &&
        w.payload[0] != 0 && w.payload[1] != 1)
        return recwriter::voiceFrameHeader() + w.payload;
    return w.payload;
}

TEST(VexaFramesPerChannelFiles, EveryVersionRoundTripsThroughTheTool)
{
    for (Version version : kVersions) {
        SCOPED_TRACE(recwriter::versionTag(version).toStdString());
        const recwriter::RecordingSpec spec = toolSpec(version);
        TestRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        const ToolRun run = runVexa({"frames", "--channel", "2", rec.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const std::vector<recwriter::WrittenFrame>& written = rec.file().frames;
        // One line per written frame, in file order, plus the closing line with the end flag.
        ASSERT_EQ(run.lines.size(), written.size() + 1);
        int gpsLines = 0;
        for (size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(i);
            const QJsonObject& o = run.lines[i];
            const recwriter::WrittenFrame& w = written[i];
            const QByteArray delivered = deliveredPayload(version, w);
            // For audio a change in size can come only from the added voice header, so the sizes
            // are enough to detect it.
            const bool voiceHeaderAdded =
                w.type == recwriter::FrameAudio && delivered.size() != w.payload.size();
            EXPECT_EQ(o["type"].toInt(), w.type);
            // Per-channel files report the channel asked for on the command line; the V120
            // versions report 0 whatever was asked.
            EXPECT_EQ(o["channel"].toInt(), isV120(version) ? 0 : 2);
            EXPECT_EQ(o["kind"].toInt(), w.kind);
            // The added voice header counts towards length. A GPS conversion does not: length
            // keeps the written value while stored, checked below, is the size of the converted
            // record.
            EXPECT_EQ(o["length"].toInt(), int(w.payloadLength) + (voiceHeaderAdded ? 4 : 0));
            // Millisecond timestamps of this date do not fit in an int, and toInt would give 0 for
            // them.
            EXPECT_EQ(o["timestamp"].toVariant().toULongLong(), w.timestampMs);
            EXPECT_EQ(o["stored"].toInt(), delivered.size());
            const QByteArray sha1 = QCryptographicHash::hash(delivered, QCryptographicHash::Sha1);
            EXPECT_EQ(o["sha1"].toString(), QString::fromLatin1(sha1.toHex()));
            if (w.type != recwriter::FrameGps) {
                EXPECT_FALSE(o.contains("gps"));
                continue;
            }
            ++gpsLines;
            // The synthetic drive starts at 22.5431 N, 114.0579 E at 08:30:00 on 2026-12-14.
            const QJsonObject gps = o["gps"].toObject();
            ASSERT_FALSE(gps.isEmpty());
            EXPECT_NEAR(gps["lat"].toDouble(), 22.5431, 0.01);
            EXPECT_NEAR(gps["lon"].toDouble(), 114.0579, 0.01);
            EXPECT_GT(gps["speed"].toDouble(), 1.0);
            // The time is compared just for the versions that convert GPS. The prefix leaves the
            // last digit of the seconds open, which covers the 4 seconds recorded.
            if (convertsGps(version)) {
                EXPECT_TRUE(gps["time"].toString().startsWith("2026-12-14T08:30:0"));
            }
        }
        EXPECT_EQ(gpsLines, spec.seconds);
        const QJsonObject& end = run.lines.back();
        EXPECT_TRUE(end["end"].toBool());
        // Elapsed counts whole seconds from the start, so the last frame of a 4-second recording
        // is at 3. Reading straight through does not move the index entry, which stays at 0.
        EXPECT_EQ(end["elapsed"].toInt(), spec.seconds - 1);
        EXPECT_EQ(end["entry"].toInt(), 0);
    }
}

TEST(VexaInfoPerChannelFiles, HeaderFieldsOfEveryVersion)
{
    for (Version version : kVersions) {
        SCOPED_TRACE(recwriter::versionTag(version).toStdString());
        const recwriter::RecordingSpec spec = toolSpec(version);
        TestRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        const ToolRun run = runVexa({"info", "--channel", "3", rec.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        ASSERT_EQ(run.lines.size(), 1u);
        const QJsonObject& o = run.lines[0];
        EXPECT_EQ(o["format"].toString(), recwriter::versionName(version));
        EXPECT_EQ(o["version"].toInt(), int(recwriter::versionWord(version)));
        EXPECT_EQ(o["name"].toString(), isV120(version) ? QString() : QString("TAXI-7"));
        EXPECT_EQ(o["text"].toString(), "TAXI-7");
        EXPECT_EQ(o["headerValue"].toInt(), 41);
        EXPECT_EQ(o["frameRate"].toInt(), 12);
        // Whole milliseconds: 1000 / 12 gives 83, with the remainder dropped.
        EXPECT_EQ(o["frameInterval"].toInt(), 1000 / 12);
        EXPECT_EQ(o["width"].toInt(), 704);
        EXPECT_EQ(o["height"].toInt(), 576);
        EXPECT_EQ(o["audioType"].toInt(), 2);
        EXPECT_TRUE(o["hasAudio"].toBool());
        EXPECT_EQ(o["channelCount"].toInt(), 1);
        EXPECT_EQ(o["channels"].toArray(), (QJsonArray{0}));
        EXPECT_EQ(o["deviceType"].toInt(), 0);
        EXPECT_EQ(o["h265"].toBool(), version == Version::V720);
        // Echoes the channel asked for, although the channel list above holds just channel 0.
        EXPECT_EQ(o["channel"].toInt(), 3);
        EXPECT_EQ(o["indexEntries"].toInt(), int(rec.file().index.at(0).size()));
        EXPECT_FALSE(o["alarmTable"].toBool());
        EXPECT_EQ(o["oneChannelPerFile"].toInt(), isV120(version) ? 0 : 1);
        // The spec sets an extra code for all versions, but it comes back for V800 alone; the
        // others report 0.
        EXPECT_EQ(o["extraCode"].toInt(), version == Version::V800 ? 5 : 0);
        // The start time is expected to be that of the second written frame, not the first.
        EXPECT_EQ(o["startTime"].toVariant().toULongLong(), rec.file().frames.at(1).timestampMs);
        if (!isV120(version)) {
            EXPECT_EQ(o["duration"].toInt(), spec.seconds);
        }
    }
}

TEST(VexaFramesPerChannelFiles, SeekAndStepFollowTheIndex)
{
    const recwriter::RecordingSpec spec = toolSpec(Version::V740, 6);
    TestRecording rec(spec);
    ASSERT_TRUE(rec.ok());
    const ToolRun seek = runVexa({"frames", "--seek", "3", "--limit", "1", rec.path()});
    ASSERT_EQ(seek.exitCode, 0);
    // The one frame allowed by the limit, then the end line, which shows where the reader stood:
    // second 3 on entry 3.
    ASSERT_EQ(seek.lines.size(), 2u);
    EXPECT_EQ(seek.lines[0]["type"].toInt(), recwriter::FrameVideo);
    EXPECT_EQ(seek.lines[0]["kind"].toInt(), 1);
    EXPECT_EQ(seek.lines[1]["elapsed"].toInt(), 3);
    EXPECT_EQ(seek.lines[1]["entry"].toInt(), 3);

    // The step is taken before a frame is read, so entry 4 itself is not printed and the first
    // frame is that of entry 3. The run ends when a step before entry 0 fails.
    const ToolRun backward = runVexa({"frames", "--seek", "4", "--step", "-1", rec.path()});
    ASSERT_EQ(backward.lines.size(), 5u);  // entries 3, 2, 1, 0 and the end line
    // Writing the bound as i + 1 leaves out the end line, which has no frame kind.
    for (size_t i = 0; i + 1 < backward.lines.size(); ++i)
        EXPECT_EQ(backward.lines[i]["kind"].toInt(), 1);
    EXPECT_EQ(backward.lines.back()["entry"].toInt(), 0);
    EXPECT_EQ(backward.lines.back()["elapsed"].toInt(), 0);
}

TEST(VexaRepairPerChannelFiles, RebuildsAZeroedIndex)
{
    for (Version version : {Version::V710, Version::V800}) {
        SCOPED_TRACE(recwriter::versionTag(version).toStdString());
        recwriter::RecordingSpec spec = toolSpec(version, 7);
        spec.damage.zeroIndex = true;
        spec.durationField = 0;
        TestRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        const ToolRun before = runVexa({"info", rec.path()});
        ASSERT_EQ(before.exitCode, 0);
        // With the duration zeroed as well, V800 reports 0 and V710 reports 1, so a repaired value
        // of 7 cannot be mistaken for the starting state.
        EXPECT_EQ(before.lines.at(0)["duration"].toInt(), version == Version::V800 ? 0 : 1);
        EXPECT_EQ(before.lines.at(0)["indexEntries"].toInt(), 0);
        const ToolRun repaired = runVexa({"repair", rec.path()});
        ASSERT_EQ(repaired.exitCode, 0) << repaired.err.constData();
        const QJsonObject o = repaired.lines.at(0);
        EXPECT_EQ(o["format"].toString(), recwriter::versionName(version));
        // The repair command prints the state after the repair. There is one key frame per second,
        // so duration and entry count both come to 7.
        EXPECT_EQ(o["duration"].toInt(), spec.seconds);
        EXPECT_EQ(o["indexEntries"].toInt(), spec.seconds);
    }
}

} // namespace
