// The card walk: folder listing, recognition, filtering and grouping into days and recordings.
#include "catalogue/CardWalk.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/RecordingName.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QVector>

#include <algorithm>

namespace {

// Files this small are never recordings.
constexpr qint64 kMaxSkippedFileSize = 100;
// The year from which a start read by the walk is a valid recording start.
constexpr int kFirstValidYear = 1971;

bool debugOutputEnabled()
{
    return QLoggingCategory::defaultCategory()->isDebugEnabled();
}

QString sixDigitTime(const QTime& t)
{
    return QString::asprintf("%02d%02d%02d", t.hour(), t.minute(), t.second());
}

} // namespace

struct CardWalk::Entry {
    QString name;
    QFileInfo info;
    bool isDir = false;
};

CardWalk::CardWalk(const SearchCondition& condition, DayList* days) : condition_(condition), days_(days)
{
    indexCatalogue();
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
    if (!video->start.isValid()) {
        if (!videoWithoutStart_)
            videoWithoutStart_ = video;
        return;
    }
    const qint64 key = video->start.toMSecsSinceEpoch();
    if (!videoByStart_.contains(key))
        videoByStart_.insert(key, video);
}

QDiskVideo* CardWalk::findVideoByStart(const QDateTime& start) const
{
    if (!start.isValid())
        return videoWithoutStart_;
    return videoByStart_.value(start.toMSecsSinceEpoch(), nullptr);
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

// Links to folders are not followed and every folder is walked once at most (by its canonical
// path), so loops of links or mounts cannot make the walk descend forever.
bool CardWalk::firstVisit(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return true;
    if (visitedFolders_.contains(canonical))
        return false;
    visitedFolders_.insert(canonical);
    return true;
}

// The folder's entries, directories first, then by name (case-sensitive); no hidden or system
// entries and no links to folders. An unreadable folder gives an empty list.
QVector<CardWalk::Entry> CardWalk::listFolder(const QString& folder)
{
    QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    QVector<Entry> entries;
    while (it.hasNext()) {
        it.next();
        Entry entry;
        entry.info = it.fileInfo();
        entry.isDir = entry.info.isDir();
        if (entry.isDir && entry.info.isSymLink())
            continue;
        entry.name = entry.info.fileName();
        entries.append(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return a.name < b.name;
    });
    return entries;
}

bool CardWalk::searchFolder(const QString& folder)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists() || !folderInfo.isDir())
        return false;
    if (!firstVisit(folder)) {
        setFinished(true);
        return true;
    }
    const QVector<Entry> entries = listFolder(folder);
    for (const Entry& entry : entries) {
        if (stopRequested())
            break;
        notifyPath(entry.info.filePath());
        if (entry.isDir) {
            if (!searchFolder(entry.info.filePath()))
                return false;
            continue;
        }
        considerFile(entry);
    }
    setFinished(true);
    return true;
}

void CardWalk::considerFile(const Entry& entry)
{
    // The size costs a stat per file, so it is asked for after the cheap name test; the
    // diagnostic line for every file over the size limit needs it first.
    if (debugOutputEnabled()) {
        if (entry.info.size() <= kMaxSkippedFileSize)
            return;
        qDebug("File = %s\r\n", entry.name.toLocal8Bit().constData());
    }
    const RecordingName name = recogniseRecordingName(entry.name);
    if (!name.accepted || !name.plausibleDate() || !passesFilter(name))
        return;
    if (!debugOutputEnabled() && entry.info.size() <= kMaxSkippedFileSize)
        return;
    addFile(entry.info.filePath(), entry.name, name);
}

bool CardWalk::passesFilter(const RecordingName& name) const
{
    if (condition_.allTime)
        return true;
    const QDate& d = condition_.date;
    const QString wantedDate = QString::asprintf("%d%02d%02d", d.year(), d.month(), d.day());
    if (name.date != wantedDate)
        return false;
    return !(name.time < sixDigitTime(condition_.startTime)) && !(name.time > sixDigitTime(condition_.stopTime));
}

void CardWalk::addFile(const QString& path, const QString& fileName, const RecordingName& name)
{
    const QDateTime start = name.startMoment();
    QDiskVideo* video = findVideoByStart(start);
    if (!video)
        video = createVideo(start, fileName, name);
    if (!name.multiFile) {
        video->filePath = path;
        return;
    }
    QStringList& paths = video->filePaths;
    paths.insert(std::upper_bound(paths.begin(), paths.end(), path), path);
}

QDiskVideo* CardWalk::createVideo(const QDateTime& start, const QString& fileName, const RecordingName& name)
{
    QDayVideo* day = findDay(start.date());
    if (!day) {
        day = new QDayVideo(start.date());
        days_->append(day);
        dayByDate_.insert(day->date, day);
    }
    QDiskVideo* video = new QDiskVideo(day, name.multiFile, name.alarmCapable, fileName);
    // The recording's own parse reads the "_"-separated fields, which split-field names and
    // names with other separators do not follow; the start the walk read by the naming scheme
    // is the one the recording is grouped and found by.
    if (start.isValid() && start.date().year() >= kFirstValidYear) {
        video->start = start;
        video->end = start;
    }
    day->videos.append(video);
    indexVideo(video);
    return video;
}

void CardWalk::notifyPath(const QString& path)
{
    if (!listener_)
        return;
    if (sinceLastPath_.isValid() && sinceLastPath_.elapsed() < listenerIntervalMs_)
        return;
    sinceLastPath_.start();
    listener_(path);
}
