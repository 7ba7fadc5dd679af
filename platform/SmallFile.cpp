// Small files read through one descriptor: opened non-blocking, checked with fstat, then read.
#include "platform/SmallFile.h"

#include <QFile>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

// Reads a whole file into memory if it is a regular file within a size limit, and otherwise
// returns a reason as text. On Unix the checks and the reading share one descriptor, so a file
// swapped in at the path meanwhile cannot slip past them. The size is checked again after reading,
// since the file may grow after fstat.
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Reads at most limit bytes; false with errno's text on a read error.
bool readAll(int descriptor, qint64 limit, QByteArray* bytes, QString* error)
{
    constexpr qint64 kStep = 64 * 1024;
    bytes->clear();
    while (bytes->size() <= limit) {
        // Asks for up to one byte past the limit, which tells a full file from an oversized one.
        // With limit 100, a 100-byte file ends on a read of 0; a longer one reaches 101 bytes and
        // ends the loop.
        const qint64 room = std::min<qint64>(kStep, limit + 1 - bytes->size());
        const int had = bytes->size();
        bytes->resize(int(had + room));
        const ssize_t got = ::read(descriptor, bytes->data() + had, size_t(room));
        if (got < 0 && errno == EINTR) {
            // A signal interrupted the read before any data came; the unused room is dropped and
            // the read repeated.
            bytes->resize(had);
            continue;
        }
        if (got < 0) {
            *error = systemError(errno);
            return false;
        }
        bytes->resize(int(had + got));
        if (got == 0)
            return true;
    }
    // Over the limit, yet still true: the caller compares the size.
    return true;
}

#endif

}  // namespace

bool readSmallFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error)
{
    bytes->clear();
    error->clear();
    if (path.isEmpty()) {
        *error = QStringLiteral("no file named");
        return false;
    }
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before fstat could reject
    // it. The flag is cleared again before reading.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        *error = systemError(errno);
        return false;
    }
    struct stat info { };
    bool ok = false;
    if (::fstat(descriptor, &info) != 0)
        *error = systemError(errno);
    else if (!S_ISREG(info.st_mode))
        *error = S_ISDIR(info.st_mode) ? QStringLiteral("a folder, not a file")
                                       : QStringLiteral("not a regular file");
    else if (qint64(info.st_size) > maxBytes)
        *error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    else if (::fcntl(descriptor, F_SETFL, O_RDONLY) != 0)
        *error = systemError(errno);
    else if (readAll(descriptor, maxBytes, bytes, error))
        ok = bytes->size() <= maxBytes;
    // Reached with no error text when readAll succeeded but brought in more than maxBytes.
    if (ok == false && error->isEmpty())
        *error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    ::close(descriptor);
    // A read that failed midway leaves partial data, which the caller must not get.
    if (!ok)
        bytes->clear();
    return ok;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // Sequential devices such as pipes have no size to check beforehand.
    if (file.isSequential() || file.size() > maxBytes) {
        *error = QStringLiteral("not a regular file of at most %1 bytes").arg(maxBytes);
        return false;
    }
    *bytes = file.read(maxBytes + 1);
    if (bytes->size() > maxBytes) {
        bytes->clear();
        *error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return false;
    }
    return true;
#endif
}
