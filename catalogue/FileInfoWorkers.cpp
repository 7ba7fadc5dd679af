// The information and repair workers: their threads, queues and the signals they report with.
#include "catalogue/FileInfoWorkers.h"

#include "catalogue/QDiskVideo.h"
#include "catalogue/RepairCopy.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QMetaType>

#include <algorithm>
#include <chrono>

namespace {

// How long an idle worker waits before looking at its queue again; a stop or a newly queued
// recording ends the wait at once.
constexpr std::chrono::milliseconds kInfoIdleWait(500);
constexpr std::chrono::milliseconds kRepairIdleWait(100);

}  // namespace

FileInfoWorkers::FileInfoWorkers(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QDiskVideo*>("QDiskVideo*");
}

FileInfoWorkers::~FileInfoWorkers()
{
    stopWorkers();
}

void FileInfoWorkers::startWorkers()
{
    if (!infoThread_.joinable()) {
        infoStop_.store(false);
        infoThread_ = std::thread(&FileInfoWorkers::infoLoop, this, generation_.load());
    }
    if (!repairThread_.joinable()) {
        repairStop_.store(false);
        repairThread_ = std::thread(&FileInfoWorkers::repairLoop, this, generation_.load());
    }
}

void FileInfoWorkers::stopThread(std::thread& thread, std::atomic<bool>& stop, std::mutex& lock,
                                 std::condition_variable& wake)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stop.store(true);
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void FileInfoWorkers::stopWorkers()
{
    ++generation_;
    stopThread(infoThread_, infoStop_, infoLock_, infoWake_);
    stopThread(repairThread_, repairStop_, repairLock_, repairWake_);
}

void FileInfoWorkers::clearInfoQueue()
{
    std::lock_guard<std::mutex> guard(infoLock_);
    infoQueue_.clear();
}

FileInfoWorkers::Job FileInfoWorkers::jobFor(QDiskVideo* video)
{
    Job job;
    job.video = video;
    job.files = video->files();
    job.readInformation = needsFileInfo(video);
    return job;
}

void FileInfoWorkers::queueFixFiles(const QList<QDiskVideo*>& videos)
{
    std::deque<Job> jobs;
    for (QDiskVideo* v : videos) {
        if (isFixFile(v))
            jobs.push_back(jobFor(v));
    }
    {
        std::lock_guard<std::mutex> guard(infoLock_);
        for (Job& job : jobs)
            infoQueue_.push_back(std::move(job));
    }
    infoWake_.notify_all();
}

void FileInfoWorkers::queueInfo(QDiskVideo* video)
{
    Job job = jobFor(video);
    {
        std::lock_guard<std::mutex> guard(infoLock_);
        infoQueue_.push_back(std::move(job));
    }
    infoWake_.notify_all();
}

int FileInfoWorkers::infoQueueSize() const
{
    std::lock_guard<std::mutex> guard(infoLock_);
    return int(infoQueue_.size());
}

bool FileInfoWorkers::queueRepair(QDiskVideo* video, const RepairPlace& place)
{
    Job job = jobFor(video);
    job.place = place;
    {
        std::lock_guard<std::mutex> guard(repairLock_);
        const auto queued = [video](const Job& j) { return j.video == video; };
        if (std::find_if(repairQueue_.begin(), repairQueue_.end(), queued) != repairQueue_.end())
            return false;
        repairQueue_.push_back(std::move(job));
    }
    repairWake_.notify_all();
    return true;
}

int FileInfoWorkers::repairQueueSize() const
{
    std::lock_guard<std::mutex> guard(repairLock_);
    return int(repairQueue_.size());
}

void FileInfoWorkers::clearRepairQueue()
{
    std::lock_guard<std::mutex> guard(repairLock_);
    repairQueue_.clear();
}

// Takes the first queued job, waiting up to the idle time for one; false when none came or a
// stop was asked for.
bool FileInfoWorkers::takeInfo(Job* job)
{
    std::unique_lock<std::mutex> guard(infoLock_);
    infoWake_.wait_for(guard, kInfoIdleWait, [this] { return infoStop_.load() || !infoQueue_.empty(); });
    if (infoStop_.load() || infoQueue_.empty())
        return false;
    *job = std::move(infoQueue_.front());
    infoQueue_.pop_front();
    return true;
}

bool FileInfoWorkers::takeRepair(Job* job)
{
    std::unique_lock<std::mutex> guard(repairLock_);
    repairWake_.wait_for(guard, kRepairIdleWait,
                         [this] { return repairStop_.load() || !repairQueue_.empty(); });
    if (repairStop_.load() || repairQueue_.empty())
        return false;
    *job = std::move(repairQueue_.front());
    repairQueue_.pop_front();
    return true;
}

void FileInfoWorkers::infoLoop(unsigned generation)
{
    while (!infoStop_.load()) {
        Job job;
        if (!takeInfo(&job))
            continue;
        FileInformation information;
        if (job.readInformation && !job.files.isEmpty())
            information = readFileInformation(job.files.first());
        postInfoDone(job.video, information, generation);
    }
}

// After the repair the recording's information is read again, so that the receiver of
// eventFixedFile finds its new length.
void FileInfoWorkers::repairLoop(unsigned generation)
{
    while (!repairStop_.load()) {
        Job job;
        if (!takeRepair(&job))
            continue;
        FileInformation information;
        RepairReport report;
        const QStringList copies = repairJob(job, &information, &report);
        postFixed(job.video, information, report, copies, generation);
    }
}

// A repair on copies that did not rebuild every copy takes its copies away again: they would be
// damaged files of the player's own making. What the report says of them then names the files
// they were copied from.
QStringList FileInfoWorkers::repairJob(const Job& job, FileInformation* information, RepairReport* report)
{
    if (job.place.inPlace) {
        *report = repairFiles(job.files);
        if (report->repaired > 0)
            *information = readFileInformation(job.files.first());
        return {};
    }
    const QStringList copies = copyForRepair(job.files, job.place.folder, &report->failure);
    if (copies.isEmpty())
        return {};
    *report = repairFiles(copies);
    if (report->repaired == copies.size()) {
        *information = readFileInformation(copies.first());
        return copies;
    }
    for (int i = 0; i < copies.size(); ++i) {
        QFile::remove(copies.at(i));
        const QString copy = QDir::toNativeSeparators(copies.at(i));
        const QString original = QDir::toNativeSeparators(job.files.at(i));
        report->failure.replace(copy, original);
        report->unchanged.replaceInStrings(copy, original);
    }
    report->repaired = 0;
    return {};
}

// Results carry the generation their thread was started in; a stop since then drops them. The
// information is written into the recording here, on the owner's thread.
void FileInfoWorkers::postInfoDone(QDiskVideo* video, const FileInformation& information, unsigned posted)
{
    QMetaObject::invokeMethod(
        this,
        [this, video, information, posted] {
            if (posted != generation_.load())
                return;
            applyFileInformation(video, information);
            emit eventUpdateFileInfo(video);
            if (isFixFile(video))
                emit eventAddFixFile(video);
        },
        Qt::QueuedConnection);
}

void FileInfoWorkers::postFixed(QDiskVideo* video, const FileInformation& information,
                                const RepairReport& report, const QStringList& copies, unsigned posted)
{
    QMetaObject::invokeMethod(
        this,
        [this, video, information, report, copies, posted] {
            if (posted != generation_.load())
                return;
            if (!copies.isEmpty())
                video->useFiles(copies);
            applyFileInformation(video, information);
            video->repairNote = repairNoteFor(video, report);
            if (!report.failure.isEmpty())
                emit eventRepairFailed(video, report.failure);
            emit eventFixedFile(video);
        },
        Qt::QueuedConnection);
}
