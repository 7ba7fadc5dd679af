// `vexa repair FILE`: rebuilds the second index and duration of a recording in place, the way the
// player's repair worker does (open for writing, close, fixFile), then prints `vexa info` of it.
#include "Command.h"
#include "ReaderJson.h"

#include "reader/QFileReader.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

int runRepair(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: vexa repair FILE\n");
        return ExitUsage;
    }
    const char* path = argv[1];
    const QString filePath = QString::fromLocal8Bit(path);
    readerjson::quietReaderLog();
    const QFileInfo fileInfo(filePath);
    if (fileInfo.isFile() && !fileInfo.isWritable()) {
        std::fprintf(stderr, "cannot write: %s\n", path);
        return ExitBadFile;
    }
    {
        std::unique_ptr<QFileReader> repairer(createFileReader(filePath, 0, true));
        if (!repairer) {
            std::fprintf(stderr, "not a recording: %s\n", path);
            return ExitBadFile;
        }
        repairer->close();
        repairer->fixFile();
    }
    std::unique_ptr<QFileReader> reader(createFileReader(filePath, 0, false));
    if (!reader) {
        std::fprintf(stderr, "not a recording after repair: %s\n", path);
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

} // namespace
