// RecordingFile: opening a recording file, its shared read-ahead block, and FileCursor.
#include "reader/RecordingFile.h"

#include <QFile>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The read-ahead block grows from a frame header's worth, doubling while the file is read on,
// up to this size.
constexpr int64_t kSmallBlock = 512;
constexpr int64_t kLargestBlock = 256 * 1024;

QString fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

}  // namespace

struct RecordingFile::Block {
    std::unique_ptr<uint8_t[]> bytes;
    int64_t capacity = 0;
    int64_t start = 0;
    int64_t length = 0;

    int64_t end() const { return start + length; }
    bool holds(int64_t pos) const { return pos >= start && pos < end(); }
};

RecordingFile::RecordingFile(const QString& path, bool writable) : path_(path), writable_(writable)
{ }

RecordingFile::~RecordingFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The file is opened without O_CREAT (a missing file or the target of a dangling link is never
// made) and without waiting (O_NONBLOCK: a named pipe would block the open until a writer came),
// then checked with fstat before anything is read.
std::shared_ptr<RecordingFile> RecordingFile::open(const QString& path, bool writable, QString* why)
{
    std::shared_ptr<RecordingFile> file(new (std::nothrow) RecordingFile(path, writable));
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return nullptr;
    };
    if (!file)
        return fail(QStringLiteral("out of memory"));
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(QStringLiteral("cannot open%1: %2")
                        .arg(writable ? QStringLiteral(" for writing") : QString(), qt_error_string(errno)));
    file->fd_ = fd;
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return fail(QStringLiteral("cannot open: %1").arg(qt_error_string(errno)));
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("not a regular file but %1").arg(fileKind(info.st_mode)));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
        return fail(QStringLiteral("cannot open: %1").arg(qt_error_string(errno)));
    file->size_ = int64_t(info.st_size);
    file->identity_.device = uint64_t(info.st_dev);
    file->identity_.inode = uint64_t(info.st_ino);
    file->identity_.size = file->size_;
    file->readHead();
    return file;
}

// The first bytes, read once: they identify the file for a repair, and as the first read-ahead
// block they serve the header that every reader reads first. A file that cannot be read gives
// no bytes here; the readers then refuse it as too short.
void RecordingFile::readHead()
{
    blockSize_ = kSmallBlock;
    auto block = std::make_shared<Block>();
    block->bytes.reset(new (std::nothrow) uint8_t[size_t(kSmallBlock)]);
    if (!block->bytes)
        return;
    block->capacity = kSmallBlock;
    int64_t unused = 0;
    const int64_t want = std::min<int64_t>(kSmallBlock, size_);
    block->length = want > 0 ? readFromFile(0, block->bytes.get(), want, nullptr, 0, unused) : 0;
    const int64_t got = block->length;
    identity_.head = QByteArray(reinterpret_cast<const char*>(block->bytes.get()),
                                int(std::min<int64_t>(got, FileIdentity::kHeadBytes)));
    block_ = std::move(block);
}

// One positioned read (a single system call, the file offset untouched): count bytes into dst
// and, in the same call, up to aheadSize following bytes into ahead. Returns the bytes put into
// dst; aheadGot gets those put into ahead. A read cut short by a signal is taken up again.
int64_t RecordingFile::readFromFile(int64_t pos, uint8_t* dst, int64_t count, uint8_t* ahead,
                                    int64_t aheadSize, int64_t& aheadGot)
{
    aheadGot = 0;
    int64_t done = 0;
    while (done < count) {
        iovec parts[2] = {{dst + done, size_t(count - done)}, {ahead, size_t(aheadSize)}};
        ssize_t got;
        do {
            got = ::preadv(fd_, parts, ahead && aheadSize > 0 ? 2 : 1, off_t(pos + done));
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            return done;
        if (got > count - done) {
            aheadGot = got - (count - done);
            return count;
        }
        done += got;
    }
    return done;
}

int64_t RecordingFile::read(int64_t pos, void* dst, int64_t count)
{
    if (fd_ < 0 || !dst || pos < 0 || count <= 0 || pos >= size_)
        return 0;
    count = std::min(count, size_ - pos);
    return readThroughBlock(pos, static_cast<uint8_t*>(dst), count);
}

int64_t RecordingFile::readThroughBlock(int64_t pos, uint8_t* dst, int64_t count)
{
    int64_t done = 0;
    QMutexLocker lock(&blockLock_);
    std::shared_ptr<Block> block = block_;
    // What the block holds is copied with the lock let go: blocks do not change once filled.
    if (block && block->holds(pos)) {
        lock.unlock();
        done = std::min(count, block->end() - pos);
        std::memcpy(dst, block->bytes.get() + (pos - block->start), size_t(done));
        if (done == count)
            return done;
        lock.relock();
    }
    const int64_t at = pos + done;
    const int64_t want = count - done;
    // A reader of a shared file that is behind the block reads past it, so that the readers
    // ahead keep their block.
    if (block && at < block->start && readers_.load() > 1) {
        lock.unlock();
        int64_t unused = 0;
        return done + readFromFile(at, dst + done, want, nullptr, 0, unused);
    }
    // Reading on from the block (or having skipped less than a block past it) grows the next
    // fill; a jump elsewhere makes it small again, so that a seek reads no more than it needs.
    const bool onward = block && at >= block->start && at <= block->end() + blockSize_;
    blockSize_ = onward ? std::min(blockSize_ * 2, kLargestBlock) : kSmallBlock;
    const int64_t fill = blockSize_;
    // A block no reader holds any more is filled again rather than allocated anew (while the
    // lock was let go, another reader may have put a block of its own in its place).
    std::shared_ptr<Block> next;
    if (block && block == block_ && block.use_count() == 2 && block->capacity >= fill) {
        block_.reset();
        next = std::move(block);
    }
    lock.unlock();
    block.reset();
    if (!next) {
        next = std::make_shared<Block>();
        next->bytes.reset(new (std::nothrow) uint8_t[size_t(fill)]);
        next->capacity = next->bytes ? fill : 0;
    }
    int64_t got = 0;
    if (want >= fill || next->capacity == 0) {
        // Large reads (payloads) go straight into the caller's buffer; the same system call
        // fetches the bytes after them (the next frame header) into the block.
        int64_t ahead = 0;
        got = readFromFile(at, dst + done, want, next->bytes.get(), next->capacity, ahead);
        next->start = at + want;
        next->length = got == want ? ahead : 0;
    } else {
        int64_t unused = 0;
        next->start = at;
        next->length = readFromFile(at, next->bytes.get(), fill, nullptr, 0, unused);
        got = std::min(want, next->length);
        std::memcpy(dst + done, next->bytes.get(), size_t(got));
    }
    if (next->capacity > 0) {
        lock.relock();
        block_ = std::move(next);
    }
    return done + got;
}

// ---------------------------------------------------------------------------------------------
// FileCursor

void FileCursor::attach(std::shared_ptr<RecordingFile> file)
{
    detach();
    file_ = std::move(file);
    position_ = 0;
    if (file_)
        file_->addReader();
}

void FileCursor::detach()
{
    if (file_)
        file_->removeReader();
    file_.reset();
    position_ = 0;
}

int64_t FileCursor::readUpTo(void* dst, int64_t count)
{
    if (!file_ || count <= 0)
        return 0;
    const int64_t got = file_->read(position_, dst, count);
    position_ += got;
    return got;
}

bool FileCursor::readExact(void* dst, int64_t count)
{
    if (!file_ || count < 0)
        return false;
    return count == 0 || readUpTo(dst, count) == count;
}

bool FileCursor::seekTo(int64_t pos)
{
    if (!file_ || pos < 0)
        return false;
    // Positions past the end are taken as the end; nothing is read until the next read.
    position_ = std::min(pos, file_->size());
    return true;
}

bool FileCursor::seekToOffset(uint64_t pos)
{
    const int64_t size = this->size();
    return seekTo(pos >= uint64_t(size) ? size : int64_t(pos));
}

bool FileCursor::skipForward(int64_t count)
{
    if (!file_ || count < 0)
        return false;
    // Clamp instead of adding past the end: a hostile length cannot move the cursor beyond it.
    const int64_t room = file_->size() - position_;
    return seekTo(count >= room ? file_->size() : position_ + count);
}
