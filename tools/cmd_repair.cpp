// `vexa repair FILE`: rebuilds the second index and duration of a recording in place, the way the
// player's repair worker does (reader/RecordingRepair: one open of the file for the check and the
// write), then prints `vexa info` of it. A repair that cannot be done says why and exits 1; one
// that finds nothing to change says why and exits 3; either way the file is left as it was.
#include "Command.h"
#include "CommandLine.h"
#include "ReaderJson.h"
#include "RecordingOpen.h"

#include "reader/QFileReader.h"
#include "reader/RecordingRepair.h"

#include <cstdio>
#include <memory>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: vexa repair FILE\n");
    return ExitUsage;
}

// Prints `vexa info` of the file as the repair left it, read through the repair's open file.
int describeRepaired(const char* path, const RecordingRepair& repair, int exitCode)
{
    QString why;
    const std::unique_ptr<QFileReader> reader(createFileReader(repair.file, 0, &why));
    if (!reader) {
        std::fprintf(stderr, "not a recording after repair: %s: %s\n", path, why.toLocal8Bit().constData());
        return ExitBadFile;
    }
    std::printf("%s\n", readerjson::describe(*reader).constData());
    return exitCode;
}

int runRepair(int argc, char** argv)
{
    // One operand: the file (after "--" it may begin with "-").
    const int end = endOfOptions(argc, argv);
    const char* path = nullptr;
    int operands = 0;
    for (int i = 1; i < argc; ++i) {
        if (i == end)
            continue;
        if (i < end && argv[i][0] == '-')
            return usage();
        path = argv[i];
        ++operands;
    }
    if (operands != 1)
        return usage();
    readerjson::quietReaderLog();
    const RecordingRepair repair = repairRecording(QString::fromLocal8Bit(path));
    const QByteArray reason = repair.reason.toLocal8Bit();
    switch (repair.outcome) {
    case RecordingRepair::Outcome::NotARecording:
        recordingopen::printNotARecording(path, repair.reason);
        return ExitBadFile;
    case RecordingRepair::Outcome::Failed:
        std::fprintf(stderr, "cannot repair: %s: %s\n", path, reason.constData());
        return ExitBadFile;
    case RecordingRepair::Outcome::NothingToRepair:
        std::fprintf(stderr, "nothing to repair: %s: %s\n", path, reason.constData());
        return describeRepaired(path, repair, ExitNothingToRepair);
    case RecordingRepair::Outcome::Repaired:
        break;
    }
    return describeRepaired(path, repair, ExitOk);
}

const VexaCommandRegistration kRegistration({
    "repair",
    "FILE",
    "rebuilds the second index and duration of a recording in place, then prints its info",
    runRepair,
});

}  // namespace
