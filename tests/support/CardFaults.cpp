// The card's file layer: the program's own definitions of the C library's read calls. The program
// finds them before the C library's (the dynamic linker looks in the program first), so the
// readers' reads, and those of every library the program loads, come here; each asks the C
// library's own call (found with dlsym RTLD_NEXT) after the stall or in place of the failure.
#include "CardFaults.h"

#include <dlfcn.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex cardLock;
std::string cardPrefix;  // guarded by cardLock: the card folder with a trailing '/'
std::atomic<bool> cardSet{false};
std::atomic<int> stallMs{0};
std::atomic<int> readsBeforeFailure{-1};  // -1: no failure planned
std::atomic<int> failureError{0};
std::atomic<int> seen{0};
std::atomic<int> failed{0};

// Whether fd is a file below the card folder (its path read from /proc).
bool isCardFile(int fd)
{
    if (!cardSet.load(std::memory_order_relaxed) || fd < 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    std::lock_guard<std::mutex> guard(cardLock);
    return !cardPrefix.empty() && size_t(length) > cardPrefix.size() &&
        std::memcmp(path, cardPrefix.data(), cardPrefix.size()) == 0;
}

// What a card read meets before it runs: false (errno set) when it is to fail.
bool passCardRead(int fd)
{
    if (!isCardFile(fd))
        return true;
    ++seen;
    const int stall = stallMs.load();
    if (stall > 0) {
        timespec wait{stall / 1000, long(stall % 1000) * 1000000L};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }
    int before = readsBeforeFailure.load();
    while (before > 0 && !readsBeforeFailure.compare_exchange_weak(before, before - 1)) {
    }
    if (before != 0)
        return true;
    ++failed;
    errno = failureError.load();
    return false;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace cardfaults {

void setCard(const QString& folder)
{
    std::lock_guard<std::mutex> guard(cardLock);
    cardPrefix = folder.isEmpty() ? std::string() : folder.toStdString() + "/";
    cardSet = !cardPrefix.empty();
}

void setStall(int milliseconds)
{
    stallMs = milliseconds;
}

void failReadsAfter(int reads, int error)
{
    failureError = error;
    readsBeforeFailure = reads < 0 ? -1 : reads;
}

int readsSeen()
{
    return seen;
}

int readsFailed()
{
    return failed;
}

void reset()
{
    setCard(QString());
    stallMs = 0;
    readsBeforeFailure = -1;
    seen = 0;
    failed = 0;
}

}  // namespace cardfaults

extern "C" {

ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    return passCardRead(fd) ? real(fd, buffer, count) : -1;
}

ssize_t readv(int fd, const iovec* parts, int count)
{
    static const auto real = next<ssize_t (*)(int, const iovec*, int)>("readv");
    return passCardRead(fd) ? real(fd, parts, count) : -1;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return passCardRead(fd) ? real(fd, buffer, count, offset) : -1;
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    return passCardRead(fd) ? real(fd, buffer, count, offset) : -1;
}

ssize_t preadv(int fd, const iovec* parts, int count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("preadv");
    return passCardRead(fd) ? real(fd, parts, count, offset) : -1;
}

ssize_t preadv64(int fd, const iovec* parts, int count, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const iovec*, int, off64_t)>("preadv64");
    return passCardRead(fd) ? real(fd, parts, count, offset) : -1;
}

}  // extern "C"
