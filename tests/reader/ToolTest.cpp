// The vexa subcommands info, frames and repair, run as a user runs them, on recordings from the
// recording writer: JSON fields, exit codes, a round trip of every version through `vexa frames`,
// seeking and stepping, and a repair.
#include "ReaderTestUtil.h"

#include "reader/GpsRecord.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <sys/stat.h>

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

// A run that has not ended after this long counts as hung (exit code -1).
constexpr int kToolTimeoutMs = 120000;

ToolRun runVexa(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VEXA_TOOL_PATH), arguments);
    ToolRun run;
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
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

// What `vexa info` says of files that are no recording, or no longer one: the reason after
// "not a recording: FILE", with the numbers of the check that failed.
TEST(VexaInfo, ARefusalSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WrittenRecording multi(toolSpec(Version::V502));
    WrittenRecording perChannel(toolSpec(Version::V700));
    const QByteArray v502 = fileBytes(multi.path());
    const QByteArray v700 = fileBytes(perChannel.path());
    ASSERT_GT(v700.size(), 40000);
    QByteArray wrongVersion = v502;
    wrongVersion[4] = char(0x20);
    wrongVersion[5] = char(0x05);
    QByteArray randomBytes(5000, Qt::Uninitialized);
    QRandomGenerator random(15);
    for (char& c : randomBytes)
        c = char(random.bounded(256));
    const QString randomBegin = QString::fromLatin1(randomBytes.left(4).toHex(' ').toUpper());

    struct Case {
        const char* name;
        QByteArray bytes;
        QString refusal;
    } cases[] = {
        {"cut-header.264", v502.left(30), "V502 file header ends at 48, past the end of the file at 30"},
        {"index-past-end.264", v700.left(20012), "index area ends at 28,856, past the end of the file at 20,012"},
        {"wrong-version.264", wrongVersion, "unknown format version 0x520"},
        {"random.264", randomBytes, "no recording signature: the file begins " + randomBegin + ", not DA CA FA 5A"},
        {"tiny.264", QByteArray("\xDA\xCA\xFA", 3), "the file is 3 bytes long, too short for a recording"},
        {"cut-table.264", v502.left(60), "channel table of 3 entries ends at 72, past the end of the file at 60"},
    };
    for (const Case& c : cases) {
        const QString path = dir.path() + "/" + c.name;
        ASSERT_TRUE(writeBytes(path, c.bytes));
        const ToolRun run = runVexa({"info", path});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(QString::fromLocal8Bit(run.err).trimmed(), "not a recording: " + path + ": " + c.refusal);
        EXPECT_TRUE(run.out.isEmpty()) << c.name;
    }
    // The readers log the refusal under a category of its own, off unless asked for (above, the
    // one line on stderr is the tool's).
    QProcess logged;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LOGGING_RULES", "vexa.reader.refusal.debug=true");
    logged.setProcessEnvironment(environment);
    const QString path = dir.path() + "/random.264";
    logged.start(QStringLiteral(VEXA_TOOL_PATH), {"info", path});
    ASSERT_TRUE(logged.waitForFinished(kToolTimeoutMs));
    EXPECT_TRUE(logged.readAllStandardError().contains(
        ("vexa.reader.refusal: " + path + ": no recording signature").toLocal8Bit()));
}

// Only regular files are opened: a named pipe would block the open until a writer came, and a
// device or folder is no recording. Every tool and the player open files through the readers.
TEST(VexaInfo, OpensOnlyRegularFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.path() + "/pipe.264";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        QString refusal;
    } cases[] = {
        {fifo, "not a regular file but a named pipe"},
        {dir.path(), "not a regular file but a folder"},
        {"/dev/zero", "not a regular file but a device"},
        {dir.path() + "/missing.264", "cannot open: No such file or directory"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"info", "frames", "repair"}) {
            QElapsedTimer clock;
            clock.start();
            const ToolRun run = runVexa({command, c.path});
            EXPECT_LT(clock.elapsed(), 20000) << command << " " << c.path.toStdString();
            EXPECT_EQ(run.exitCode, 1) << command << " " << c.path.toStdString();
            EXPECT_EQ(QString::fromLocal8Bit(run.err).trimmed(), "not a recording: " + c.path + ": " + c.refusal);
        }
    }
}

// A repair opens only a file that exists: never a new file, never the target of a dangling link.
TEST(VexaRepair, CreatesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.path() + "/moved-away.264";
    const QString target = dir.path() + "/target.264";
    const QString link = dir.path() + "/link.264";
    ASSERT_TRUE(QFile::link(target, link));
    for (const QString& path : {missing, link}) {
        const ToolRun run = runVexa({"repair", path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("cannot open: No such file or directory")) << run.err.constData();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(target)) << "the link's target was created";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot), QStringList{"link.264"});
}

namespace {

// Runs a shell script in a mount namespace of its own, so that it can mount a small or read-only
// file system that no one else sees and that goes away with it. False when this machine does not
// allow it (not root, or no mount namespaces).
bool runInMountNamespace(const QString& script, const QStringList& arguments, QByteArray* output)
{
    QProcess probe;
    probe.start("unshare", {"--mount", "true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("unshare", QStringList{"--mount", "sh", "-c", script, "sh"} + arguments);
    const bool ended = process.waitForFinished(kToolTimeoutMs);
    *output = process.readAll();
    return ended;
}

} // namespace

// A card that cannot take the repair: the tool says why, exits 1 and leaves the file as it was.
TEST(VexaRepair, AFailedRepairSaysWhyAndLeavesTheFileAsItWas)
{
    recwriter::RecordingSpec spec = toolSpec(Version::V502, 8);
    spec.channels.push_back(spec.channels.back());
    spec.channels.back().number = 4;
    spec.damage.zeroIndex = true;
    WrittenRecording rec(spec);
    const QByteArray damaged = fileBytes(rec.path());
    QTemporaryDir card;
    ASSERT_TRUE(card.isValid());
    const QString result = rec.dir() + "/result";
    // A full card: the damaged index is stored sparse (as a card's copy of zeroed blocks may be),
    // so writing it needs room that the card no longer has.
    const QString fullCard = QStringLiteral(
        "mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 97\n"
        "cp --sparse=always \"$2\" \"$1/rec.264\" || exit 98\n"
        "dd if=/dev/zero of=\"$1/fill\" bs=4k 2>/dev/null\n"
        "\"$3\" repair \"$1/rec.264\" >\"$4.out\" 2>\"$4.err\"; echo $? >\"$4.code\"\n"
        "cp \"$1/rec.264\" \"$4.bytes\"\n");
    // A card write-protected after the import.
    const QString readOnlyCard = QStringLiteral(
        "cp \"$2\" \"$1/rec.264\" && mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 97\n"
        "\"$3\" repair \"$1/rec.264\" >\"$4.out\" 2>\"$4.err\"; echo $? >\"$4.code\"\n"
        "cp \"$1/rec.264\" \"$4.bytes\"\n");
    const struct {
        const char* name;
        QString script;
        QString reason;
    } cards[] = {
        {"full", fullCard, "no room to write the index: No space left on device"},
        {"read-only", readOnlyCard, "cannot open for writing: Read-only file system"},
    };
    for (const auto& c : cards) {
        SCOPED_TRACE(c.name);
        QByteArray output;
        if (!runInMountNamespace(c.script, {card.path(), rec.path(), VEXA_TOOL_PATH, result}, &output))
            GTEST_SKIP() << "this machine allows no mount namespace (root is needed)";
        ASSERT_EQ(fileBytes(result + ".code").trimmed(), "1") << output.constData();
        EXPECT_EQ(QString::fromLocal8Bit(fileBytes(result + ".err")).trimmed(),
                  "cannot repair: " + card.path() + "/rec.264: " + c.reason);
        EXPECT_TRUE(fileBytes(result + ".out").isEmpty());
        EXPECT_TRUE(fileBytes(result + ".bytes") == damaged) << "the file was changed";
    }
}

// A repair killed at any moment leaves a file that opens and that a repair then finishes.
TEST(VexaRepair, AKilledRepairLeavesAFileThatOpensAndRepairsAgain)
{
    recwriter::RecordingSpec spec = toolSpec(Version::V700, 1200);
    spec.keyFrameBytes = 8000;
    spec.frameBytes = 1500;
    spec.logPayloads = false;
    spec.damage.zeroIndex = true;
    spec.durationField = 0;
    WrittenRecording rec(spec);
    const QString reference = rec.dir() + "/reference.264";
    ASSERT_TRUE(QFile::copy(rec.path(), reference));
    ASSERT_EQ(runVexa({"repair", reference}).exitCode, 0);
    const QByteArray repaired = fileBytes(reference);
    const QByteArray damaged = fileBytes(rec.path());
    for (int delayMs : {0, 2, 5, 10, 20, 40}) {
        SCOPED_TRACE(delayMs);
        ASSERT_TRUE(writeBytes(rec.path(), damaged));
        QProcess process;
        process.start(QStringLiteral(VEXA_TOOL_PATH), {"repair", rec.path()});
        ASSERT_TRUE(process.waitForStarted());
        QThread::msleep(unsigned(delayMs));
        process.kill();
        process.waitForFinished();
        const ToolRun info = runVexa({"info", rec.path()});
        EXPECT_EQ(info.exitCode, 0) << info.err.constData();
        ASSERT_EQ(runVexa({"repair", rec.path()}).exitCode, 0);
        EXPECT_TRUE(fileBytes(rec.path()) == repaired);
    }
}
