// The walk over a storage folder that turns recording files into the catalogue: it descends the
// folder tree depth first, recognises recordings by name and size only, keeps those inside the
// import's day and time window, and groups them into days and recordings. Free of widgets, so
// the search dialog's thread and the command-line tool run the same walk.
//
// Paths are handled as the file system stores them: a folder or file name that is not UTF-8
// (a vehicle label in GBK) is found, walked and opened like any other (the process needs
// byte-exact file names, platform/FileNames.h, for the paths it keeps to open again). A subfolder
// that vanishes or cannot be read is skipped alone and reported in skippedFolders; the kernel's
// virtual file systems (/proc, /sys, /dev and their kind) are never entered.
#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/FolderListing.h"
#include "catalogue/SearchCondition.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QDiskVideo;
struct RecordingName;

class CardWalk {
public:
    // Told the path being looked at; called on the walking thread, at most once per interval.
    using PathListener = std::function<void(const QString& path)>;
    static constexpr int kDefaultPathIntervalMs = 50;

    // The walk appends to days (not owned); recordings already in it are found again by start.
    CardWalk(const SearchCondition& condition, DayList* days);

    void setPathListener(PathListener listener, int minIntervalMs = kDefaultPathIntervalMs);

    // Walks the condition's folder. False only when that folder does not exist.
    bool run();
    // Walks one folder and everything below it; false only when that folder does not exist.
    bool searchFolder(const QString& folder);
    // The folders below the walked one that could not be read (they vanished, have no read
    // permission, or lie deeper than the system's longest path), in the order met.
    QStringList skippedFolders() const { return skipped_; }

    // The first and last days of the recordings met, those the import's window left out too
    // (invalid when none was met). Read them once the walk has ended.
    QDate firstDateHeld() const { return firstHeld_; }
    QDate lastDateHeld() const { return lastHeld_; }

    // Any thread: the walk stops after the entry at hand.
    void requestStop() { stop_.store(true); }
    void clearStop() { stop_.store(false); }
    bool stopRequested() const { return stop_.load(); }
    // Set when a level of the walk ends (also after a stop).
    bool finished() const { return finished_.load(); }
    void setFinished(bool value) { finished_.store(value); }

    // The first recording of the catalogue whose start is that moment, or null.
    QDiskVideo* findVideoByStart(const QDateTime& start) const;
    // The first day of the catalogue with that date, or null.
    QDayVideo* findDay(const QDate& date) const;

private:
    // Walks the folder at the native path (path: the same as text); top is the walk's own
    // folder. False only when that folder does not exist.
    bool walkFolder(const QByteArray& nativePath, const QString& path, bool top);
    void walkEntries(FolderListing& listing, const QByteArray& nativePath, const QString& path);
    bool isKernelFolder(const FolderListing& listing) const;
    void indexCatalogue();
    void indexVideo(QDiskVideo* video);
    QDiskVideo* findVideoByKey(qint64 key) const;
    void considerFile(FolderListing& folder, const FolderEntry& entry, const QString& folderPath);
    bool passesFilter(const RecordingName& name) const;
    void noteHeldDate(FolderListing& folder, const FolderEntry& entry, const RecordingName& name);
    void addFile(const QString& path, const QString& fileName, const RecordingName& name);
    static bool keepsRepairCopy(const QString& known, const QString& found);
    QDiskVideo* createVideo(qint64 key, const QString& fileName, const RecordingName& name);
    bool firstVisit(const FolderId& id);
    void notifyPath(const QString& folderPath, const QString& name);

    SearchCondition condition_;
    DayList* days_;  // the catalogue; only this walk touches it while it runs
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};

    // Lookups over the catalogue, kept in step with it by the walk (walking thread only).
    // Starts are keyed by their local date and time of day (see startKey in the source).
    QHash<qint64, QDiskVideo*> videoByStart_;
    QDiskVideo* videoWithoutStart_ = nullptr;  // the first recording whose start is invalid
    QHash<QDate, QDayVideo*> dayByDate_;
    QSet<FolderId> visitedFolders_;  // so that no folder is walked twice
    QSet<FolderId> kernelFolders_;   // /proc, /sys and /dev, whatever their type
    QStringList skipped_;
    QDate firstHeld_;  // walking thread while it runs, then its owner
    QDate lastHeld_;

    PathListener listener_;
    int listenerIntervalMs_ = kDefaultPathIntervalMs;
    QElapsedTimer sinceLastPath_;
};
