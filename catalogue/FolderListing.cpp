// One open folder of the card walk: listing, identity and file sizes.
#include "catalogue/FolderListing.h"

#include <QHash>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDir>
#include <QFile>
#include <QFileInfo>
#endif

uint qHash(const FolderId& id, uint seed)
{
    return ::qHash(id.device, seed) ^ ::qHash(id.inode, seed) ^ ::qHash(id.canonicalPath, seed);
}

namespace {

void sortEntries(QVector<FolderEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return a.name < b.name;
    });
}

} // namespace

#ifdef Q_OS_UNIX

struct FolderListing::Handle {
    DIR* dir = nullptr;
    ~Handle()
    {
        if (dir)
            closedir(dir);
    }
};

FolderListing::FolderListing(const QString& path) : handle_(new Handle), path_(path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (stat(native.constData(), &st) != 0) {
        // Only a missing folder ends the walk; one that cannot be reached for another reason
        // (no permission on the way, a path too long for the system) is skipped like an
        // unreadable one.
        exists_ = errno != ENOENT && errno != ENOTDIR;
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    exists_ = true;
    id_.device = uint64_t(st.st_dev);
    id_.inode = uint64_t(st.st_ino);
    handle_->dir = opendir(native.constData());
}

FolderListing::~FolderListing() = default;

namespace {

// What an entry is: 'd' folder, 'f' file, 0 anything else (hidden, system, links to folders,
// broken links). Only links and file systems without entry types cost a call.
char entryKind(int dirFd, const dirent* e)
{
    if (e->d_name[0] == '.')
        return 0;
    if (e->d_type == DT_DIR)
        return 'd';
    if (e->d_type == DT_REG)
        return 'f';
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
        return 0;
    struct stat st;
    if (e->d_type == DT_UNKNOWN) {
        if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return 0;
        if (S_ISDIR(st.st_mode))
            return 'd';
        if (S_ISREG(st.st_mode))
            return 'f';
        if (!S_ISLNK(st.st_mode))
            return 0;
    }
    // A link counts as the file it points at; a link to a folder is not followed.
    if (fstatat(dirFd, e->d_name, &st, 0) != 0)
        return 0;
    return S_ISREG(st.st_mode) ? 'f' : 0;
}

} // namespace

QVector<FolderEntry> FolderListing::entries(NameFilter keepFile)
{
    QVector<FolderEntry> list;
    if (!handle_->dir)
        return list;
    const int fd = dirfd(handle_->dir);
    while (const dirent* e = readdir(handle_->dir)) {
        // Plain files are known from the entry type; they are filtered before anything else.
        if (keepFile && e->d_type == DT_REG && !keepFile(e->d_name))
            continue;
        const char kind = entryKind(fd, e);
        if (kind == 0 || (keepFile && kind == 'f' && !keepFile(e->d_name)))
            continue;
        FolderEntry entry;
        entry.native = QByteArray(e->d_name);
        entry.name = QFile::decodeName(entry.native);
        entry.isDir = kind == 'd';
        list.append(std::move(entry));
    }
    sortEntries(list);
    return list;
}

int64_t FolderListing::fileSize(const FolderEntry& entry) const
{
    if (!handle_->dir)
        return -1;
    struct stat st;
    if (fstatat(dirfd(handle_->dir), entry.native.constData(), &st, 0) != 0)
        return -1;
    return int64_t(st.st_size);
}

#else

struct FolderListing::Handle {
    QDir dir;
};

FolderListing::FolderListing(const QString& path) : handle_(new Handle), path_(path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return;
    exists_ = true;
    id_.canonicalPath = info.canonicalFilePath();
    handle_->dir = QDir(path);
}

FolderListing::~FolderListing() = default;

QVector<FolderEntry> FolderListing::entries(NameFilter keepFile)
{
    QVector<FolderEntry> list;
    const QFileInfoList infos = handle_->dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : infos) {
        if (info.isDir() && (info.isSymLink() || info.isJunction()))
            continue;
        if (keepFile && !info.isDir() && !keepFile(QFile::encodeName(info.fileName()).constData()))
            continue;
        FolderEntry entry;
        entry.name = info.fileName();
        entry.isDir = info.isDir();
        list.append(std::move(entry));
    }
    sortEntries(list);
    return list;
}

int64_t FolderListing::fileSize(const FolderEntry& entry) const
{
    const QFileInfo info(handle_->dir, entry.name);
    return info.exists() ? int64_t(info.size()) : -1;
}

#endif
