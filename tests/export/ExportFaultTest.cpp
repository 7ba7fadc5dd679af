// The faults an export meets, each checked with ffprobe and ffmpeg on what it leaves: an MP4 file
// cut short still plays up to its last fragment; a full disk (a small tmpfs, where the test may
// mount one) and a file size limit (RLIMIT_FSIZE through prlimit) give the system's reason and
// leave only files that play, with a valid index; SIGINT, SIGTERM and SIGHUP stop the export with
// its own exit code and name the partial files, which play; SIGHUP and SIGINT stay ignored when
// they were ignored at start; recordings cut while the export reads them make the channels
// incomplete, with the reason; and a range of many recordings stays within the open files limit.
#include "ExportCard.h"
#include "MediaCheck.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "export/ExportJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <vector>

namespace {

using namespace exporttest;

constexpr int kLongPictures = 30 * kFps;
// The long day's range and the files of its two channels.
const QStringList kLongRange = {"--day", "2026-12-21", "--from", "10:00:00", "--to", "10:00:30"};

QString longFile(int channel, ExportFormat format)
{
    return exportFileName(kLongDay, 36000, channel, format);
}

QStringList formatArguments(ExportFormat format)
{
    return {"--format", format == ExportFormat::Mp4 ? "mp4" : "avi"};
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

uint32_t u32le(const QByteArray& d, int at)
{
    return uint32_t(uint8_t(d.at(at))) | uint32_t(uint8_t(d.at(at + 1))) << 8 |
        uint32_t(uint8_t(d.at(at + 2))) << 16 | uint32_t(uint8_t(d.at(at + 3))) << 24;
}

// A file the export left: it plays in ffprobe with pictures, decodes without an error in ffmpeg,
// and an AVI file's header counts as many pictures as ffprobe reads (its index is whole).
int expectPlayable(const QString& path)
{
    SCOPED_TRACE(path.toStdString());
    const Probe p = probe(path);
    EXPECT_TRUE(p.ok) << p.error.toStdString();
    EXPECT_GT(p.videoFrames, 0);
    EXPECT_EQ(decodeErrors(path), QString());
    if (path.endsWith(".AVI")) {
        const QByteArray d = bytesOf(path);
        EXPECT_EQ(u32le(d, 4), uint32_t(d.size() - 8));
        EXPECT_EQ(u32le(d, 44), 0x10010u) << "the index is complete";
        EXPECT_EQ(int(u32le(d, 48)), p.videoFrames);
    }
    return p.videoFrames;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

// ---- a fragmented MP4 cut short ----

struct Box {
    QByteArray type;
    int offset;
    int size;
};

std::vector<Box> topLevelBoxes(const QByteArray& d)
{
    std::vector<Box> boxes;
    for (int at = 0; at + 8 <= d.size();) {
        const int size = int(uint32_t(uint8_t(d.at(at))) << 24 | uint32_t(uint8_t(d.at(at + 1))) << 16 |
                             uint32_t(uint8_t(d.at(at + 2))) << 8 | uint32_t(uint8_t(d.at(at + 3))));
        if (size < 8)
            break;
        boxes.push_back({d.mid(at + 4, 4), at, size});
        at += size;
    }
    return boxes;
}

// A fragment per key frame (one a second), the moov first: a file cut at a fragment's start
// decodes cleanly up to it, and one cut inside a fragment still plays what comes before.
TEST(ExportMp4Test, AFragmentedFileCutShortPlaysUpToItsLastFragment)
{
    ASSERT_TRUE(card().error.isEmpty()) << card().error.toStdString();
    QTemporaryDir out;
    const testsupport::VexaRun r =
        vexaExport(kLongRange + QStringList{"--channels", "1"} + formatArguments(ExportFormat::Mp4) +
                   QStringList{card().path(), out.path()});
    ASSERT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
    const QString path = QDir(out.path()).filePath(longFile(1, ExportFormat::Mp4));
    EXPECT_EQ(expectPlayable(path), kLongPictures);
    const QByteArray whole = bytesOf(path);
    const std::vector<Box> boxes = topLevelBoxes(whole);
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].type, "ftyp");
    EXPECT_EQ(boxes[1].type, "moov");
    std::vector<int> fragments;
    for (const Box& box : boxes) {
        if (box.type == "moof")
            fragments.push_back(box.offset);
    }
    ASSERT_EQ(int(fragments.size()), kLongPictures / kFps);

    const QString atFragment = out.filePath("at_fragment.mp4");
    ASSERT_TRUE(writeBytes(atFragment, whole.left(fragments[15])));
    EXPECT_EQ(decodeErrors(atFragment), QString());
    EXPECT_EQ(probe(atFragment).videoFrames, 15 * kFps);

    const QString inside = out.filePath("inside.mp4");
    ASSERT_TRUE(writeBytes(inside, whole.left((fragments[20] + fragments[21]) / 2)));
    const Probe cut = probe(inside);
    ASSERT_TRUE(cut.ok) << cut.error.toStdString();
    EXPECT_GE(cut.videoFrames, 20 * kFps);
    samplegen::PatternStamp stamp;
    QString error;
    ASSERT_TRUE(stampAt(inside, 12.05, kWidth, kHeight, &stamp, &error)) << error.toStdString();
    EXPECT_EQ(stamp.second, 12);
}

// ---- a full disk and a file size limit ----

// A tmpfs of the given size, mounted for the test's life where the test may mount one.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) ==
            0)
            mounted_ = true;
        else
            why_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_;
};

class ExportFullDiskTest : public ::testing::TestWithParam<ExportFormat> {
protected:
    // The sizes of both channels' files of the long day, exported where there is room.
    void SetUp() override
    {
        ASSERT_TRUE(card().error.isEmpty()) << card().error.toStdString();
        const testsupport::VexaRun r =
            vexaExport(kLongRange + formatArguments(GetParam()) + QStringList{card().path(), roomy_.path()});
        ASSERT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
        for (int channel : {1, 2})
            sizes_.push_back(QFileInfo(QDir(roomy_.path()).filePath(longFile(channel, GetParam()))).size());
        ASSERT_GT(sizes_[0], 0);
    }

    QTemporaryDir roomy_;
    std::vector<qint64> sizes_;
};

// A disk with room for the first channel's file and half the second's: the first is whole, the
// second fails with "No space left on device" and keeps what it holds, playable with a valid index.
TEST_P(ExportFullDiskTest, TheSystemsReasonAndOnlyPlayableFiles)
{
    SmallDisk disk(sizes_[0] + sizes_[1] / 2);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.why().toStdString()
                     << "); the file size limit test covers a write that fails";
    const testsupport::VexaRun r =
        vexaExport(kLongRange + formatArguments(GetParam()) + QStringList{card().path(), disk.path()});
    EXPECT_EQ(r.exitCode, kExitFailed);
    const QString second = QDir(disk.path()).filePath(longFile(2, GetParam()));
    EXPECT_TRUE(r.errText().contains("channel 2: failed: " + second + ": No space left on device"))
        << r.err.toStdString();
    EXPECT_EQ(expectPlayable(QDir(disk.path()).filePath(longFile(1, GetParam()))), kLongPictures);
    for (const QString& name : filesIn(disk.path())) {
        if (name != longFile(1, GetParam())) {
            EXPECT_EQ(name, longFile(2, GetParam()));
            EXPECT_LT(expectPlayable(QDir(disk.path()).filePath(name)), kLongPictures);
        }
    }
}

// Every file limited to half the first channel's size (RLIMIT_FSIZE): each channel stops with
// "File too large", and each file plays what it holds.
TEST_P(ExportFullDiskTest, AFileSizeLimitGivesTheSystemsReason)
{
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (prlimit.isEmpty())
        GTEST_SKIP() << "prlimit (util-linux) is not installed";
    QTemporaryDir out;
    const qint64 limit = sizes_[0] / 2;
    testsupport::VexaOptions options;
    options.program = prlimit;
    const testsupport::VexaRun r = testsupport::runVexa(
        QStringList{"--fsize=" + QString::number(limit), testsupport::vexaPath(), "export"} + kLongRange +
            formatArguments(GetParam()) + QStringList{card().path(), out.path()},
        options);
    EXPECT_EQ(r.exitCode, kExitFailed);
    EXPECT_EQ(filesIn(out.path()), QStringList({longFile(1, GetParam()), longFile(2, GetParam())}));
    for (int channel : {1, 2}) {
        const QString path = QDir(out.path()).filePath(longFile(channel, GetParam()));
        EXPECT_TRUE(
            r.errText().contains(QString("channel %1: failed: %2: File too large").arg(channel).arg(path)))
            << r.err.toStdString();
        EXPECT_LE(QFileInfo(path).size(), limit);
        EXPECT_LT(expectPlayable(path), kLongPictures);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportFullDiskTest, ::testing::Values(ExportFormat::Avi, ExportFormat::Mp4),
                         [](const auto& info) { return info.param == ExportFormat::Mp4 ? "Mp4" : "Avi"; });

// ---- a range of more recordings than files may be open ----

// A day of 100 one-minute recordings of three formats exported whole with at most 64 open files:
// the export keeps only some recordings open between reading their information and exporting
// them, so it writes the same file as without the limit, and the file plays.
TEST(ExportOpenFilesTest, ARangeOfManyRecordingsStaysWithinTheOpenFilesLimit)
{
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (prlimit.isEmpty())
        GTEST_SKIP() << "prlimit (util-linux) is not installed";
    QTemporaryDir many;
    const testsupport::VexaRun sample = testsupport::runVexa(
        {"sample", many.path(), "--recordings", "100", "--channels", "1", "--fps", "1", "--width", "16",
         "--height", "16", "--audio", "none", "--codec", "h264", "--quiet"});
    ASSERT_EQ(sample.exitCode, 0) << sample.err.toStdString();
    const QStringList wholeDay = {"export", "--day",    "2026-12-12", "--from", "00:00:00",
                                  "--to",   "23:59:59", "--channels", "1"};
    QTemporaryDir free;
    const testsupport::VexaRun reference =
        testsupport::runVexa(wholeDay + QStringList{many.path(), free.path()});
    ASSERT_EQ(reference.exitCode, kExitOk) << reference.err.toStdString();
    const QStringList names = filesIn(free.path());
    ASSERT_EQ(names.size(), 1);

    QTemporaryDir limited;
    testsupport::VexaOptions options;
    options.program = prlimit;
    const testsupport::VexaRun r =
        testsupport::runVexa(QStringList{"--nofile=64", testsupport::vexaPath()} + wholeDay +
                                 QStringList{many.path(), limited.path()},
                             options);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
    ASSERT_EQ(filesIn(limited.path()), names);
    const QString path = QDir(limited.path()).filePath(names.first());
    EXPECT_EQ(bytesOf(path), bytesOf(QDir(free.path()).filePath(names.first())));
    EXPECT_GE(expectPlayable(path), 100 * 50);
}

// ---- stop signals ----

// The bit of a signal in a /proc/PID/status mask line ("SigCgt:\t0000000000004a02").
bool inMask(const QByteArray& status, const char* line, int signal)
{
    for (const QByteArray& entry : status.split('\n')) {
        if (entry.startsWith(line))
            return (entry.mid(int(std::strlen(line))).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) &
                1u;
    }
    return false;
}

// `vexa export` of the long day, held by the tool once the first channel is a third of the way,
// so that a signal meets an export under way whatever the machine's speed.
class HeldExport {
public:
    // ignoreHangUp: started with SIGHUP and SIGINT ignored, as nohup in a background job does.
    explicit HeldExport(const QString& out, bool ignoreHangUp = false)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VEXA_EXPORT_HOLD_AT", "33");
        process.setProcessEnvironment(environment);
        const QStringList arguments = QStringList{"export"} + kLongRange + QStringList{card().path(), out};
        if (ignoreHangUp)
            process.start("sh",
                          QStringList{"-c", "trap '' HUP INT; exec \"$0\" \"$@\"", testsupport::vexaPath()} +
                              arguments);
        else
            process.start(testsupport::vexaPath(), arguments);
        process.setReadChannel(QProcess::StandardError);
    }

    // Waits until the tool says it holds; false when it ended or never said so.
    bool waitUntilHeld()
    {
        while (!err.contains("holding until a stop signal")) {
            if (!process.waitForReadyRead(120000))
                return false;
            err += process.readAllStandardError();
        }
        return true;
    }

    QByteArray status() const { return bytesOf(QString("/proc/%1/status").arg(process.processId())); }

    void send(int signal) { ::kill(pid_t(process.processId()), signal); }

    int finish()
    {
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        err += process.readAllStandardError();
        return process.exitCode();
    }

    QProcess process;
    QByteArray err;
};

class ExportSignalTest : public ::testing::TestWithParam<int> { };

TEST_P(ExportSignalTest, StopsWithItsOwnCodeAndNamesThePartialFilesWhichPlay)
{
    ASSERT_TRUE(card().error.isEmpty()) << card().error.toStdString();
    QTemporaryDir out;
    HeldExport run(out.path());
    ASSERT_TRUE(run.waitUntilHeld()) << run.err.toStdString();
    const QByteArray status = run.status();
    EXPECT_TRUE(inMask(status, "SigCgt:", GetParam())) << status.toStdString();
    EXPECT_TRUE(inMask(status, "SigIgn:", SIGXFSZ)) << "a size limit fails a write, it does not end the tool";
    run.send(GetParam());
    EXPECT_EQ(run.finish(), kExitStopped) << run.err.toStdString();
    const QString partial = QDir(out.path()).filePath(longFile(1, ExportFormat::Avi));
    EXPECT_TRUE(run.err.contains("vexa export: stopped; partial files: " + partial.toUtf8()))
        << run.err.toStdString();
    EXPECT_EQ(filesIn(out.path()), QStringList{longFile(1, ExportFormat::Avi)});
    const int pictures = expectPlayable(partial);
    EXPECT_GE(pictures, kLongPictures / 3);
    EXPECT_LT(pictures, kLongPictures);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ExportSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP), [](const auto& info) {
        return std::string(info.param == SIGINT ? "Int" : info.param == SIGTERM ? "Term" : "Hup");
    });

// Under nohup in a background job SIGHUP and SIGINT stay ignored; SIGTERM still stops the export.
TEST(ExportSignalTest, AHangUpIgnoredAtStartStaysIgnored)
{
    ASSERT_TRUE(card().error.isEmpty()) << card().error.toStdString();
    QTemporaryDir out;
    HeldExport run(out.path(), true);
    ASSERT_TRUE(run.waitUntilHeld()) << run.err.toStdString();
    const QByteArray status = run.status();
    for (int ignored : {SIGHUP, SIGINT}) {
        EXPECT_TRUE(inMask(status, "SigIgn:", ignored)) << ignored << " " << status.toStdString();
        EXPECT_FALSE(inMask(status, "SigCgt:", ignored)) << ignored << " " << status.toStdString();
    }
    EXPECT_TRUE(inMask(status, "SigCgt:", SIGTERM)) << status.toStdString();
    run.send(SIGTERM);
    EXPECT_EQ(run.finish(), kExitStopped) << run.err.toStdString();
}

// ---- recordings cut while the export reads them ----

struct CuttingListener : ExportListener {
    void fileNamed(int row, const QString& path) override { files[row] = path; }
    void stepDone(int row, int percent) override
    {
        if (row == 0 && percent >= 50 && !cut) {
            cut = true;
            for (const QString& path : sources)
                QFile(path).resize(QFileInfo(path).size() * 4 / 10);
        }
    }
    void fileDone(int) override { ++whole; }
    void fileIncomplete(int row, int reached, const QString& why) override
    {
        reachedAt[row] = reached;
        whyOf[row] = why;
    }
    void fileFailed(int, const QString& why) override { failures << why; }
    void notice(int, const QString&) override { }
    void allDone() override { done = true; }

    QStringList sources;  // cut at the middle of the first channel
    bool cut = false;
    QString files[2];
    int reachedAt[2] = {-1, -1};
    QString whyOf[2];
    QStringList failures;
    int whole = 0;
    bool done = false;
};

// Both channel files are cut to 40 % while the first channel is half way: both channels are
// incomplete, with the moment their pictures end and the reason, and both files play.
TEST(ExportCutSourceTest, RecordingsCutWhileReadMakeTheChannelsIncomplete)
{
    ASSERT_TRUE(card().error.isEmpty()) << card().error.toStdString();
    QTemporaryDir copies;
    QDayVideo day(kLongDay);
    auto* recording = new QDiskVideo(&day, true, true, "H264_20261221_100000_N1_00.264");
    for (int channel = 1; channel <= 2; ++channel) {
        const QString name = QString("H264_20261221_100000_N%1_00.264").arg(channel);
        const QString copy = copies.filePath(name);
        ASSERT_TRUE(QFile::copy(QDir(card().path()).filePath("20261221/" + name), copy));
        recording->filePaths << copy;
    }
    day.videos.append(recording);
    ExportSettings settings;
    settings.day = kLongDay;
    settings.startSecond = 36000;
    settings.stopSecond = 36030;
    settings.folder = copies.path();
    CuttingListener listener;
    listener.sources = recording->filePaths;
    std::atomic<bool> stop{false};
    ExportJob(day.videos, settings, stop, &listener).run();
    ASSERT_TRUE(listener.done);
    EXPECT_TRUE(listener.cut);
    EXPECT_EQ(listener.whole, 0);
    EXPECT_TRUE(listener.failures.isEmpty()) << listener.failures.join('\n').toStdString();
    // The first channel was read past the new end (as far as its reader had read ahead); the
    // second, read after the cut, ends where its file now ends, at about 40 % of the 30 seconds.
    EXPECT_GE(listener.reachedAt[0], 36000 + 15);
    EXPECT_LT(listener.reachedAt[0], 36000 + 29);
    EXPECT_GE(listener.reachedAt[1], 36000 + 9);
    EXPECT_LT(listener.reachedAt[1], 36000 + 15);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(listener.whyOf[row].contains(
            QString("H264_20261221_100000_N%1_00.264: its pictures end at 10:00:").arg(row + 1)))
            << listener.whyOf[row].toStdString();
        EXPECT_TRUE(listener.whyOf[row].contains("before the recording's end at 10:00:30"));
        EXPECT_LT(expectPlayable(listener.files[row]), kLongPictures);
    }
    EXPECT_TRUE(listener.whyOf[0].contains("(the file was cut short from "))
        << listener.whyOf[0].toStdString();
}

}  // namespace
