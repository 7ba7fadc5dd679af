// The vexa subcommands info, frames and repair, run as a user runs them, on recordings of every
// format version from the recording writer: JSON fields, exit codes and refusals, a round trip of
// every version through `vexa frames`, seeking and stepping, and repairs.
#include "support/ReaderTestSupport.h"
#include "support/VexaRun.h"

#include "reader/GpsRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <sys/stat.h>

using namespace readertest;
using recwriter::Version;
using testsupport::runVexa;
using testsupport::VexaRun;

namespace {

// A run that has not ended after this long counts as hung.
constexpr int kToolTimeoutMs = 120000;

bool isV120(Version v)
{
    return v == Version::V120_101 || v == Version::V120_102;
}

// The per-channel file sets: one file a camera, read as the channel asked for.
bool isChannelFileSet(Version v)
{
    switch (v) {
    case Version::V700:
    case Version::V710:
    case Version::V720:
    case Version::V730:
    case Version::V740:
    case Version::V800:
        return true;
    default:
        return false;
    }
}

// The recordings of one camera whose header describes it in full (per-channel sets and the oldest
// files), beside the multi-channel and one-channel recordings of the other versions.
bool isOneCameraSpec(Version v)
{
    return isChannelFileSet(v) || isV120(v);
}

const Version kOneCameraVersions[] = {Version::V700, Version::V710, Version::V720,     Version::V730,
                                      Version::V740, Version::V800, Version::V120_101, Version::V120_102};

recwriter::RecordingSpec baseSpec(Version version, int seconds)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = seconds;
    spec.text = "TAXI-7";
    spec.audioCode = 2;
    spec.gps = true;
    spec.keyFrameBytes = 500;
    spec.frameBytes = 120;
    spec.audioFramesPerSecond = 3;
    spec.audioFrameBytes = 40;
    return spec;
}

// One camera described in full, its voice frames stored without their header (for the readers
// that put it back).
recwriter::RecordingSpec oneCameraSpec(Version version, int seconds)
{
    recwriter::RecordingSpec spec = baseSpec(version, seconds);
    spec.headerValue = 41;
    spec.extraCode = 5;
    spec.extraData = "xy";
    spec.voiceFrameHeaders = false;
    recwriter::ChannelSpec channel;
    channel.frameRate = 12;
    channel.width = 704;
    channel.height = 576;
    channel.audio = true;
    spec.channels = {channel};
    return spec;
}

// Three channels (the second at 12 fps, the first with audio), or one in a one-channel format;
// three alarm records.
recwriter::RecordingSpec channelsSpec(Version version, int seconds = 4)
{
    recwriter::RecordingSpec spec = baseSpec(version, seconds);
    spec.audio = true;
    std::vector<recwriter::ChannelSpec> channels(recwriter::isOneChannelPerFile(version) ? 1 : 3);
    for (size_t i = 0; i < channels.size(); ++i) {
        channels[i].number = uint8_t(i + 1);
        channels[i].frameRate = uint8_t(i == 1 ? 12 : 25);
        channels[i].audio = i == 0;
    }
    spec.channels = channels;
    spec.alarms = {{5, 6, 7}, {8, 9, 10}, {11, 12, 13}};
    return spec;
}

recwriter::RecordingSpec toolSpec(Version version, int seconds = 4)
{
    return isOneCameraSpec(version) ? oneCameraSpec(version, seconds) : channelsSpec(version, seconds);
}

// Versions whose readers turn the stored text GPS payload into the decoded record; the others
// hand GPS payloads out as stored (text, or the packed record of 0x730 and 0x740).
bool decodesGps(Version v)
{
    return !isV120(v) && v != Version::V400 && v != Version::V401 && v != Version::V730 && v != Version::V740;
}

// Versions whose GPS fixes carry a time the tool can print.
bool gpsHasTime(Version v)
{
    return v != Version::V730 && v != Version::V740;
}

bool repairsVoice(Version v)
{
    return v == Version::V710 || v == Version::V720 || v == Version::V740;
}

// The bytes a reader hands out for a written frame.
QByteArray deliveredPayload(Version version, const recwriter::WrittenFrame& w)
{
    if (w.type == recwriter::FrameGps && decodesGps(version)) {
        uint8_t record[kDecodedGpsSize];
        encodeDecodedGps(
            decodeTextGps(reinterpret_cast<const uint8_t*>(w.payload.constData()), size_t(w.payload.size())),
            record);
        return QByteArray(reinterpret_cast<const char*>(record), sizeof record);
    }
    if (w.type == recwriter::FrameAudio && repairsVoice(version) && w.payload.size() >= 2 &&
        w.payload[0] != 0 && w.payload[1] != 1)
        return recwriter::voiceFrameHeader() + w.payload;
    return w.payload;
}

// The frames `vexa frames` prints for a recording: a per-channel file whole (as the channel
// asked for), of the others the first channel and the GPS fixes of the whole recording.
std::vector<recwriter::WrittenFrame> framesOfFirstChannel(Version version, const recwriter::WrittenFile& file)
{
    return framesWhere(file, [version](const recwriter::WrittenFrame& w) {
        return recwriter::isOneChannelPerFile(version) || w.channelBits == 1 ||
            (w.channelBits == 0 && w.type == recwriter::FrameGps);
    });
}

// Each field of expected has that value in what the tool printed.
void expectFields(const QJsonObject& printed, const QJsonObject& expected)
{
    for (auto field = expected.begin(); field != expected.end(); ++field)
        EXPECT_EQ(printed[field.key()], field.value()) << field.key().toStdString();
}

}  // namespace

TEST(VexaInfo, DescribesAMultiChannelRecording)
{
    const recwriter::RecordingSpec spec = toolSpec(Version::V502, 5);
    WrittenRecording rec(spec);
    ASSERT_TRUE(rec.ok());
    const QJsonObject common{{"format", "V502"},
                             {"version", 0x502},
                             {"name", "TAXI-7"},
                             {"text", "TAXI-7"},
                             {"duration", 4},
                             {"audioType", 2},
                             {"channelCount", 3},
                             {"channels", QJsonArray{1, 2, 3}},
                             {"h265", false},
                             {"indexEntries", 5},
                             {"alarmTable", true},
                             {"alarmRecords", 3},
                             {"oneChannelPerFile", 0},
                             {"extraCode", 0},
                             {"startTime", qint64(rec.file().frames.at(1).timestampMs)}};
    const struct {
        QStringList channelArgs;
        QJsonObject fields;
    } cases[] = {
        {{}, {{"channel", 1}, {"frameRate", 0}, {"frameInterval", 40}, {"hasAudio", true}}},
        {{"--channel", "2"},
         {{"channel", 2}, {"frameRate", 12}, {"frameInterval", 1000 / 12}, {"hasAudio", false}}},
    };
    for (const auto& c : cases) {
        const VexaRun run = runVexa(QStringList{"info"} + c.channelArgs + QStringList{rec.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const auto lines = run.lines();
        ASSERT_EQ(lines.size(), 1u);
        expectFields(lines[0], common);
        expectFields(lines[0], c.fields);
        for (const char* key : {"headerValue", "width", "height", "deviceType"})
            EXPECT_TRUE(lines[0].contains(key)) << key;
    }
}

TEST(VexaInfo, DescribesEveryOneCameraVersion)
{
    for (Version version : kOneCameraVersions) {
        SCOPED_TRACE(recwriter::versionTag(version).toStdString());
        const recwriter::RecordingSpec spec = toolSpec(version);
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        const VexaRun run = runVexa({"info", "--channel", "3", rec.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const auto lines = run.lines();
        ASSERT_EQ(lines.size(), 1u);
        expectFields(lines[0],
                     {{"format", recwriter::versionName(version)},
                      {"version", int(recwriter::versionWord(version))},
                      {"name", isV120(version) ? QString() : QString("TAXI-7")},
                      {"text", "TAXI-7"},
                      {"headerValue", 41},
                      {"frameRate", 12},
                      {"frameInterval", 1000 / 12},
                      {"width", 704},
                      {"height", 576},
                      {"audioType", 2},
                      {"hasAudio", true},
                      {"channelCount", 1},
                      {"channels", QJsonArray{0}},
                      {"deviceType", 0},
                      {"h265", version == Version::V720},
                      {"channel", 3},
                      {"indexEntries", int(rec.file().index.at(0).size())},
                      {"alarmTable", false},
                      {"oneChannelPerFile", isV120(version) ? 0 : 1},
                      {"extraCode", version == Version::V800 ? 5 : 0},
                      {"startTime", qint64(rec.file().frames.at(1).timestampMs)}});
        // The oldest files keep no duration in their header.
        if (!isV120(version)) {
            EXPECT_EQ(lines[0]["duration"].toInt(), spec.seconds);
        }
    }
}

TEST(VexaTool, RefusesFilesThatAreNoRecordingAndBadUsage)
{
    QTemporaryDir dir;
    const QString junk = dir.path() + "/junk.264";
    ASSERT_TRUE(writeBytes(junk, QByteArray(5000, 'x')));
    for (const char* command : {"info", "frames", "repair"}) {
        const VexaRun run = runVexa({command, junk});
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_TRUE(run.err.contains("not a recording: " + junk.toUtf8())) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(fileBytes(junk), QByteArray(5000, 'x')) << "a refused repair writes nothing";
    const QStringList usages[] = {{"info"},
                                  {"frames", "--step", "2", junk},
                                  {"frames", "--limit", "x", junk},
                                  {"info", "--bogus", junk},
                                  {"repair"},
                                  {"frames", junk, junk}};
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
        ASSERT_TRUE(rec.ok());
        // Probing picks the reader of exactly this version.
        const VexaRun info = runVexa({"info", rec.path()});
        ASSERT_EQ(info.exitCode, 0) << info.err.constData();
        const QJsonObject described = info.lines().at(0);
        EXPECT_EQ(described["format"].toString(), recwriter::versionName(version));
        EXPECT_EQ(described["version"].toInt(), int(recwriter::versionWord(version)));
        EXPECT_EQ(described["h265"].toBool(), recwriter::isH265(version));
        EXPECT_EQ(described["oneChannelPerFile"].toInt(),
                  recwriter::isOneChannelPerFile(version) && recwriter::fileHeaderBytes(version) < 100 ? 1
                                                                                                       : 0);

        const bool asChannel2 = isChannelFileSet(version);
        const VexaRun run = runVexa(asChannel2 ? QStringList{"frames", "--channel", "2", rec.path()}
                                               : QStringList{"frames", rec.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const auto lines = run.lines();
        const std::vector<recwriter::WrittenFrame> expected = framesOfFirstChannel(version, rec.file());
        ASSERT_EQ(lines.size(), expected.size() + 1);
        int gpsLines = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const QJsonObject& o = lines[i];
            const recwriter::WrittenFrame& w = expected[i];
            const QByteArray delivered = deliveredPayload(version, w);
            const bool voiceHeaderAdded =
                w.type == recwriter::FrameAudio && delivered.size() != w.payload.size();
            EXPECT_EQ(o["type"].toInt(), w.type);
            EXPECT_EQ(o["channel"].toInt(), asChannel2 ? 2 : w.channelBits);
            EXPECT_EQ(o["kind"].toInt(), w.kind);
            EXPECT_EQ(o["length"].toInt(), int(w.payloadLength) + (voiceHeaderAdded ? 4 : 0));
            EXPECT_EQ(o["timestamp"].toVariant().toULongLong(), w.timestampMs);
            EXPECT_EQ(o["stored"].toInt(), delivered.size());
            EXPECT_EQ(
                o["sha1"].toString(),
                QString::fromLatin1(QCryptographicHash::hash(delivered, QCryptographicHash::Sha1).toHex()));
            if (w.type != recwriter::FrameGps) {
                EXPECT_FALSE(o.contains("gps"));
                continue;
            }
            ++gpsLines;
            // Text payloads handed out as stored are read too; every fix is the synthetic drive,
            // from 22.5431 N, 114.0579 E at 08:30:00 on 2026-12-14.
            const QJsonObject gps = o["gps"].toObject();
            ASSERT_FALSE(gps.isEmpty());
            EXPECT_NEAR(gps["lat"].toDouble(), 22.5431, 0.01);
            EXPECT_NEAR(gps["lon"].toDouble(), 114.0579, 0.01);
            EXPECT_GT(gps["speed"].toDouble(), 1.0);
            if (gpsHasTime(version)) {
                EXPECT_TRUE(gps["time"].toString().startsWith("2026-12-14T08:30:0"));
            } else {
                EXPECT_FALSE(gps.contains("time"));
            }
        }
        EXPECT_EQ(gpsLines, spec.seconds);
        const QJsonObject& end = lines.back();
        EXPECT_TRUE(end["end"].toBool());
        EXPECT_EQ(end["elapsed"].toInt(), spec.seconds - 1);
        EXPECT_EQ(end["entry"].toInt(), 0);
    }
}

// A multi-channel file and a file of a per-channel set: a seek lands on the key frame of the
// second asked for, and steps go from key frame to key frame in either direction.
TEST(VexaFrames, SeekLimitAndStepsFollowTheIndex)
{
    for (Version version : {Version::V502, Version::V740}) {
        SCOPED_TRACE(recwriter::versionName(version).toStdString());
        const recwriter::RecordingSpec spec = toolSpec(version, 6);
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        const QStringList channel2{"frames", "--channel", "2"};
        const VexaRun seek = runVexa(channel2 + QStringList{"--seek", "3", "--limit", "1", rec.path()});
        ASSERT_EQ(seek.exitCode, 0);
        auto lines = seek.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]["type"].toInt(), recwriter::FrameVideo);
        EXPECT_EQ(lines[0]["channel"].toInt(), 2);
        EXPECT_EQ(lines[0]["kind"].toInt(), 1);
        EXPECT_EQ(lines[1]["elapsed"].toInt(), 3);
        EXPECT_EQ(lines[1]["entry"].toInt(), 3);

        lines = runVexa(channel2 + QStringList{"--step", "1", rec.path()}).lines();
        ASSERT_EQ(lines.size(), size_t(spec.seconds));  // entries 1..5, then the end line
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i]["kind"].toInt(), 1);
        EXPECT_EQ(lines.back()["entry"].toInt(), spec.seconds - 1);

        lines = runVexa(channel2 + QStringList{"--seek", "4", "--step", "-1", rec.path()}).lines();
        ASSERT_EQ(lines.size(), 5u);  // entries 3, 2, 1, 0 and the end line
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i]["kind"].toInt(), 1);
        EXPECT_EQ(lines.back()["entry"].toInt(), 0);
        EXPECT_EQ(lines.back()["elapsed"].toInt(), 0);
    }
}

TEST(VexaRepair, RebuildsAZeroedIndex)
{
    // A multi-channel file gives its duration as the last index entry's second; a per-channel file
    // from its frames' timestamps (0x710) or its header alone (0x800, whose field is zeroed here).
    const struct {
        Version version;
        int durationBefore;
        int durationAfter;
    } cases[] = {{Version::V600, 0, 7}, {Version::V710, 1, 7}, {Version::V800, 0, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(recwriter::versionName(c.version).toStdString());
        recwriter::RecordingSpec spec = toolSpec(c.version, isChannelFileSet(c.version) ? 7 : 8);
        spec.damage.zeroIndex = true;
        if (isChannelFileSet(c.version))
            spec.durationField = 0;
        WrittenRecording rec(spec);
        ASSERT_TRUE(rec.ok());
        const VexaRun before = runVexa({"info", rec.path()});
        ASSERT_EQ(before.exitCode, 0);
        EXPECT_EQ(before.lines().at(0)["duration"].toInt(), c.durationBefore);
        EXPECT_EQ(before.lines().at(0)["indexEntries"].toInt(), 0);
        const VexaRun repaired = runVexa({"repair", rec.path()});
        ASSERT_EQ(repaired.exitCode, 0) << repaired.err.constData();
        const QJsonObject o = repaired.lines().at(0);
        EXPECT_EQ(o["format"].toString(), recwriter::versionName(c.version));
        EXPECT_EQ(o["duration"].toInt(), c.durationAfter);
        EXPECT_EQ(o["indexEntries"].toInt(), spec.seconds);
    }
}

// What `vexa info` says of files that are no recording, or no longer one: the reason after
// "not a recording: FILE", with the numbers of the check that failed.
TEST(VexaInfo, ARefusalSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WrittenRecording multi(toolSpec(Version::V502));
    WrittenRecording perChannel(channelsSpec(Version::V700));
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
        {"index-past-end.264", v700.left(20012),
         "index area ends at 28,856, past the end of the file at 20,012"},
        {"wrong-version.264", wrongVersion, "unknown format version 0x520"},
        {"random.264", randomBytes,
         "no recording signature: the file begins " + randomBegin + ", not DA CA FA 5A"},
        {"tiny.264", QByteArray("\xDA\xCA\xFA", 3), "the file is 3 bytes long, too short for a recording"},
        {"cut-table.264", v502.left(60),
         "channel table of 3 entries ends at 72, past the end of the file at 60"},
    };
    for (const Case& c : cases) {
        const QString path = dir.path() + "/" + c.name;
        ASSERT_TRUE(writeBytes(path, c.bytes));
        const VexaRun run = runVexa({"info", path});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(QString::fromLocal8Bit(run.err).trimmed(), "not a recording: " + path + ": " + c.refusal);
        EXPECT_TRUE(run.out.isEmpty()) << c.name;
    }
    // The readers log the refusal under a category of its own, off unless asked for (above, the
    // one line on stderr is the tool's).
    testsupport::VexaOptions logging;
    logging.environment = {{"QT_LOGGING_RULES", "vexa.reader.refusal.debug=true"}};
    const QString path = dir.path() + "/random.264";
    const VexaRun logged = runVexa({"info", path}, logging);
    ASSERT_EQ(logged.exitCode, 1);
    EXPECT_TRUE(
        logged.err.contains(("vexa.reader.refusal: " + path + ": no recording signature").toLocal8Bit()));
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
            const VexaRun run = runVexa({command, c.path});
            EXPECT_LT(clock.elapsed(), 20000) << command << " " << c.path.toStdString();
            EXPECT_EQ(run.exitCode, 1) << command << " " << c.path.toStdString();
            EXPECT_EQ(QString::fromLocal8Bit(run.err).trimmed(),
                      "not a recording: " + c.path + ": " + c.refusal);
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
        const VexaRun run = runVexa({"repair", path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("cannot open: No such file or directory")) << run.err.constData();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(target)) << "the link's target was created";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"link.264"});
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

}  // namespace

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
    const QString fullCard =
        QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 97\n"
                       "cp --sparse=always \"$2\" \"$1/rec.264\" || exit 98\n"
                       "dd if=/dev/zero of=\"$1/fill\" bs=4k 2>/dev/null\n"
                       "\"$3\" repair \"$1/rec.264\" >\"$4.out\" 2>\"$4.err\"; echo $? >\"$4.code\"\n"
                       "cp \"$1/rec.264\" \"$4.bytes\"\n");
    // A card write-protected after the import.
    const QString readOnlyCard =
        QStringLiteral("cp \"$2\" \"$1/rec.264\" && mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro "
                       "\"$1\" || exit 97\n"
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
        if (!runInMountNamespace(c.script, {card.path(), rec.path(), testsupport::vexaPath(), result},
                                 &output))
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
    recwriter::RecordingSpec spec = channelsSpec(Version::V700, 1200);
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
        process.start(testsupport::vexaPath(), {"repair", rec.path()});
        ASSERT_TRUE(process.waitForStarted());
        QThread::msleep(unsigned(delayMs));
        process.kill();
        process.waitForFinished();
        const VexaRun info = runVexa({"info", rec.path()});
        EXPECT_EQ(info.exitCode, 0) << info.err.constData();
        // Killed after its last write, the repair had finished: then there is nothing left to do.
        const int exitCode = runVexa({"repair", rec.path()}).exitCode;
        ASSERT_TRUE(exitCode == 0 || exitCode == 3) << exitCode;
        EXPECT_TRUE(fileBytes(rec.path()) == repaired);
    }
}

// A repair that would change nothing writes nothing, says why on stderr and exits 3, and still
// prints the recording's information.
TEST(VexaRepair, NothingToRepairHasAnExitCodeOfItsOwn)
{
    const struct {
        Version version;
        const char* reason;
    } cases[] = {
        {Version::V400, "V400 recordings have no index that a repair rebuilds"},
        {Version::V402, "V402 recordings have no index that a repair rebuilds"},
        {Version::V120_102, "V120 recordings have no index that a repair rebuilds"},
        {Version::V710, "the index and the length in the file are those of its frames"},
        {Version::V502, "the index and the length in the file are those of its frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(recwriter::versionName(c.version).toStdString());
        WrittenRecording rec(toolSpec(c.version));
        ASSERT_TRUE(rec.ok());
        const QByteArray before = fileBytes(rec.path());
        const VexaRun run = runVexa({"repair", rec.path()});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.errText().trimmed(), "nothing to repair: " + rec.path() + ": " + c.reason);
        ASSERT_EQ(run.lines().size(), 1u);
        EXPECT_EQ(run.lines().at(0)["format"].toString(), recwriter::versionName(c.version));
        EXPECT_TRUE(fileBytes(rec.path()) == before) << "the file was written";
    }
    EXPECT_TRUE(runVexa({"--help"}).out.contains("repair: 3 nothing to repair"));
}

// "--" ends the options of every command: a file whose name begins with "-" is read as a file
// after it, and refused as an option without it.
TEST(VexaTool, DoubleDashEndsTheOptionsOfEveryCommand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recwriter::RecordingSpec spec = toolSpec(Version::V502, 3);
    spec.damage.zeroIndex = true;
    WrittenRecording rec(spec);
    ASSERT_TRUE(QFile::copy(rec.path(), dir.path() + "/-rec.264"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("-card/day"));
    ASSERT_TRUE(QFile::copy(rec.path(), dir.path() + "/-card/day/H264_20261214_083000_N0_01.264"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("-out"));
    testsupport::VexaOptions here;
    here.workingDirectory = dir.path();
    const struct {
        QStringList before;  // the options
        QStringList operands;
        bool dashRefused;  // without "--", a word beginning with "-" is a bad option
    } commands[] = {
        {{"info", "--channel", "2"}, {"-rec.264"}, true},
        {{"frames", "--limit", "2"}, {"-rec.264"}, true},
        {{"gps", "--format", "csv"}, {"-rec.264"}, true},
        {{"audio"}, {"-rec.264", "-voice.wav"}, true},
        {{"scan", "--info"}, {"-card"}, true},
        // Only words beginning with "--" are options of export.
        {{"export", "--day", "2026-12-14", "--from", "08:30:00", "--to", "08:30:02", "--channels", "1"},
         {"-card", "-out"},
         false},
        {{"repair"}, {"-rec.264"}, true},
        {{"mappage", "--map", "osm"}, {}, false},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.before.join(' ').toStdString());
        if (c.dashRefused) {
            const VexaRun asOptions = runVexa(c.before + c.operands, here);
            EXPECT_EQ(asOptions.exitCode, 2) << "a name beginning with - taken for an option";
        }
        const VexaRun run = runVexa(c.before + QStringList{"--"} + c.operands, here);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(runVexa(c.before + QStringList{"--"} + c.operands + QStringList{"extra"}, here).exitCode, 2)
            << "an operand too many after --";
    }
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/-voice.wav"));
    EXPECT_FALSE(QDir(dir.path() + "/-out").entryList(QDir::Files).isEmpty());
}
