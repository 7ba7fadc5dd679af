// Creating the export's output files.
#include "export/OutputFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFileMode = 0666;  // narrowed by the user's umask

QString reasonFor(const QString& path, const QString& why)
{
    return path + QStringLiteral(": ") + why;
}

// Removes an existing regular file at path so that it can be created anew. False with the reason
// when something else is there (a link is never followed nor replaced).
bool removeExisting(const QString& path, const QByteArray& name, QString* why)
{
    struct stat info { };
    if (::lstat(name.constData(), &info) != 0) {
        if (errno == ENOENT)
            return true;
        *why = reasonFor(path, systemReason(errno));
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        *why = reasonFor(path, QStringLiteral("is a link, left as it is"));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = reasonFor(path, QStringLiteral("is not a regular file, left as it is"));
        return false;
    }
    if (::unlink(name.constData()) != 0 && errno != ENOENT) {
        *why = reasonFor(path, systemReason(errno));
        return false;
    }
    return true;
}

}  // namespace

QString systemReason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

int createOutputFile(const QString& path, bool replace, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    if (replace && !removeExisting(path, name, why))
        return -1;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd >= 0)
        return fd;
    const int error = errno;
    if (error == EEXIST) {
        struct stat info { };
        const bool link = ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode);
        *why = reasonFor(path,
                         link ? QStringLiteral("is a link, left as it is")
                              : QStringLiteral("exists already, left as it is"));
    } else {
        *why = reasonFor(path, systemReason(error));
    }
    return -1;
}
