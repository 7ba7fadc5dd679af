// The body of the reader fuzz target: one input becomes a recording file on disk that is driven
// through every reader operation a consumer uses (probing, file info, reading with steps 0, 1
// and -1, seeking, other channels) and through the repair of a copy.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What one run saw; the replay uses it to check that well-formed files were really read.
struct FuzzRunSummary {
    bool opened = false;        // some reader accepted the file
    int framesRead = 0;         // frames delivered by the sequential pass of channel 0
    bool repairOpened = false;  // the copy was accepted for repair
};

// Runs the operations over the file at path; the repair works on scratchPath (overwritten).
FuzzRunSummary fuzzRecordingFile(const QString& path, const QString& scratchPath);

// Writes the bytes to a per-process scratch file and runs fuzzRecordingFile on it.
FuzzRunSummary fuzzRecordingBytes(const uint8_t* data, size_t size);
