// One folder of the card walk: its entries (no hidden or system entries, no links to folders),
// its identity for loop detection, and the sizes of its files. On POSIX systems it reads the
// directory stream directly, so that telling folders from files costs no call per entry and only
// the files whose names look like recordings are asked for their size.
//
// The entries are read whole when the listing is made, and the folder is closed again at once;
// it is opened once more only when the size of one of its files is asked for. The walk visits a
// folder's subfolders before its files, so it holds no descriptor per level, however deep the
// tree. Names are kept as the file system stores them (bytes), and decoded with
// QFile::decodeName, which gives them back unchanged through QFile::encodeName once the process
// uses byte-exact file names (see platform/FileNames.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

struct FolderEntry {
    QString name;       // bare name
    QByteArray native;  // the name as the file system stores it
    bool isDir = false;
};

// Identifies a folder however it was reached (device and inode, or the canonical path).
struct FolderId {
    uint64_t device = 0;
    uint64_t inode = 0;
    QString canonicalPath;  // used where the system has no inode numbers
    bool operator==(const FolderId& o) const
    {
        return device == o.device && inode == o.inode && canonicalPath == o.canonicalPath;
    }
};
uint qHash(const FolderId& id, uint seed = 0);
// The identity of the folder at the native path; false when there is no folder there.
bool folderIdAt(const QByteArray& nativePath, FolderId* id);

class FolderListing {
public:
    // Only the files whose stored name the filter keeps are listed (and asked for their size).
    using NameFilter = bool (*)(const char* storedName);

    enum class State {
        Listed,      // the entries were read
        Missing,     // nothing at that path (it vanished, or it is not a folder)
        Unreadable,  // there is a folder but it cannot be opened or read (permissions, a path
                     // longer than the system takes, no descriptor left)
        Kernel,      // a folder of a kernel's virtual file system (/proc, /sys ...): not read
    };

    // Reads the folder at nativePath (bytes as the file system takes them).
    explicit FolderListing(const QByteArray& nativePath, NameFilter keepFile = nullptr);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    State state() const { return state_; }
    bool exists() const { return state_ != State::Missing; }
    FolderId id() const { return id_; }
    // Directories first, then files, each by name (UTF-16 code units, case-sensitive).
    const QVector<FolderEntry>& entries() const { return entries_; }
    // Size in bytes of a file of the listing (a link counts as what it points at); -1 when
    // unknown (the file or the folder has gone).
    int64_t fileSize(const FolderEntry& entry);

private:
    void read(NameFilter keepFile);

    QByteArray path_;
    State state_ = State::Missing;
    FolderId id_;
    QVector<FolderEntry> entries_;
    int sizeFd_ = -1;  // the folder opened again for file sizes, until the listing goes
};
