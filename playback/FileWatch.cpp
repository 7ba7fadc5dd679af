// The files of a playback looked at again.
#include "playback/FileWatch.h"

#include <algorithm>

// Keeps the state each file had at start and compares the present state with it; a look never
// renews that baseline, so a file that stays different is reported at each look that examines it.
void FileWatch::start(const QStringList& paths)
{
    files_.clear();
    for (const QString& path : paths) {
        const bool known =
            std::any_of(files_.begin(), files_.end(), [&path](const Watched& w) { return w.path == path; });
        if (!known && !path.isEmpty())
            files_.push_back({path, fileStateOf(path)});
    }
    lastLook_ = Clock::now();
}

void FileWatch::clear()
{
    files_.clear();
}

FileChange FileWatch::look(bool now)
{
    const Clock::time_point time = Clock::now();
    if (!now && time - lastLook_ < kInterval)
        return FileChange::None;
    lastLook_ = time;
    FileChange worst = FileChange::None;
    for (const Watched& watched : files_) {
        const FileChange change = changeBetween(watched.state, fileStateOf(watched.path));
        // Gone outranks Changed, so it ends the loop, while after Changed a later file may still
        // be gone.
        if (change == FileChange::Gone)
            return change;
        if (change == FileChange::Changed)
            worst = change;
    }
    return worst;
}
