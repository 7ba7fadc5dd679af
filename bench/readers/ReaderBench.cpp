// Reader throughput: writes a 4-channel single-file recording (0x502) and a set of four
// per-channel files (0x710) of the requested size, then reads every frame of every channel with
// one reader per channel, opened as the player opens them (the channels of a single file share
// its open file and demuxer), taking turns as the player's reading thread does, and compares the
// time with a plain sequential read of the same bytes in the same run (page cache warm).
//
// Usage: reader_bench [SIZE_MB] [DIR]   (default 200 MB in a temporary directory)
#include "reader/FrameDemuxer.h"
#include "reader/QFileReader.h"
#include "tools/recwriter/RecordingWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr int kFrameRate = 25;
constexpr uint32_t kKeyFrameBytes = 60000;
constexpr uint32_t kFrameBytes = 20000;
constexpr int kReferenceBufferBytes = 1 << 20;
constexpr int kRounds = 3;

struct Figures {
    double seconds = 0;
    uint64_t frames = 0;
    uint64_t bytes = 0;
    uint64_t headers = 0;  // frame headers the demuxer of a single file read
};

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Reads the files front to back in large blocks: the reference.
Figures plainRead(const QStringList& paths)
{
    std::vector<char> buffer(kReferenceBufferBytes);
    Figures f;
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (;;) {
            const qint64 got = file.read(buffer.data(), qint64(buffer.size()));
            if (got <= 0)
                break;
            f.bytes += uint64_t(got);
        }
    }
    f.seconds = timer.nsecsElapsed() / 1e9;
    return f;
}

// The readers of every channel: of a single file as the catalogue opens them (one open file,
// one demuxer), of a set one per file.
std::vector<std::unique_ptr<QFileReader>> openChannels(const QStringList& paths, bool oneFilePerChannel)
{
    if (!oneFilePerChannel)
        return createChannelReaders(paths.value(0));
    std::vector<std::unique_ptr<QFileReader>> readers;
    for (int c = 0; c < kChannels; ++c) {
        std::unique_ptr<QFileReader> reader(createFileReader(paths.value(c), c, false));
        if (!reader)
            return {};
        readers.push_back(std::move(reader));
    }
    return readers;
}

// One reader per channel, read in turns, one frame each, until all are done.
Figures readAllChannels(const QStringList& paths, bool oneFilePerChannel)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QFileReader>> readers = openChannels(paths, oneFilePerChannel);
    if (readers.size() != size_t(kChannels)) {
        std::fprintf(stderr, "%zu of the %d channels of %s open\n", readers.size(), kChannels,
                     qPrintable(paths.value(0)));
        return Figures();
    }
    Figures f;
    std::vector<bool> done(readers.size(), false);
    size_t active = readers.size();
    while (active > 0) {
        for (size_t i = 0; i < readers.size(); ++i) {
            if (done[i])
                continue;
            QMemUnit* raw = nullptr;
            if (!readers[i]->readFrame(0, &raw, false)) {
                done[i] = true;
                --active;
                continue;
            }
            std::unique_ptr<QMemUnit> unit(raw);
            ++f.frames;
            f.bytes += unit->payload().size;
        }
    }
    f.seconds = timer.nsecsElapsed() / 1e9;
    if (readers.front()->demuxer())
        f.headers = readers.front()->demuxer()->headersRead();
    return f;
}

bool writeRecording(recwriter::Version version, int sizeMb, const QString& dir, QStringList& paths)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.channels.clear();
    for (int c = 0; c < kChannels; ++c) {
        recwriter::ChannelSpec ch;
        ch.number = uint8_t(c + 1);
        ch.frameRate = kFrameRate;
        spec.channels.push_back(ch);
    }
    spec.keyFrameBytes = kKeyFrameBytes;
    spec.frameBytes = kFrameBytes;
    spec.gps = true;
    spec.logFrames = false;
    spec.logPayloads = false;
    const double bytesPerSecond =
        double(kChannels) * (kKeyFrameBytes + (kFrameRate - 1) * double(kFrameBytes));
    spec.seconds = std::max(1, int(sizeMb * 1048576.0 / bytesPerSecond));
    paths = recwriter::recordingPaths(spec, dir, recwriter::versionTag(version));
    recwriter::WriteResult result;
    if (!recwriter::writeRecording(spec, paths, &result)) {
        std::fprintf(stderr, "writing failed: %s\n", qPrintable(result.error));
        return false;
    }
    return true;
}

void report(const char* what, const Figures& readers, const Figures& plain, double goal)
{
    const double ratio = plain.seconds > 0 ? readers.seconds / plain.seconds : 0;
    std::printf("%s: %llu frames, %.1f MB payload in %.3f s: %.0f frames/s, %.1f MB/s\n", what,
                (unsigned long long)readers.frames, readers.bytes / 1048576.0, readers.seconds,
                readers.frames / readers.seconds, readers.bytes / 1048576.0 / readers.seconds);
    std::printf("%s: plain read %.1f MB in %.3f s (%.1f MB/s); ratio %.2f (goal <= %.1f)%s\n", what,
                plain.bytes / 1048576.0, plain.seconds, plain.bytes / 1048576.0 / plain.seconds, ratio, goal,
                ratio <= goal ? "" : "  ABOVE GOAL");
    std::printf("peak RSS so far: %.1f MB\n", peakRssKb() / 1024.0);
}

bool benchmark(recwriter::Version version, const char* what, int sizeMb, const QString& dir, double goal)
{
    QStringList paths;
    std::printf("%s: writing %d MB...\n", what, sizeMb);
    std::fflush(stdout);
    if (!writeRecording(version, sizeMb, dir, paths))
        return false;
    const bool set = recwriter::isOneChannelPerFile(version);
    {
        std::unique_ptr<QFileReader> probe(createFileReader(paths.value(0), set ? 0 : 1, false));
        if (!probe) {
            std::printf("%s: skipped, no reader for this format in this build\n", what);
            for (const QString& p : paths)
                QFile::remove(p);
            return true;
        }
    }
    // The machine may be busy: the best of a few alternating rounds of each is compared.
    plainRead(paths);  // warms the page cache
    Figures plain = plainRead(paths);
    Figures readers = readAllChannels(paths, set);
    for (int round = 1; round < kRounds; ++round) {
        const Figures p = plainRead(paths);
        const Figures r = readAllChannels(paths, set);
        plain.seconds = std::min(plain.seconds, p.seconds);
        readers.seconds = std::min(readers.seconds, r.seconds);
    }
    report(what, readers, plain, goal);
    if (!set)
        std::printf("%s: %llu frame headers read by the demuxer of the %d channels\n", what,
                    (unsigned long long)readers.headers, kChannels);
    for (const QString& p : paths)
        QFile::remove(p);
    return readers.frames > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const int sizeMb = argc > 1 ? std::atoi(argv[1]) : 200;
    if (sizeMb <= 0) {
        std::fprintf(stderr, "usage: reader_bench [SIZE_MB] [DIR]\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    bool ok = benchmark(recwriter::Version::V502, "V502 4-channel file", sizeMb, dir, 1.5);
    ok = benchmark(recwriter::Version::V710, "V710 4-file set", sizeMb, dir, 1.5) && ok;
    return ok ? 0 : 1;
}
