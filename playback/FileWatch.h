// FileWatch: the files a playback reads, as they were when it started. A card pulled out, a file
// deleted, cut or written over while it plays does not always make its reads fail (an open file
// stays readable after it is deleted or its card's folder is unmounted), so the reading thread
// looks at the files themselves: every half second, and once more when a channel's reading ends.
// Started and cleared by the GUI thread while no playback thread runs; looked at by the reading
// thread alone.
#pragma once

#include "platform/FileState.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

class FileWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{500};

    // Takes the state of each file (a path given twice is watched once).
    void start(const QStringList& paths);
    void clear();

    // Gone when a file is no longer there, else changed when one changed, else none. Looks at
    // the files when `now` is set or when the interval has passed since the last look.
    FileChange look(bool now);

private:
    struct Watched {
        QString path;
        FileState state;
    };
    std::vector<Watched> files_;
    Clock::time_point lastLook_;
};
