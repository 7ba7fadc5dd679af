// The card walk: recognition, filtering and grouping into days and recordings.
#include "catalogue/CardWalk.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/RecordingName.h"
#include "catalogue/RepairCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QVector>

#include <algorithm>

namespace {

// Files this small are never recordings.
constexpr int64_t kMaxSkippedFileSize = 100;
// The year from which a start read by the walk is a valid recording start.
constexpr int kFirstValidYear = 1971;
// The key of recordings without a valid start.
constexpr qint64 kNoStart = -1;
constexpr qint64 kSecondsPerDay = 86400;

bool debugOutputEnabled()
{
    return QLoggingCategory::defaultCategory()->isDebugEnabled();
}

QString sixDigitTime(const QTime& t)
{
    return QString::asprintf("%02d%02d%02d", t.hour(), t.minute(), t.second());
}

// Local starts compare by their wall-clock date and time, so the key is the day number and the
// second of that day; this needs no time-zone conversion per file.
qint64 startKey(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return kNoStart;
    return date.toJulianDay() * kSecondsPerDay + time.msecsSinceStartOfDay() / 1000;
}

qint64 startKey(const QDateTime& start)
{
    return start.isValid() ? startKey(start.date(), start.time()) : kNoStart;
}

}  // namespace

CardWalk::CardWalk(const SearchCondition& condition, DayList* days) : condition_(condition), days_(days)
{
    indexCatalogue();
    // /dev is an ordinary tmpfs by its type; the three are known by where they are.
    for (const char* path : {"/proc", "/sys", "/dev"}) {
        FolderId id;
        if (folderIdAt(QByteArray(path), &id))
            kernelFolders_.insert(id);
    }
}

void CardWalk::setPathListener(PathListener listener, int minIntervalMs)
{
    listener_ = std::move(listener);
    listenerIntervalMs_ = minIntervalMs;
}

void CardWalk::indexCatalogue()
{
    for (QDayVideo* day : qAsConst(*days_)) {
        if (!dayByDate_.contains(day->date))
            dayByDate_.insert(day->date, day);
        for (QDiskVideo* video : qAsConst(day->videos))
            indexVideo(video);
    }
}

void CardWalk::indexVideo(QDiskVideo* video)
{
    const qint64 key = startKey(video->start);
    if (key == kNoStart) {
        if (!videoWithoutStart_)
            videoWithoutStart_ = video;
    } else if (!videoByStart_.contains(key)) {
        videoByStart_.insert(key, video);
    }
}

QDiskVideo* CardWalk::findVideoByKey(qint64 key) const
{
    if (key == kNoStart)
        return videoWithoutStart_;
    return videoByStart_.value(key, nullptr);
}

QDiskVideo* CardWalk::findVideoByStart(const QDateTime& start) const
{
    return findVideoByKey(startKey(start));
}

QDayVideo* CardWalk::findDay(const QDate& date) const
{
    return dayByDate_.value(date, nullptr);
}

bool CardWalk::run()
{
    const bool ok = searchFolder(condition_.path);
    setFinished(true);
    return ok;
}

// Links to folders are not followed and every folder is walked once at most, so loops of
// links or mounts cannot make the walk descend forever.
bool CardWalk::firstVisit(const FolderId& id)
{
    if (visitedFolders_.contains(id))
        return false;
    visitedFolders_.insert(id);
    return true;
}

bool CardWalk::searchFolder(const QString& folder)
{
    return walkFolder(QFile::encodeName(folder), folder, true);
}

bool CardWalk::walkFolder(const QByteArray& nativePath, const QString& path, bool top)
{
    // Without the per-file diagnostic line, files that cannot be recordings by their name play
    // no part and are left out of the listing.
    FolderListing listing(nativePath, debugOutputEnabled() ? nullptr : &mayHaveRecordingAffix);
    switch (listing.state()) {
    case FolderListing::State::Missing:
        if (top)
            return false;
        skipped_ << path;
        break;
    case FolderListing::State::Unreadable:
        skipped_ << path;
        break;
    case FolderListing::State::Kernel:
        break;
    case FolderListing::State::Listed:
        if (!isKernelFolder(listing) && firstVisit(listing.id()))
            walkEntries(listing, nativePath, path);
        break;
    }
    setFinished(true);
    return true;
}

bool CardWalk::isKernelFolder(const FolderListing& listing) const
{
    return kernelFolders_.contains(listing.id());
}

// Subfolders come first in the listing, so they are walked before this folder is opened again
// for the sizes of its files.
void CardWalk::walkEntries(FolderListing& listing, const QByteArray& nativePath, const QString& path)
{
    for (const FolderEntry& entry : listing.entries()) {
        if (stopRequested())
            break;
        notifyPath(path, entry.name);
        if (entry.isDir)
            walkFolder(nativePath + '/' + entry.native, path + QLatin1Char('/') + entry.name, false);
        else
            considerFile(listing, entry, path);
    }
}

void CardWalk::considerFile(FolderListing& folder, const FolderEntry& entry, const QString& folderPath)
{
    // The size costs a call per file, so it is asked for after the cheap name test; the
    // diagnostic line for every file over the size limit needs it first.
    const bool diagnostics = debugOutputEnabled();
    if (diagnostics) {
        if (folder.fileSize(entry) <= kMaxSkippedFileSize)
            return;
        qDebug("File = %s\r\n", entry.name.toLocal8Bit().constData());
    }
    const RecordingName name = recogniseRecordingName(entry.name);
    if (!name.accepted || !name.plausibleDate())
        return;
    if (!passesFilter(name)) {
        noteHeldDate(folder, entry, name);
        return;
    }
    if (!diagnostics && folder.fileSize(entry) <= kMaxSkippedFileSize)
        return;
    noteHeldDate(folder, entry, name);
    addFile(folderPath + QLatin1Char('/') + entry.name, entry.name, name);
}

// The first and last days of the recordings the folder holds, those outside the import's window
// too. A file's size is asked for only when its date would widen the range.
void CardWalk::noteHeldDate(FolderListing& folder, const FolderEntry& entry, const RecordingName& name)
{
    const QDate date = name.startDate();
    if (!date.isValid() || (firstHeld_.isValid() && date >= firstHeld_ && date <= lastHeld_))
        return;
    if (folder.fileSize(entry) <= kMaxSkippedFileSize)
        return;
    if (!firstHeld_.isValid() || date < firstHeld_)
        firstHeld_ = date;
    if (!lastHeld_.isValid() || date > lastHeld_)
        lastHeld_ = date;
}

bool CardWalk::passesFilter(const RecordingName& name) const
{
    if (condition_.allTime)
        return true;
    const QDate& d = condition_.date;
    const QString wantedDate = QString::asprintf("%d%02d%02d", d.year(), d.month(), d.day());
    if (name.date != wantedDate)
        return false;
    return !(name.time < sixDigitTime(condition_.startTime)) &&
        !(name.time > sixDigitTime(condition_.stopTime));
}

void CardWalk::addFile(const QString& path, const QString& fileName, const RecordingName& name)
{
    const qint64 key = startKey(name.startDate(), name.startTime());
    QDiskVideo* video = findVideoByKey(key);
    if (!video)
        video = createVideo(key, fileName, name);
    if (!name.multiFile) {
        if (!keepsRepairCopy(video->filePath, path))
            video->filePath = path;
        return;
    }
    QStringList& paths = video->filePaths;
    for (QString& known : paths) {
        if (QFileInfo(known).fileName() != fileName || isRepairCopy(known) == isRepairCopy(path))
            continue;
        if (isRepairCopy(path))
            known = path;
        return;
    }
    paths.insert(std::upper_bound(paths.begin(), paths.end(), path), path);
}

// A file and its repaired copy in the "Repaired" folder beside it are one recording: the copy,
// whose index was rebuilt, is the one listed and played, whichever of the two the walk meets
// first.
bool CardWalk::keepsRepairCopy(const QString& known, const QString& found)
{
    return !known.isEmpty() && isRepairCopy(known) && !isRepairCopy(found) &&
        QFileInfo(known).fileName() == QFileInfo(found).fileName();
}

QDiskVideo* CardWalk::createVideo(qint64 key, const QString& fileName, const RecordingName& name)
{
    const QDate date = key == kNoStart ? QDate() : name.startDate();
    QDayVideo* day = findDay(date);
    if (!day) {
        day = new QDayVideo(date);
        days_->append(day);
        dayByDate_.insert(day->date, day);
    }
    QDiskVideo* video = new QDiskVideo(day, name.multiFile, name.alarmCapable, fileName);
    // The recording's own parse reads the "_"-separated fields, which split-field names and
    // names with other separators do not follow; the start the walk read by the naming scheme
    // is the one the recording is grouped and found by.
    if (key != kNoStart && date.year() >= kFirstValidYear && startKey(video->start) != key) {
        video->start = name.startMoment();
        video->end = video->start;
    }
    day->videos.append(video);
    indexVideo(video);
    return video;
}

void CardWalk::notifyPath(const QString& folderPath, const QString& name)
{
    if (!listener_)
        return;
    if (sinceLastPath_.isValid() && sinceLastPath_.elapsed() < listenerIntervalMs_)
        return;
    sinceLastPath_.start();
    listener_(folderPath + QLatin1Char('/') + name);
}
