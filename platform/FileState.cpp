// File states from the file system's own record of the file (stat).
#include "platform/FileState.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Takes a snapshot of a file through stat, or through QFileInfo off Unix, and compares two such
// snapshots. A lookup that fails leaves the fields at their defaults, so changeBetween reads the
// result as a file that is not there.
FileState fileStateOf(const QString& path)
{
    FileState state;
#ifdef Q_OS_UNIX
    struct stat info { };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0)
        return state;
    state.present = true;
    state.device = uint64_t(info.st_dev);
    state.inode = uint64_t(info.st_ino);
    state.size = int64_t(info.st_size);
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2000000005.
    state.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return state;
    state.present = true;
    state.size = info.size();
    state.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return state;
}

FileChange changeBetween(const FileState& before, const FileState& now)
{
    if (!now.present)
        return FileChange::Gone;
    if (!before.present)
        return FileChange::Changed;
    // Off Unix device and inode stay 0 on both sides, so size and time alone decide there.
    const bool sameFile = now.device == before.device && now.inode == before.inode;
    if (!sameFile || now.size != before.size || now.modifiedNs != before.modifiedNs)
        return FileChange::Changed;
    return FileChange::None;
}
