// Opening a recording for a vexa subcommand, and saying why when it is not one. Every subcommand
// that takes a recording (info, frames, repair, audio, gps) refuses a file the same way:
//   not a recording: FILE: <why, from the reader>
#pragma once

#include <QString>

#include <memory>

class QFileReader;

namespace recordingopen {

// Opens path as the player does (createFileReader with channel and writable). When no reader
// accepts it, prints the refusal to stderr and returns null.
std::unique_ptr<QFileReader> openRecording(const char* path, int channel, bool writable = false);

// Prints "not a recording: FILE: why" (or without the reason when there is none) to stderr.
void printNotARecording(const char* path, const QString& why);

}  // namespace recordingopen
