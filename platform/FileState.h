// What a file on its storage is at one moment: whether it is there, which file it is (device and
// inode), its size and the time it was last written. Two states of the same path, taken apart in
// time, tell whether the file went away meanwhile (deleted, its folder gone, its card pulled out)
// or changed (replaced, cut or written over).
#pragma once

#include <QString>

#include <cstdint>

struct FileState {
    bool present = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;  // nanoseconds since the epoch
};

enum class FileChange { None, Changed, Gone };

// The state of the file at the path now (not present when it cannot be looked at).
FileState fileStateOf(const QString& path);
// What became of a file between two of its states: gone when it is not there now (whether or
// not it was before), changed when it is another file, of another size or written since.
FileChange changeBetween(const FileState& before, const FileState& now);
