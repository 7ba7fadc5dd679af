// A file layer under the readers for tests and benchmarks: every read of a file below a chosen
// folder (the card) can be made to stall a while, as a worn card, a slow USB reader or a network
// folder does, or to fail with a chosen error from a given read on, as a card with a bad sector
// does. It takes the place of the C library's read calls in the program that links it (read,
// readv, pread, preadv and their 64-bit names) and passes every read of any other file on
// unchanged. Any thread may set it up and read its counts.
#pragma once

#include <QString>

namespace cardfaults {

// The folder whose files are affected (and every folder below it); empty: none.
void setCard(const QString& folder);
// Every read of a card file first waits this long (0: no wait).
void setStall(int milliseconds);
// From the read after `reads` more card reads on, every card read fails with `error` (an errno
// value); reads < 0 ends the failures.
void failReadsAfter(int reads, int error);
// Card reads seen since the last reset, and how many of them failed.
int readsSeen();
int readsFailed();
// No card, no stall, no failures, counts at 0.
void reset();

}  // namespace cardfaults
