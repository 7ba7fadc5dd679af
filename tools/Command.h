// The subcommands of the vexa tool. Each subcommand lives in its own source file and registers
// itself with a static VexaCommandRegistration, so adding one touches no other file.
#pragma once

#include <vector>

// Exit codes shared by every subcommand, and those of one subcommand alone: repair's "nothing to
// repair"; export's a channel failed (or nothing was exported), a channel ended or broke before
// the end of the range, the export was stopped by a signal.
enum VexaExit {
    ExitOk = 0,
    ExitBadFile = 1,
    ExitUsage = 2,
    ExitNothingToRepair = 3,
    ExitFailed = 4,
    ExitIncomplete = 5,
    ExitStopped = 6
};

struct VexaCommand {
    const char* name;                   // the word after "vexa"
    const char* usage;                  // one line: arguments and options
    const char* summary;                // one line: what it does
    int (*run)(int argc, char** argv);  // argv[0] is the subcommand's name
};

const std::vector<VexaCommand>& vexaCommands();

struct VexaCommandRegistration {
    explicit VexaCommandRegistration(const VexaCommand& command);
};
