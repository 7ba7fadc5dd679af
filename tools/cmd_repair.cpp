// `vexa repair FILE`: rebuilds the second index and duration of a recording in place, the way the
// player's repair worker does (open for writing, close, fixFile), then prints `vexa info` of it.
// A repair that cannot be done says why and exits 1; the file is then left as it was.
#include "Command.h"
#include "ReaderJson.h"
#include "RecordingOpen.h"

#include "reader/QFileReader.h"

#include <cstdio>
#include <memory>

namespace {

void printRepairFailure(const char* path, const QString& why)
{
    std::fprintf(stderr, "cannot repair: %s: %s\n", path, why.toLocal8Bit().constData());
}

int runRepair(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: vexa repair FILE\n");
        return ExitUsage;
    }
    const char* path = argv[1];
    const QString filePath = QString::fromLocal8Bit(path);
    readerjson::quietReaderLog();
    // Read-only first: a file that is no recording is refused as such, whether or not it could
    // be written.
    if (!recordingopen::openRecording(path, 0))
        return ExitBadFile;
    {
        QString why;
        std::unique_ptr<QFileReader> repairer(createFileReader(filePath, 0, true, &why));
        if (!repairer) {
            printRepairFailure(path, why);
            return ExitBadFile;
        }
        repairer->close();
        repairer->fixFile();
        if (!repairer->refusal().isEmpty()) {
            printRepairFailure(path, repairer->refusal());
            return ExitBadFile;
        }
    }
    QString why;
    std::unique_ptr<QFileReader> reader(createFileReader(filePath, 0, false, &why));
    if (!reader) {
        std::fprintf(stderr, "not a recording after repair: %s: %s\n", path, why.toLocal8Bit().constData());
        return ExitBadFile;
    }
    std::printf("%s\n", readerjson::describe(*reader).constData());
    return ExitOk;
}

const VexaCommandRegistration registration({
    "repair",
    "FILE",
    "rebuilds the second index and duration of a recording in place, then prints its info",
    runRepair,
});

}  // namespace
