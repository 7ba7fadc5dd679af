// One folder of the card walk: listing, identity and file sizes, read in one go.
#include "catalogue/FolderListing.h"

#include <QFile>
#include <QHash>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#else
#include <QDir>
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

}  // namespace

FolderListing::FolderListing(const QByteArray& nativePath, NameFilter keepFile) : path_(nativePath)
{
    read(keepFile);
    sortEntries(entries_);
}

#ifdef Q_OS_UNIX

namespace {

// The file systems the kernel makes up (statfs f_type): their folders hold no recordings, and
// their entries come and go (processes, devices) while a walk reads them.
const long kKernelFileSystems[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x1cd1,      // devpts
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0x6165676c,  // pstore
    0xcafe4a11,  // bpf
    0x62656570,  // configfs
    0xf97cff8c,  // selinuxfs
    0x65735543,  // fusectl
    0x19800202,  // mqueue
    0x42494e4d,  // binfmt_misc
    0x958458f6,  // hugetlbfs
};

bool isKernelFileSystem(int fd)
{
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    const long type = long(fs.f_type);
    return std::find(std::begin(kKernelFileSystems), std::end(kKernelFileSystems), type) !=
        std::end(kKernelFileSystems);
}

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

int openFolder(const QByteArray& path)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool folderIdAt(const QByteArray& nativePath, FolderId* id)
{
    struct stat st;
    if (stat(nativePath.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id->device = uint64_t(st.st_dev);
    id->inode = uint64_t(st.st_ino);
    return true;
}

FolderListing::~FolderListing()
{
    if (sizeFd_ >= 0)
        ::close(sizeFd_);
}

int64_t FolderListing::fileSize(const FolderEntry& entry)
{
    if (state_ != State::Listed)
        return -1;
    if (sizeFd_ < 0)
        sizeFd_ = openFolder(path_);
    struct stat st;
    if (sizeFd_ < 0 || fstatat(sizeFd_, entry.native.constData(), &st, 0) != 0)
        return -1;
    return int64_t(st.st_size);
}

void FolderListing::read(NameFilter keepFile)
{
    const int fd = openFolder(path_);
    if (fd < 0) {
        // Only a folder that is not there is missing; one that cannot be reached for another
        // reason (no permission, a path too long, no descriptor left) is unreadable.
        state_ = errno == ENOENT || errno == ENOTDIR ? State::Missing : State::Unreadable;
        return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        state_ = State::Unreadable;
        return;
    }
    id_.device = uint64_t(st.st_dev);
    id_.inode = uint64_t(st.st_ino);
    if (isKernelFileSystem(fd)) {
        ::close(fd);
        state_ = State::Kernel;
        return;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        state_ = State::Unreadable;
        return;
    }
    state_ = State::Listed;
    while (const dirent* e = readdir(dir)) {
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
        entries_.append(std::move(entry));
    }
    closedir(dir);
}

#else

bool folderIdAt(const QByteArray& nativePath, FolderId* id)
{
    const QFileInfo info(QFile::decodeName(nativePath));
    if (!info.isDir())
        return false;
    id->canonicalPath = info.canonicalFilePath();
    return true;
}

FolderListing::~FolderListing() = default;

int64_t FolderListing::fileSize(const FolderEntry& entry)
{
    const QFileInfo info(QDir(QFile::decodeName(path_)), entry.name);
    return info.exists() ? int64_t(info.size()) : -1;
}

void FolderListing::read(NameFilter keepFile)
{
    const QString path = QFile::decodeName(path_);
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return;
    state_ = State::Listed;
    id_.canonicalPath = info.canonicalFilePath();
    const QFileInfoList infos = QDir(path).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : infos) {
        if (item.isDir() && (item.isSymLink() || item.isJunction()))
            continue;
        const QByteArray native = QFile::encodeName(item.fileName());
        if (keepFile && !item.isDir() && !keepFile(native.constData()))
            continue;
        FolderEntry entry;
        entry.name = item.fileName();
        entry.native = native;
        entry.isDir = item.isDir();
        entries_.append(std::move(entry));
    }
}

#endif
