// The repair of a recording file's index, as the vexa tool and the player's repair worker both
// run it. The file is opened once, for reading and writing; its reader checks it; the index is
// rebuilt from its frames through that same open file, and written only if the file is still the
// one that was checked (the same file at the same path, of the same size, with the same header)
// and only within it: a file that was replaced or cut in the meantime is refused, and no repair
// makes a file longer.
#pragma once

#include "reader/RecordingFile.h"

#include <QString>

#include <memory>

struct RecordingRepair {
    enum class Outcome : uint8_t {
        Repaired,         // the new index and length are in the file
        NothingToRepair,  // the file was left as it was: nothing in it to change
        NotARecording,    // no reader accepts the file
        Failed,           // the file was left as it was: the repair could not be done
    };
    Outcome outcome = Outcome::Failed;
    // Why, except after a repair: the readers' refusal, why the repair failed, or why there was
    // nothing to repair ("V402 recordings have no index that a repair rebuilds").
    QString reason;
    // Why the file could not be opened for writing, when it could not (a missing file: "cannot
    // open for writing: No such file or directory"); reason then says what a reader said of it.
    QString writeRefusal;
    // The file as the repair opened it, to read it again without opening it again (null when it
    // could not be opened for writing).
    std::shared_ptr<RecordingFile> file;
};

// Rebuilds the second index and duration of the recording file at path in place.
RecordingRepair repairRecording(const QString& path);
