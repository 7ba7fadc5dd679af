// Repair copies: their place, and the copying with exclusive creation and no link followed.
#include "catalogue/RepairCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

const char* const kRepairedFolderName = "Repaired";

namespace {

constexpr size_t kCopyBlock = 1 << 20;
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) { }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false (errno set) when the close reports an error of the writes before it.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString failureOf(const QString& path, const QString& why)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + why;
}

// The "Repaired" folder beside a file, made when it is not there; a link or a file of that name
// is not taken for it.
bool ensureFolder(const QString& folder, QString* failure)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat info { };
    if (::lstat(native.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        *failure = failureOf(folder, QStringLiteral("not a folder"));
        return false;
    }
    if (::mkdir(native.constData(), kFolderMode) != 0 && errno != EEXIST) {
        *failure = failureOf(folder, systemReason());
        return false;
    }
    return true;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool copyBytes(int from, int to)
{
    std::unique_ptr<char[]> block(new char[kCopyBlock]);
    for (;;) {
        const ssize_t got = ::read(from, block.get(), kCopyBlock);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeAll(to, block.get(), got))
            return false;
    }
}

// One file to a new file of its own; the copy is on its storage (synced) before it counts.
bool copyOne(const QString& file, const QString& copy, bool* created, QString* failure)
{
    Descriptor from(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) {
        *failure = failureOf(file, systemReason());
        return false;
    }
    Descriptor to(::open(QFile::encodeName(copy).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    if (to.get() < 0) {
        *failure = failureOf(copy, systemReason());
        return false;
    }
    *created = true;
    if (!copyBytes(from.get(), to.get()) || ::fsync(to.get()) != 0 || !to.close()) {
        *failure = failureOf(copy, systemReason());
        return false;
    }
    return true;
}

}  // namespace

QString repairCopyPath(const QString& file, const QString& folder)
{
    const QFileInfo info(file);
    const QString into = folder.isEmpty()
        ? info.path() + QLatin1Char('/') + QLatin1String(kRepairedFolderName)
        : QDir::cleanPath(folder);
    return into + QLatin1Char('/') + info.fileName();
}

bool isRepairCopy(const QString& path)
{
    return QFileInfo(QFileInfo(path).path()).fileName() == QLatin1String(kRepairedFolderName);
}

QStringList copyForRepair(const QStringList& files, const QString& folder, QString* failure)
{
    QStringList copies;
    QString why;
    for (const QString& file : files) {
        const QString copy = repairCopyPath(file, folder);
        bool created = false;
        const bool copied = (!folder.isEmpty() || ensureFolder(QFileInfo(copy).path(), &why)) &&
            copyOne(file, copy, &created, &why);
        if (created)
            copies << copy;
        if (!copied) {
            for (const QString& made : qAsConst(copies))
                QFile::remove(made);
            if (failure)
                *failure = why;
            return {};
        }
    }
    return copies;
}
