// One open folder of the card walk: its entries (no hidden or system entries, no links to
// folders), its identity for loop detection, and the sizes of its files on demand. On POSIX
// systems it reads the directory stream directly, so that telling folders from files costs no
// call per entry and only the files whose names look like recordings are asked for their size.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

struct FolderEntry {
    QString name;         // bare name
    QByteArray native;    // the name as the file system stores it (POSIX systems)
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

class FolderListing {
public:
    // Opens the folder. exists() is false when there is no folder at that path; a folder that
    // cannot be read exists but lists nothing.
    explicit FolderListing(const QString& path);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    bool exists() const { return exists_; }
    FolderId id() const { return id_; }
    // Directories first, then files, each by name (UTF-16 code units, case-sensitive). When
    // keepFile is given, files whose stored name it refuses are left out before their names
    // are decoded.
    using NameFilter = bool (*)(const char* storedName);
    QVector<FolderEntry> entries(NameFilter keepFile = nullptr);
    // Size in bytes of the entry (a link counts as what it points at); -1 when unknown.
    int64_t fileSize(const FolderEntry& entry) const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    QString path_;
    bool exists_ = false;
    FolderId id_;
};
