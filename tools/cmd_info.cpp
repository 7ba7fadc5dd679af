// `vexa info [--channel N] FILE`: opens a recording as the player does and prints what its reader
// reports about it as one JSON object.
#include "Command.h"
#include "ReaderJson.h"
#include "RecordingOpen.h"

#include "reader/QFileReader.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int runInfo(int argc, char** argv)
{
    int channel = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--channel") == 0 && i + 1 < argc) {
            if (!readerjson::parseInt(argv[++i], channel)) {
                std::fprintf(stderr, "vexa info: bad channel '%s'\n", argv[i]);
                return ExitUsage;
            }
        } else if (argv[i][0] == '-' || path) {
            std::fprintf(stderr, "usage: vexa info [--channel N] FILE\n");
            return ExitUsage;
        } else {
            path = argv[i];
        }
    }
    if (!path) {
        std::fprintf(stderr, "usage: vexa info [--channel N] FILE\n");
        return ExitUsage;
    }
    readerjson::quietReaderLog();
    std::unique_ptr<QFileReader> reader = recordingopen::openRecording(path, channel);
    if (!reader)
        return ExitBadFile;
    std::printf("%s\n", readerjson::describe(*reader).constData());
    return ExitOk;
}

const VexaCommandRegistration registration({
    "info",
    "[--channel N] FILE",
    "prints what the reader of a recording reports about it, as JSON",
    runInfo,
});

}  // namespace
