// `vexa info [--channel N] FILE`: opens a recording as the player does and prints what its reader
// reports about it as one JSON object.
#include "Command.h"
#include "CommandLine.h"
#include "ReaderJson.h"
#include "RecordingOpen.h"

#include "reader/QFileReader.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: vexa info [--channel N] FILE\n");
    return ExitUsage;
}

int runInfo(int argc, char** argv)
{
    int channel = 0;
    const char* path = nullptr;
    const int end = endOfOptions(argc, argv);
    for (int i = 1; i < end; ++i) {
        if (std::strcmp(argv[i], "--channel") == 0 && i + 1 < end) {
            if (!readerjson::parseInt(argv[++i], channel)) {
                std::fprintf(stderr, "vexa info: bad channel '%s'\n", argv[i]);
                return ExitUsage;
            }
        } else if (argv[i][0] == '-' || path) {
            return usage();
        } else {
            path = argv[i];
        }
    }
    // After "--" the one operand left is the file.
    if (end + 1 < argc) {
        if (path || end + 2 < argc)
            return usage();
        path = argv[end + 1];
    }
    if (!path)
        return usage();
    readerjson::quietReaderLog();
    std::unique_ptr<QFileReader> reader = recordingopen::openRecording(path, channel);
    if (!reader)
        return ExitBadFile;
    std::printf("%s\n", readerjson::describe(*reader).constData());
    return ExitOk;
}

const VexaCommandRegistration kRegistration({
    "info",
    "[--channel N] FILE",
    "prints what the reader of a recording reports about it, as JSON",
    runInfo,
});

}  // namespace
