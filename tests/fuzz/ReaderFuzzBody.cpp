// The reader fuzz body: probing, file info, every accessor, sequential and per-second reading,
// seeking to the seconds a player asks for, the scan of the key frames (in slices between reads)
// and seeks to what it found, the auxiliary frames, the other channels of a
// multi-channel file (each alone, and all through the file's one demuxer, read in turns), and the
// repair of a copy followed by a reopen. Every loop is bounded so that a run ends however the
// file is built.
#include "ReaderFuzzBody.h"

#include "reader/KeyFrameScan.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"
#include "reader/Records.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Bounds of one run. Every delivered frame costs a 512,000-byte container, so the passes are
// kept short: the seeds hold a few dozen frames, and hostile inputs rarely get further.
struct Passes {
    int sequential;  // frames read in the first sequential pass
    int steps;       // reads of each +1 and -1 pass
    int afterSeek;   // frames read after each seek
};
constexpr Passes kFullPasses = {400, 12, 2};
constexpr Passes kShortPasses = {8, 3, 1};
constexpr int kMaxOtherChannels = 8;
// Turns of the channels that share a file's demuxer: frames each reads a turn, and the turn
// after which every channel seeks (to a second of its own) before the rest.
constexpr int kSharedTurns = 24;
constexpr int kSharedFramesPerTurn = 2;
constexpr int kSharedSeekTurn = 12;
// The key-frame scan: slices of a few frames, at most this many, and seeks to what it found.
constexpr int kScanSlices = 64;
constexpr int kScanFramesPerSlice = 16;
constexpr int kScanSeeks = 4;

using ReaderPtr = std::unique_ptr<QFileReader>;

// Reads up to limit frames with the given step; returns how many were delivered.
int readFrames(QFileReader& reader, int step, int limit)
{
    int delivered = 0;
    for (int i = 0; i < limit; ++i) {
        QMemUnit* unit = nullptr;
        const bool ok = reader.readFrame(step, &unit, false);
        delete unit;
        if (!ok)
            break;
        ++delivered;
    }
    return delivered;
}

// Every accessor a consumer calls; the results are folded so that none is optimised away.
unsigned touchAccessors(const QFileReader& reader)
{
    FileInfoRecord info;
    reader.getFileInfo(&info);
    reader.getFileInfo(nullptr);
    unsigned fold = info.duration ^ info.frameRate ^ info.width ^ info.presentChannels;
    const int values[] = {reader.isH265(),     reader.channelCount(),   reader.deviceType(),
                          reader.audioType(),  reader.elapsedSeconds(), reader.duration(),
                          reader.hasAudio(),   reader.frameInterval(),  reader.frameRate(),
                          reader.videoWidth(), reader.videoHeight(),    reader.atEnd()};
    for (int value : values)
        fold ^= static_cast<unsigned>(value);
    for (int i = 0; i <= kMaxOtherChannels; ++i)
        fold ^= static_cast<unsigned>(reader.channelAt(i));
    return fold ^ static_cast<unsigned>(reader.filePos());
}

// Seeks to the seconds a player asks for: the start, the middle, the end and beyond it.
void seekAround(QFileReader& reader, const Passes& passes)
{
    const int duration = reader.duration();
    const int seconds[] = {0, 1, duration / 2, duration - 1, duration, duration + 1, 86400};
    for (int second : seconds) {
        if (second < 0)
            continue;
        reader.seekToSecond(second);
        readFrames(reader, 0, passes.afterSeek);
        reader.elapsedSeconds();
    }
}

// Scans the key frames a few frames at a time, reading between the slices as playback does, then
// reads from a few of the key frames found and from where the scan stopped.
void scanAndSeek(QFileReader& reader, const Passes& passes)
{
    KeyFrameScan scan;
    for (int slice = 0; slice < kScanSlices && !reader.scanKeyFrames(scan, kScanFramesPerSlice); ++slice)
        readFrames(reader, 0, 1);
    const int slot = reader.traits().channels != ChannelTable::None ? reader.channel() : 0;
    const std::vector<IndexEntry>& found = scan.entries(slot);
    for (int k = 0; k < kScanSeeks && !found.empty(); ++k) {
        reader.seekFilePos(found[found.size() * size_t(k) / kScanSeeks].offset);
        readFrames(reader, 0, passes.afterSeek);
    }
    reader.seekFilePos(uint32_t(scan.endOffset()));
    readFrames(reader, 0, passes.afterSeek);
}

int exercise(QFileReader& reader, const Passes& passes)
{
    touchAccessors(reader);
    const int delivered = readFrames(reader, 0, passes.sequential);
    reader.seekToSecond(0);
    readFrames(reader, 1, passes.steps);
    readFrames(reader, -1, passes.steps);
    seekAround(reader, passes);
    scanAndSeek(reader, passes);
    QMemUnit* aux = nullptr;
    reader.readFrame(0, &aux, true);
    delete aux;
    reader.rewind();
    readFrames(reader, 0, passes.afterSeek);
    reader.seekFilePos(0);
    readFrames(reader, 0, passes.afterSeek);
    touchAccessors(reader);
    return delivered;
}

void exerciseOtherChannels(const QFileReader& first, const QString& path)
{
    const int count = first.channelCount();
    for (int i = 0; i < count && i < kMaxOtherChannels; ++i) {
        const int channel = first.channelAt(i);
        if (channel <= 0 || channel == first.channel())
            continue;
        ReaderPtr other(createFileReader(path, channel, false));
        if (other)
            exercise(*other, kShortPasses);
    }
}

void exerciseSharedChannels(const QString& path)
{
    std::vector<ReaderPtr> readers = createChannelReaders(path);
    for (int turn = 0; turn < kSharedTurns; ++turn) {
        for (size_t i = 0; i < readers.size(); ++i) {
            if (turn == kSharedSeekTurn)
                readers[i]->seekToSecond(i % 2 == 0 ? 0 : readers[i]->duration() / 2);
            readFrames(*readers[i], turn % 5 == 4 ? -1 : 0, kSharedFramesPerTurn);
        }
    }
}

bool repairCopy(const QString& path, const QString& scratchPath)
{
    QFile::remove(scratchPath);
    if (!QFile::copy(path, scratchPath))
        return false;
    ReaderPtr repairer(createFileReader(scratchPath, 0, true));
    if (!repairer)
        return false;
    repairer->close();
    repairer->fixFile();
    repairer.reset();
    ReaderPtr reopened(createFileReader(scratchPath, 0, false));
    if (reopened)
        exercise(*reopened, kShortPasses);
    return true;
}

// A folder of this process for the input and the repair copy, removed when the process ends.
struct ScratchFolder {
    QString path =
        QDir::temp().filePath(QStringLiteral("vexa-fuzz-%1").arg(QCoreApplication::applicationPid()));
    ScratchFolder() { QDir().mkpath(path); }
    ~ScratchFolder() { QDir(path).removeRecursively(); }
};

const QString& scratchFolder()
{
    static const ScratchFolder folder;
    return folder.path;
}

// The readers' diagnostics are debug lines; a run of thousands of inputs does without them.
// Warnings and worse still reach stderr.
void dropDebugMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

FuzzRunSummary fuzzRecordingFile(const QString& path, const QString& scratchPath)
{
    static const QtMessageHandler previousHandler = qInstallMessageHandler(dropDebugMessages);
    (void)previousHandler;
    FuzzRunSummary summary;
    ReaderPtr reader(createFileReader(path, 0, false));
    if (reader) {
        summary.opened = true;
        summary.framesRead = exercise(*reader, kFullPasses);
        exerciseOtherChannels(*reader, path);
        exerciseSharedChannels(path);
    }
    summary.repairOpened = repairCopy(path, scratchPath);
    return summary;
}

FuzzRunSummary fuzzRecordingBytes(const uint8_t* data, size_t size)
{
    const QString input = QDir(scratchFolder()).filePath(QStringLiteral("input.264"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return FuzzRunSummary();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    return fuzzRecordingFile(input, QDir(scratchFolder()).filePath(QStringLiteral("repair.264")));
}
