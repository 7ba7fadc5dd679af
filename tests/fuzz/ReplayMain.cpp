// fuzz_replay: runs the reader fuzz body outside libFuzzer.
//   fuzz_replay            writes the seed corpus into a temporary folder, runs every seed through
//                          the body, and fails when a well-formed seed is refused, cannot be opened
//                          for repair, or does not yield every frame written for its first channel
//   fuzz_replay PATH ...   runs the given files (or every file of the given folders), e.g. a crash
//                          input saved by the fuzzer
#include "ReaderFuzzBody.h"
#include "SeedCorpus.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool replayPaths(int argc, char** argv, const QString& scratch)
{
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QStringList files;
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files);
            while (it.hasNext())
                files << it.next();
        } else {
            files << path;
        }
        for (const QString& file : files) {
            const FuzzRunSummary summary = fuzzRecordingFile(file, scratch);
            std::printf("%s: opened %d, frames %d, repair %d\n", qPrintable(file), summary.opened,
                        summary.framesRead, summary.repairOpened);
        }
    }
    return true;
}

int replaySeeds(const QString& folder, const QString& scratch)
{
    const std::vector<SeedFile> seeds = writeSeedCorpus(folder);
    if (seeds.empty()) {
        std::fprintf(stderr, "cannot write the seed corpus\n");
        return 1;
    }
    int failures = 0;
    for (const SeedFile& seed : seeds) {
        const FuzzRunSummary summary = fuzzRecordingFile(seed.path, scratch);
        const QString name = QFileInfo(seed.path).fileName();
        std::printf("%-28s opened %d, frames %3d, repair %d\n", qPrintable(name), summary.opened,
                    summary.framesRead, summary.repairOpened);
        const bool read = summary.opened && summary.framesRead == seed.channelFrames && summary.repairOpened;
        if (seed.wellFormed && !read) {
            std::fprintf(stderr, "FAIL: well-formed %s seed %s: %d of its %d frames read\n",
                         qPrintable(seed.version), qPrintable(name), summary.framesRead, seed.channelFrames);
            ++failures;
        }
    }
    std::printf("%zu seeds, %d failures\n", seeds.size(), failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString scratch = QDir(work.path()).filePath(QStringLiteral("repair.264"));
    if (argc > 1)
        return replayPaths(argc, argv, scratch) ? 0 : 1;
    return replaySeeds(QDir(work.path()).filePath(QStringLiteral("seeds")), scratch);
}
