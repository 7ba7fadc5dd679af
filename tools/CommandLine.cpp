// The end of a subcommand's options.
#include "CommandLine.h"

#include <cstring>

int endOfOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return i;
    }
    return argc;
}
