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

// The C library's own calls, found once when the program starts (while it has one thread):
// looking them up later, from inside a read, could wait on the dynamic linker's lock that a thread
// loading a library holds while it waits for that very read.
using ReadFunction = ssize_t (*)(int, void*, size_t);
using ReadvFunction = ssize_t (*)(int, const iovec*, int);
using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);
using Pread64Function = ssize_t (*)(int, void*, size_t, off64_t);
using PreadvFunction = ssize_t (*)(int, const iovec*, int, off_t);
using Preadv64Function = ssize_t (*)(int, const iovec*, int, off64_t);

struct RealCalls {
    ReadFunction read = nullptr;
    ReadvFunction readv = nullptr;
    PreadFunction pread = nullptr;
    Pread64Function pread64 = nullptr;
    PreadvFunction preadv = nullptr;
    Preadv64Function preadv64 = nullptr;
};

RealCalls findRealCalls()
{
    RealCalls calls;
    calls.read = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    calls.readv = reinterpret_cast<ReadvFunction>(dlsym(RTLD_NEXT, "readv"));
    calls.pread = reinterpret_cast<PreadFunction>(dlsym(RTLD_NEXT, "pread"));
    calls.pread64 = reinterpret_cast<Pread64Function>(dlsym(RTLD_NEXT, "pread64"));
    calls.preadv = reinterpret_cast<PreadvFunction>(dlsym(RTLD_NEXT, "preadv"));
    calls.preadv64 = reinterpret_cast<Preadv64Function>(dlsym(RTLD_NEXT, "preadv64"));
    return calls;
}

// Constant-initialised (zero) first, filled by the constructor below before main.
RealCalls real;

__attribute__((constructor(101))) void findRealCallsAtStart()
{
    real = findRealCalls();
}

// A call made before the constructor ran (the dynamic linker's own start-up) looks it up then.
const RealCalls& realCalls()
{
    if (!real.read)
        real = findRealCalls();
    return real;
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
    return passCardRead(fd) ? realCalls().read(fd, buffer, count) : -1;
}

ssize_t readv(int fd, const iovec* parts, int count)
{
    return passCardRead(fd) ? realCalls().readv(fd, parts, count) : -1;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    return passCardRead(fd) ? realCalls().pread(fd, buffer, count, offset) : -1;
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    return passCardRead(fd) ? realCalls().pread64(fd, buffer, count, offset) : -1;
}

ssize_t preadv(int fd, const iovec* parts, int count, off_t offset)
{
    return passCardRead(fd) ? realCalls().preadv(fd, parts, count, offset) : -1;
}

ssize_t preadv64(int fd, const iovec* parts, int count, off64_t offset)
{
    return passCardRead(fd) ? realCalls().preadv64(fd, parts, count, offset) : -1;
}

}  // extern "C"
