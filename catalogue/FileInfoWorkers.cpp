// The information and repair workers: their threads, queues and the signals they report with.
#include "catalogue/FileInfoWorkers.h"

#include "catalogue/FileInfoPass.h"
#include "catalogue/QDiskVideo.h"

#include <QMetaObject>
#include <QMetaType>

#include <algorithm>
#include <chrono>

namespace {

// How long an idle worker waits before looking at its queue again; a stop or a newly queued
// recording ends the wait at once.
constexpr std::chrono::milliseconds kInfoIdleWait(500);
constexpr std::chrono::milliseconds kRepairIdleWait(100);

} // namespace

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

void FileInfoWorkers::queueFixFiles(const QList<QDiskVideo*>& videos)
{
    {
        std::lock_guard<std::mutex> guard(infoLock_);
        for (QDiskVideo* v : videos) {
            if (isFixFile(v))
                infoQueue_.push_back(v);
        }
    }
    infoWake_.notify_all();
}

void FileInfoWorkers::queueInfo(QDiskVideo* video)
{
    {
        std::lock_guard<std::mutex> guard(infoLock_);
        infoQueue_.push_back(video);
    }
    infoWake_.notify_all();
}

int FileInfoWorkers::infoQueueSize() const
{
    std::lock_guard<std::mutex> guard(infoLock_);
    return int(infoQueue_.size());
}

bool FileInfoWorkers::queueRepair(QDiskVideo* video)
{
    {
        std::lock_guard<std::mutex> guard(repairLock_);
        if (std::find(repairQueue_.begin(), repairQueue_.end(), video) != repairQueue_.end())
            return false;
        repairQueue_.push_back(video);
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

// Takes the first queued recording, waiting up to the idle time for one; null when none came
// or a stop was asked for.
QDiskVideo* FileInfoWorkers::takeInfo()
{
    std::unique_lock<std::mutex> guard(infoLock_);
    infoWake_.wait_for(guard, kInfoIdleWait, [this] { return infoStop_.load() || !infoQueue_.empty(); });
    if (infoStop_.load() || infoQueue_.empty())
        return nullptr;
    QDiskVideo* video = infoQueue_.front();
    infoQueue_.pop_front();
    return video;
}

QDiskVideo* FileInfoWorkers::takeRepair()
{
    std::unique_lock<std::mutex> guard(repairLock_);
    repairWake_.wait_for(guard, kRepairIdleWait, [this] { return repairStop_.load() || !repairQueue_.empty(); });
    if (repairStop_.load() || repairQueue_.empty())
        return nullptr;
    QDiskVideo* video = repairQueue_.front();
    repairQueue_.pop_front();
    return video;
}

void FileInfoWorkers::infoLoop(unsigned generation)
{
    while (!infoStop_.load()) {
        QDiskVideo* video = takeInfo();
        if (!video)
            continue;
        bool fixFile = false;
        {
            std::lock_guard<std::mutex> guard(writeLock_);
            if (needsFileInfo(video))
                readFileInfo(video);
            fixFile = isFixFile(video);
        }
        postInfoDone(video, fixFile, generation);
    }
}

// After the repair the recording's information is read again, so that the receiver of
// eventFixedFile finds its new length.
void FileInfoWorkers::repairLoop(unsigned generation)
{
    while (!repairStop_.load()) {
        QDiskVideo* video = takeRepair();
        if (!video)
            continue;
        QString failure;
        {
            std::lock_guard<std::mutex> guard(writeLock_);
            if (repairFiles(video, &failure) > 0)
                readFileInfo(video);
        }
        postFixed(video, failure, generation);
    }
}

// Results carry the generation their thread was started in; a stop since then drops them.
void FileInfoWorkers::postInfoDone(QDiskVideo* video, bool fixFile, unsigned posted)
{
    QMetaObject::invokeMethod(this, [this, video, fixFile, posted] {
        if (posted != generation_.load())
            return;
        emit eventUpdateFileInfo(video);
        if (fixFile)
            emit eventAddFixFile(video);
    }, Qt::QueuedConnection);
}

void FileInfoWorkers::postFixed(QDiskVideo* video, const QString& failure, unsigned posted)
{
    QMetaObject::invokeMethod(this, [this, video, failure, posted] {
        if (posted != generation_.load())
            return;
        if (!failure.isEmpty())
            emit eventRepairFailed(video, failure);
        emit eventFixedFile(video);
    }, Qt::QueuedConnection);
}
