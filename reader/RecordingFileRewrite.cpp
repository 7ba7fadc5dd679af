// RecordingFile::rewrite: a repair's bytes go only into the file that was checked, within it, and
// either all of them reach the storage or the bytes they replaced are put back.
#include "reader/RecordingFile.h"

#include <QFile>
#include <QLocale>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Replaces bytes of an open recording file in place and puts the old ones back when that fails.
// rewrite compares the file with an identity taken earlier, reads the old bytes, stops if nothing
// differs, reserves room, then writes and syncs; after an error it runs the same write and sync
// over the kept bytes. The steps share one descriptor and use positioned calls, so they leave the
// file offset alone. The I/O helpers report failure as an errno number, which rewrite turns into
// text. A process-wide hook can make single steps fail.
QMutex hookLock;
RecordingFile::RewriteHook rewriteHook;  // guarded by hookLock

// The hook's answer for a step: 0, or the error it stands in for.
int hookError(RecordingFile::RewriteStep step, const QString& path)
{
    RecordingFile::RewriteHook hook;
    {
        // The hook is copied under the lock and called after it is released, so a hook that itself
        // calls setRewriteHook does not deadlock on this non-recursive mutex.
        QMutexLocker lock(&hookLock);
        hook = rewriteHook;
    }
    return hook ? hook(step, path) : 0;
}

// Groups digits the same way whatever the user's locale is: 28840 becomes "28,840".
QString number(int64_t value)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(qlonglong(value));
}

bool sameFile(const struct stat& info, const FileIdentity& identity)
{
    return uint64_t(info.st_dev) == identity.device && uint64_t(info.st_ino) == identity.inode;
}

}  // namespace

void RecordingFile::setRewriteHook(RewriteHook hook)
{
    QMutexLocker lock(&hookLock);
    rewriteHook = std::move(hook);
}

RecordingFile::Rewrite RecordingFile::rewrite(const std::vector<Patch>& patches, const FileIdentity& checked,
                                              QString* why)
{
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return Rewrite::Refused;
    };
    // The result is ignored at this step; the call has to precede differenceFrom so that whatever
    // the hook does to the file is noticed there.
    hookError(RewriteStep::Begin, path_);
    if (fd_ < 0 || !writable_)
        return refuse(QStringLiteral("the file is not open for writing"));
    const QString difference = differenceFrom(checked, patches);
    if (!difference.isEmpty())
        return refuse(difference);
    std::vector<QByteArray> previous;
    if (const int error = readBack(patches, previous))
        return refuse(QStringLiteral("cannot read the old index: %1").arg(qt_error_string(error)));
    bool changes = false;
    // previous[i] belongs to patches[i] and has the same length. With no patches at all, changes
    // stays false and the result is Unchanged.
    for (size_t i = 0; i < patches.size(); ++i)
        changes = changes || previous[i] != patches[i].bytes;
    if (!changes)
        return Rewrite::Unchanged;
    if (const int error = reserveRoom(patches))
        return refuse(QStringLiteral("no room to write the index: %1").arg(qt_error_string(error)));
    dropBlock();
    // error keeps the first failure, so the message names the original cause even when putting the
    // bytes back fails too.
    int error = writeAll(patches, nullptr);
    if (error == 0)
        error = syncToStorage();
    if (error == 0)
        return Rewrite::Written;
    // Put back what was there; whatever of it the storage still takes.
    const bool restored = writeAll(patches, &previous) == 0 && syncToStorage() == 0;
    // Reads made since the first drop may have cached bytes that the restore has just replaced.
    dropBlock();
    return refuse(QStringLiteral("cannot write the index: %1; %2")
                      .arg(qt_error_string(error),
                           restored ? QStringLiteral("the file was left as it was")
                                    : QStringLiteral("the old index could not be put back either")));
}

QString RecordingFile::differenceFrom(const FileIdentity& checked, const std::vector<Patch>& patches) const
{
    struct stat opened { };
    if (::fstat(fd_, &opened) != 0)
        return QStringLiteral("cannot look at the file: %1").arg(qt_error_string(errno));
    struct stat named { };
    if (::stat(QFile::encodeName(path_).constData(), &named) != 0)
        return QStringLiteral("the file is no longer there: %1").arg(qt_error_string(errno));
    // Both lookups are needed: after a rename over the path, the descriptor still refers to the
    // checked inode, and only the lookup by name shows the newcomer.
    if (!sameFile(opened, checked) || !sameFile(named, checked))
        return QStringLiteral("another file has taken the place of the one that was checked");
    if (int64_t(opened.st_size) != checked.size)
        return QStringLiteral("the file changed after it was checked: it is %1 bytes long, not %2")
            .arg(number(int64_t(opened.st_size)), number(checked.size));
    QByteArray head(checked.head.size(), Qt::Uninitialized);
    if (!head.isEmpty() && ::pread(fd_, head.data(), size_t(head.size()), 0) != head.size())
        return QStringLiteral("cannot read the file's header: %1").arg(qt_error_string(errno));
    if (head != checked.head)
        return QStringLiteral("the file's header changed after it was checked");
    // A repair replaces bytes; it never makes a file longer.
    for (const Patch& patch : patches) {
        const int64_t end = patch.at + patch.bytes.size();
        // A patch may end exactly at the end of the file: 28840 bytes at offset 100 need a size of
        // at least 28940.
        if (patch.at < 0 || end > checked.size)
            return QStringLiteral("index area ends at %1, past the end of the file at %2")
                .arg(number(end), number(checked.size));
    }
    return QString();
}

int RecordingFile::readBack(const std::vector<Patch>& patches, std::vector<QByteArray>& previous) const
{
    previous.clear();
    for (const Patch& patch : patches) {
        QByteArray bytes(patch.bytes.size(), Qt::Uninitialized);
        int64_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got =
                ::pread(fd_, bytes.data() + done, size_t(bytes.size() - done), off_t(patch.at + done));
            if (got < 0 && errno == EINTR)
                continue;
            // A result of 0 means the file ended before the patch was filled; errno is not set
            // then, so EIO stands for it.
            if (got <= 0)
                return got < 0 ? errno : EIO;
            done += got;
        }
        previous.push_back(bytes);
    }
    return 0;
}

// Makes sure the file system has room for the bytes replaced (a sparse file's holes, or a
// copy-on-write file system, need new blocks even where bytes are only replaced), without
// changing the file's size. File systems that cannot reserve room answer as if they had it.
int RecordingFile::reserveRoom(const std::vector<Patch>& patches) const
{
    for (const Patch& patch : patches) {
        int error = hookError(RewriteStep::Reserve, path_);
#ifdef FALLOC_FL_KEEP_SIZE
        if (error == 0 &&
            ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(patch.at), off_t(patch.bytes.size())) != 0)
            error = errno;
#endif
        // EINVAL also covers an empty patch, since fallocate rejects a length of 0. Errors
        // supplied by the hook pass through the same filter.
        if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
            error = 0;
        if (error != 0)
            return error;
    }
    return 0;
}

// With bytes null the patches' own data is written; otherwise bytes[i] goes to the position of
// patches[i], which is how the restore reuses this loop. It stops at the first error, leaving
// earlier patches written.
int RecordingFile::writeAll(const std::vector<Patch>& patches, const std::vector<QByteArray>* bytes) const
{
    for (size_t i = 0; i < patches.size(); ++i) {
        // Asked once per patch, and again during a restore, so a hook that keeps failing makes the
        // restore fail as well.
        if (const int error = hookError(RewriteStep::Write, path_))
            return error;
        const QByteArray& data = bytes ? (*bytes)[i] : patches[i].bytes;
        int64_t done = 0;
        while (done < data.size()) {
            const ssize_t put = ::pwrite(fd_, data.constData() + done, size_t(data.size() - done),
                                         off_t(patches[i].at + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return put < 0 ? errno : EIO;
            // A short write goes on from where it stopped: after 4096 of 28840 bytes, the next
            // call writes 24744 at the patch's start plus 4096.
            done += put;
        }
    }
    return 0;
}

int RecordingFile::syncToStorage() const
{
    if (const int error = hookError(RewriteStep::Sync, path_))
        return error;
    int result;
    do {
        result = ::fsync(fd_);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// The read-ahead block may hold bytes that are being replaced.
void RecordingFile::dropBlock()
{
    QMutexLocker lock(&blockLock_);
    // This only gives up the file's own reference; a reader still copying out of the block holds
    // another, which keeps the memory alive.
    block_.reset();
}
