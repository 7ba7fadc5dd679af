// What the subcommands share in reading their words: "--" ends the options, so that every word
// after it is an operand even when it begins with "-" (a recording named "-1.264").
#pragma once

// The index of the first "--" among argv[1] to argv[argc - 1], or argc when there is none: the
// words before it are options and operands, the words after it operands only.
int endOfOptions(int argc, char** argv);
