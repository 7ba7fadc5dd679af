// RecordingFile: one open recording file, shared by every reader of it (the channels of a
// multi-channel file are read through one open file). It opens only an existing regular file
// (never creates one, never waits on a pipe or a device), reads at any position through one
// read-ahead block that all its readers use, and writes a repair's bytes only into the file that
// was checked, so that the file ends either repaired or as it was (RecordingFileRewrite.cpp).
//
// FileCursor is one reader's position in such a file.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Which file a reader checked: the file itself (device and inode), its size and its first bytes,
// which hold every format's file header.
struct FileIdentity {
    static constexpr int kHeadBytes = 128;

    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    QByteArray head;  // the first kHeadBytes bytes, fewer in a shorter file

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && head == other.head;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

class RecordingFile {
public:
    // Opens the file at path for reading, or for reading and writing. Null when it cannot be
    // opened or is not a regular file; why then says so ("cannot open: No such file or
    // directory", "not a regular file but a named pipe").
    static std::shared_ptr<RecordingFile> open(const QString& path, bool writable, QString* why);
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    const QString& path() const { return path_; }
    bool isWritable() const { return writable_; }
    // The size when the file was opened; a repair never changes it.
    int64_t size() const { return size_; }
    const FileIdentity& identity() const { return identity_; }

    // Reads up to count bytes at pos: the bytes read, fewer at the end of the file, 0 when none
    // could be read. Any thread; no lock is held while the file is read.
    int64_t read(int64_t pos, void* dst, int64_t count);

    // How many readers read the file now (FileCursor counts itself in and out). A file read by
    // one reader keeps its read-ahead block where that reader reads; a file shared by several
    // keeps it where they read on, and a reader left behind reads past it.
    void addReader() { ++readers_; }
    void removeReader() { --readers_; }

    // --- the repair's write (RecordingFileRewrite.cpp) ---
    // Bytes that replace the bytes at `at`.
    struct Patch {
        int64_t at = 0;
        QByteArray bytes;
    };
    enum class Rewrite : uint8_t {
        Written,    // the patches are in the file and on its storage
        Unchanged,  // the file already held every patch: nothing was written
        Refused,    // nothing was changed (or what was written was put back); why says why
    };
    // Writes the patches into the file, provided it is still the file `checked` describes: the
    // same file at the same path, of the same size, with the same first bytes, and every patch
    // within it (a repair never makes a file longer). Room is made sure of first, the bytes
    // replaced are kept, and a failed write puts them back. Errors carry the system's text.
    Rewrite rewrite(const std::vector<Patch>& patches, const FileIdentity& checked, QString* why);

    // For tests: the steps of a rewrite, each announced to the hook with the file's path. At
    // Begin, before the file is compared with what was checked, the hook may replace or cut the
    // file; at the other steps a non-zero result is taken as the system's error of that step
    // (0 lets it go on). Null: no hook.
    enum class RewriteStep : uint8_t { Begin, Reserve, Write, Sync };
    using RewriteHook = std::function<int(RewriteStep step, const QString& path)>;
    static void setRewriteHook(RewriteHook hook);

private:
    struct Block;
    RecordingFile(const QString& path, bool writable);

    int64_t readFromFile(int64_t pos, uint8_t* dst, int64_t count, uint8_t* ahead, int64_t aheadSize,
                         int64_t& aheadGot);
    int64_t readThroughBlock(int64_t pos, uint8_t* dst, int64_t count);
    void readHead();
    // Why the rewrite must not go on, or empty: the file is not the one checked, or a patch
    // does not lie within it.
    QString differenceFrom(const FileIdentity& checked, const std::vector<Patch>& patches) const;
    // Each returns 0 or the system's error number.
    int readBack(const std::vector<Patch>& patches, std::vector<QByteArray>& previous) const;
    int reserveRoom(const std::vector<Patch>& patches) const;
    int writeAll(const std::vector<Patch>& patches, const std::vector<QByteArray>* bytes) const;
    int syncToStorage() const;
    void dropBlock();

    QString path_;
    bool writable_ = false;
    int64_t size_ = 0;
    FileIdentity identity_;
    int fd_ = -1;  // the open file; POSIX descriptor (closed by the destructor)
    std::atomic<int> readers_{0};

    // The read-ahead block: the bytes of [start, start + length) of the file. It grows while the
    // file is read on from where it ends and shrinks to a frame header's worth after a jump.
    // Blocks are never changed once filled: a reader copies out of the block it took under the
    // lock after letting the lock go, and a new fill goes into a fresh block (or the old one when
    // no reader holds it any more).
    mutable QMutex blockLock_;
    std::shared_ptr<Block> block_;  // guarded by blockLock_
    int64_t blockSize_ = 0;         // guarded by blockLock_: the size of the next fill
};

// One reader's position in a recording file, and its reads from there.
class FileCursor {
public:
    FileCursor() = default;
    ~FileCursor() { detach(); }
    FileCursor(const FileCursor&) = delete;
    FileCursor& operator=(const FileCursor&) = delete;

    // Reads file from its start.
    void attach(std::shared_ptr<RecordingFile> file);
    void detach();
    bool isOpen() const { return file_ != nullptr; }
    RecordingFile* file() const { return file_.get(); }
    const std::shared_ptr<RecordingFile>& sharedFile() const { return file_; }

    int64_t size() const { return file_ ? file_->size() : 0; }
    int64_t position() const { return file_ ? position_ : 0; }
    // True when no file is open or the position is at the end of the file.
    bool atEnd() const { return !file_ || position_ >= file_->size(); }

    int64_t readUpTo(void* dst, int64_t count);  // bytes read, 0 on failure; moves on by them
    bool readExact(void* dst, int64_t count);    // true only when all count bytes were read
    bool seekTo(int64_t pos);                    // positions past the end are taken as the end
    bool seekToOffset(uint64_t pos);             // the same for unsigned offsets
    bool skipForward(int64_t count);             // clamped to the end of the file

private:
    std::shared_ptr<RecordingFile> file_;
    int64_t position_ = 0;
};
