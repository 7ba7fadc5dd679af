// The vexa command-line tool: reads, checks and writes recordings without the player's window.
#include "Command.h"

#include "platform/FileNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The list is a static inside the function so that it is built on first use. Registration objects
// at namespace scope may run in any order between source files before main(), and whichever comes
// first still finds a live vector.
std::vector<VexaCommand>& registry()
{
    static std::vector<VexaCommand> commands;
    return commands;
}

void printHelp(FILE* out)
{
    std::fprintf(out, "Usage: vexa COMMAND [OPTIONS] ...\n\nCommands:\n");
    for (const VexaCommand& c : vexaCommands())
        std::fprintf(out, "  %-8s %s\n           %s\n", c.name, c.usage, c.summary);
    std::fprintf(out, "\nOptions:\n  --help     this text\n  --version  the program version\n");
    std::fprintf(out,
                 "  --         ends a command's options: the words after it are operands, even those\n"
                 "             that begin with \"-\" (vexa info -- -1.264)\n");
    std::fprintf(out,
                 "\nExit codes: 0 ok, 1 not a recording or unreadable, 2 bad usage;\n"
                 "repair: 3 nothing to repair (the file was left as it was);\n"
                 "export: 4 failed, 5 incomplete (a channel ends or breaks before the end of the\n"
                 "range), 6 stopped (SIGINT, SIGTERM or SIGHUP; the partial files are named).\n");
}

}  // namespace

const std::vector<VexaCommand>& vexaCommands()
{
    std::vector<VexaCommand>& commands = registry();
    // Registration order is not fixed, so the shared list is sorted in place by name here. Help
    // output is then the same on every run.
    std::sort(commands.begin(), commands.end(),
              [](const VexaCommand& a, const VexaCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    return commands;
}

VexaCommandRegistration::VexaCommandRegistration(const VexaCommand& command)
{
    registry().push_back(command);
}

int main(int argc, char** argv)
{
    // Paths on recorder cards may hold names that are not UTF-8.
    useByteExactFileNames();
    // A missing command prints the same help as --help, but to stderr and with the usage exit
    // code, so scripts can tell the two apart.
    if (argc < 2) {
        printHelp(stderr);
        return ExitUsage;
    }
    const std::string word = argv[1];
    if (word == "--help" || word == "-h" || word == "help") {
        printHelp(stdout);
        return ExitOk;
    }
    if (word == "--version") {
        std::printf("vexa %s\n", VEXA_VERSION_TEXT);
        return ExitOk;
    }
    // The command gets its own name as argv[0], so its options start at index 1: "vexa scan --info
    // DIR" arrives with argc 3 instead of 4.
    for (const VexaCommand& c : vexaCommands()) {
        if (word == c.name)
            return c.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "vexa: unknown command '%s' (see vexa --help)\n", word.c_str());
    return ExitUsage;
}
