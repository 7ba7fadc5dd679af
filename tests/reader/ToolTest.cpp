// The vexa subcommands info, frames and repair, run as a user runs them, on recordings from the
// recording writer: JSON fields, exit codes, a round trip of every version through `vexa frames`,
// seeking and stepping, and a repair.
#include "ReaderTestUtil.h"

#include "reader/GpsRecord.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace readertest;
using recwriter::Version;

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    std::vector<QJsonObject> lines() const
    {
        std::vector<QJsonObject> objects;
        for (const QByteArray& line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
            objects.push_back(doc.object());
        }
        return objects;
    }
};

ToolRun runVexa(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VEXA_TOOL_PATH), arguments);
    ToolRun run;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

recwriter::RecordingSpec toolSpec(Version version, int seconds = 4)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = seconds;
    spec.text = "TAXI-7";
    spec.audioCode = 2;
    spec.audio = true;
    std::vector<recwriter::ChannelSpec> channels(recwriter::isOneChannelPerFile(version) ? 1 : 3);
    for (size_t i = 0; i < channels.size(); ++i) {
        channels[i].number = uint8_t(i + 1);
        channels[i].frameRate = uint8_t(i == 1 ? 12 : 25);
        channels[i].audio = i == 0;
    }
    spec.channels = channels;
    spec.gps = true;
    spec.keyFrameBytes = 500;
    spec.frameBytes = 120;
    spec.audioFramesPerSecond = 3;
    spec.audioFrameBytes = 40;
    spec.alarms = {{5, 6, 7}, {8, 9, 10}, {11, 12, 13}};
    return spec;
}

QString sha1Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// Versions whose readers turn the stored text GPS payload into the decoded record; the others
// hand GPS payloads out as stored (text, or the packed record of 0x730 and 0x740).
bool decodesGps(Version v)
{
    switch (v) {
    case Version::V120_101:
    case Version::V120_102:
    case Version::V400:
    case Version::V401:
    case Version::V730:
    case Version::V740:
        return false;
    default:
        return true;
    }
}

// Versions whose GPS fixes carry a time the tool can print.
bool gpsHasTime(Version v)
{
    return v != Version::V730 && v != Version::V740;
}

} // namespace

TEST(VexaInfo, DescribesAMultiChannelRecording)
{
    const recwriter::RecordingSpec spec = toolSpec(Version::V502, 5);
    WrittenRecording rec(spec);
    struct Case {
        QStringList channelArgs;
        int channel;
        int frameRate;
    } cases[] = {{{}, 1, 0}, {{"--channel", "2"}, 2, 12}};
    for (const Case& c : cases) {
        const ToolRun run = runVexa(QStringList{"info"} + c.channelArgs + QStringList{rec.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const auto lines = run.lines();
        ASSERT_EQ(lines.size(), 1u);
        const QJsonObject o = lines[0];
        EXPECT_EQ(o["format"].toString(), "V502");
        EXPECT_EQ(o["version"].toInt(), 0x502);
        EXPECT_EQ(o["name"].toString(), "TAXI-7");
        EXPECT_EQ(o["text"].toString(), "TAXI-7");
        EXPECT_EQ(o["duration"].toInt(), 4);
        EXPECT_EQ(o["frameRate"].toInt(), c.frameRate);
        EXPECT_EQ(o["frameInterval"].toInt(), c.frameRate ? 1000 / c.frameRate : 40);
        EXPECT_EQ(o["audioType"].toInt(), 2);
        EXPECT_EQ(o["hasAudio"].toBool(), c.channel == 1);
        EXPECT_EQ(o["channelCount"].toInt(), 3);
        EXPECT_EQ(o["channels"].toArray(), (QJsonArray{1, 2, 3}));
        EXPECT_FALSE(o["h265"].toBool());
        EXPECT_EQ(o["channel"].toInt(), c.channel);
        EXPECT_EQ(o["indexEntries"].toInt(), 5);
        EXPECT_TRUE(o["alarmTable"].toBool());
        EXPECT_EQ(o["alarmRecords"].toInt(), 3);
        EXPECT_EQ(o["oneChannelPerFile"].toInt(), 0);
        EXPECT_EQ(o["extraCode"].toInt(), 0);
        EXPECT_EQ(o["startTime"].toVariant().toULongLong(), rec.file().frames.at(1).timestampMs);
        for (const char* key : {"headerValue", "width", "height", "deviceType"})
            EXPECT_TRUE(o.contains(key)) << key;
    }
}

TEST(VexaTool, RefusesFilesThatAreNoRecordingAndBadUsage)
{
    QTemporaryDir dir;
    const QString junk = dir.path() + "/junk.264";
    ASSERT_TRUE(writeBytes(junk, QByteArray(5000, 'x')));
    for (const char* command : {"info", "frames", "repair"}) {
        const ToolRun run = runVexa({command, junk});
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_TRUE(run.err.contains("not a recording: " + junk.toUtf8())) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(fileBytes(junk), QByteArray(5000, 'x')) << "a refused repair writes nothing";
    const QStringList usages[] = {{"info"}, {"frames", "--step", "2", junk}, {"frames", "--limit", "x", junk},
                                  {"info", "--bogus", junk}, {"repair"}, {"frames", junk, junk}};
    for (const QStringList& args : usages)
        EXPECT_EQ(runVexa(args).exitCode, 2) << args.join(' ').toStdString();
}

TEST(VexaFrames, EveryVersionRoundTripsThroughTheTool)
{
    // Every format version the writer knows, single files and the first file of a set.
    EXPECT_EQ(recwriter::allVersions().size(), 17u);
    for (Version version : recwriter::allVersions()) {
        SCOPED_TRACE(recwriter::versionName(version).toStdString());
        const recwriter::RecordingSpec spec = toolSpec(version);
        WrittenRecording rec(spec);
        // Probing picks the reader of exactly this version.
        const ToolRun info = runVexa({"info", rec.path()});
        ASSERT_EQ(info.exitCode, 0) << info.err.constData();
        const QJsonObject described = info.lines().at(0);
        EXPECT_EQ(described["format"].toString(), recwriter::versionName(version));
        EXPECT_EQ(described["version"].toInt(), int(recwriter::versionWord(version)));
        EXPECT_EQ(described["h265"].toBool(), recwriter::isH265(version));
        EXPECT_EQ(described["oneChannelPerFile"].toInt(),
                  recwriter::isOneChannelPerFile(version) && recwriter::fileHeaderBytes(version) < 100 ? 1 : 0);

        const ToolRun run = runVexa({"frames", rec.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const auto lines = run.lines();
        std::vector<recwriter::WrittenFrame> expected;
        for (const auto& w : rec.file().frames) {
            if (recwriter::isOneChannelPerFile(version) || w.channelBits == 1
                || (w.channelBits == 0 && w.type == recwriter::FrameGps))
                expected.push_back(w);
        }
        ASSERT_EQ(lines.size(), expected.size() + 1);
        int gpsLines = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const QJsonObject& o = lines[i];
            const auto& w = expected[i];
            EXPECT_EQ(o["type"].toInt(), w.type) << i;
            EXPECT_EQ(o["channel"].toInt(), w.channelBits) << i;
            EXPECT_EQ(o["kind"].toInt(), w.kind) << i;
            EXPECT_EQ(o["length"].toInt(), int(w.payloadLength)) << i;
            EXPECT_EQ(o["timestamp"].toVariant().toULongLong(), w.timestampMs) << i;
            QByteArray stored = w.payload;
            if (w.type == recwriter::FrameGps && decodesGps(version)) {
                uint8_t record[kDecodedGpsSize];
                encodeDecodedGps(decodeTextGps(reinterpret_cast<const uint8_t*>(stored.constData()),
                                               size_t(stored.size())), record);
                stored = QByteArray(reinterpret_cast<const char*>(record), sizeof record);
            }
            EXPECT_EQ(o["stored"].toInt(), stored.size()) << i;
            EXPECT_EQ(o["sha1"].toString(), sha1Hex(stored)) << i;
            if (w.type == recwriter::FrameGps) {
                ++gpsLines;
                // Text payloads handed out as stored are read too; every fix is the synthetic drive.
                const QJsonObject gps = o["gps"].toObject();
                ASSERT_FALSE(gps.isEmpty()) << i;
                EXPECT_NEAR(gps["lat"].toDouble(), 22.5431, 0.01);
                EXPECT_NEAR(gps["lon"].toDouble(), 114.0579, 0.01);
                EXPECT_GT(gps["speed"].toDouble(), 1.0);
                if (gpsHasTime(version)) {
                    EXPECT_TRUE(gps["time"].toString().startsWith("2026-12-14T08:30:0")) << i;
                } else {
                    EXPECT_FALSE(gps.contains("time")) << i;
                }
            } else {
                EXPECT_FALSE(o.contains("gps"));
            }
        }
        EXPECT_EQ(gpsLines, spec.seconds);
        const QJsonObject& end = lines.back();
        EXPECT_TRUE(end["end"].toBool());
        EXPECT_EQ(end["elapsed"].toInt(), spec.seconds - 1);
        EXPECT_EQ(end["entry"].toInt(), 0);
    }
}

TEST(VexaFrames, SeekLimitAndStepsFollowTheIndex)
{
    const recwriter::RecordingSpec spec = toolSpec(Version::V502, 6);
    WrittenRecording rec(spec);
    const ToolRun seek = runVexa({"frames", "--channel", "2", "--seek", "3", "--limit", "1", rec.path()});
    ASSERT_EQ(seek.exitCode, 0);
    auto lines = seek.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["channel"].toInt(), 2);
    EXPECT_EQ(lines[0]["kind"].toInt(), 1);
    EXPECT_EQ(lines[1]["elapsed"].toInt(), 3);
    EXPECT_EQ(lines[1]["entry"].toInt(), 3);

    const ToolRun forward = runVexa({"frames", "--channel", "2", "--step", "1", rec.path()});
    lines = forward.lines();
    ASSERT_EQ(lines.size(), size_t(spec.seconds));  // entries 1..5, then the end line
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i]["kind"].toInt(), 1);
    EXPECT_EQ(lines.back()["entry"].toInt(), spec.seconds - 1);

    const ToolRun backward = runVexa({"frames", "--seek", "4", "--step", "-1", rec.path()});
    lines = backward.lines();
    ASSERT_EQ(lines.size(), 5u);  // entries 3, 2, 1, 0 and the end line
    EXPECT_EQ(lines.back()["entry"].toInt(), 0);
    EXPECT_EQ(lines.back()["elapsed"].toInt(), 0);
}

TEST(VexaRepair, RebuildsAZeroedIndex)
{
    recwriter::RecordingSpec spec = toolSpec(Version::V600, 8);
    spec.damage.zeroIndex = true;
    WrittenRecording rec(spec);
    const ToolRun before = runVexa({"info", rec.path()});
    ASSERT_EQ(before.exitCode, 0);
    EXPECT_EQ(before.lines().at(0)["duration"].toInt(), 0);
    const ToolRun repaired = runVexa({"repair", rec.path()});
    ASSERT_EQ(repaired.exitCode, 0) << repaired.err.constData();
    const QJsonObject o = repaired.lines().at(0);
    EXPECT_EQ(o["format"].toString(), "V600");
    EXPECT_EQ(o["duration"].toInt(), spec.seconds - 1);
    EXPECT_EQ(o["indexEntries"].toInt(), spec.seconds);
}
