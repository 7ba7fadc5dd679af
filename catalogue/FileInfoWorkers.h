// The two background workers of the shown day: the information worker, which opens each queued
// recording's file and reads its length, channels and alarm records, and the repair worker, which
// rebuilds the index of damaged recordings that the user asked to repair. Each worker is a thread
// with its own stop flag, joined by stopWorkers; its queue has its own lock.
//
// The workers never touch a recording: what they need (its files, whether its information must
// be read) is copied when it is queued, on the owner's thread, and what they read travels back
// to the owner's thread, which writes it into the recording (applyFileInformation) just before
// it emits the signal. So the recording's fields (end, durationSeconds, channels, alarms) are
// only ever written by the thread that shows and plays them.
//
// Results reach the owner as Qt signals emitted on the owner's thread. A stop discards every
// result still on its way, so a receiver never hears of a recording after a stopWorkers that
// preceded the deletion of the catalogue.
#pragma once

#include "catalogue/FileInfoPass.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class QDiskVideo;

class FileInfoWorkers : public QObject {
    Q_OBJECT

public:
    explicit FileInfoWorkers(QObject* parent = nullptr);
    ~FileInfoWorkers() override;

    // Starts both threads (a running worker is left as it is).
    void startWorkers();
    // Asks both threads to stop and waits for them; the recording in progress is finished first.
    void stopWorkers();
    bool infoRunning() const { return !infoStop_.load(); }
    bool repairRunning() const { return !repairStop_.load(); }

    // Empties the information queue.
    void clearInfoQueue();
    // Queues every recording of the list that is a fix file, in the list's order.
    void queueFixFiles(const QList<QDiskVideo*>& videos);
    // Queues one recording for the information pass.
    void queueInfo(QDiskVideo* video);
    int infoQueueSize() const;

    // Where a repair works: on copies of the recording's files (in a "Repaired" folder beside
    // each file, or in the folder given), so that the card stays as it is; or, only when the user
    // chose so, on the files themselves.
    struct RepairPlace {
        bool inPlace = true;
        QString folder;  // copies only: empty for the "Repaired" folder beside each file

        static RepairPlace onFiles() { return {true, QString()}; }
        static RepairPlace onCopies(const QString& folder = QString()) { return {false, folder}; }
    };

    // Queues a recording for the index repair; false when it is queued already. Once its copies
    // are repaired, the recording plays them: its files become the copies.
    bool queueRepair(QDiskVideo* video, const RepairPlace& place = RepairPlace::onFiles());
    int repairQueueSize() const;
    // Empties the repair queue (before the recordings it points to are deleted).
    void clearRepairQueue();

signals:
    // The information worker is done with the recording, whether or not its file opened.
    void eventUpdateFileInfo(QDiskVideo* video);
    // The recording's length is still implausible after the information pass.
    void eventAddFixFile(QDiskVideo* video);
    // The repair worker is done with the recording: it has rebuilt its files (or their copies,
    // which the recording now names) and read its information again, or left them as they were;
    // the recording's repairNote says why it is still damaged.
    void eventFixedFile(QDiskVideo* video);
    // The repair of a file of the recording failed (emitted before eventFixedFile); reason is
    // "FILE: why". The file was left as it was, and copies made for the repair are gone again.
    void eventRepairFailed(QDiskVideo* video, const QString& reason);

private:
    // A queued recording with what the worker needs of it, copied on the owner's thread. The
    // pointer only travels back with the result.
    struct Job {
        QDiskVideo* video = nullptr;
        QStringList files;  // the information pass reads the first; the repair all
        bool readInformation = false;
        RepairPlace place;  // the repair's
    };
    static Job jobFor(QDiskVideo* video);

    void infoLoop(unsigned generation);
    void repairLoop(unsigned generation);
    bool takeInfo(Job* job);
    bool takeRepair(Job* job);
    void postInfoDone(QDiskVideo* video, const FileInformation& information, unsigned generation);
    void postFixed(QDiskVideo* video, const FileInformation& information, const RepairReport& report,
                   const QStringList& copies, unsigned generation);
    // Repairs the job's files or copies of them; the copies repaired, or none.
    static QStringList repairJob(const Job& job, FileInformation* information, RepairReport* report);
    static void stopThread(std::thread& thread, std::atomic<bool>& stop, std::mutex& lock,
                           std::condition_variable& wake);

    mutable std::mutex infoLock_;
    std::deque<Job> infoQueue_;         // guarded by infoLock_
    std::condition_variable infoWake_;  // waited on with infoLock_
    std::atomic<bool> infoStop_{true};  // set: not running or asked to stop
    std::thread infoThread_;            // started and joined on the owner's thread

    mutable std::mutex repairLock_;
    std::deque<Job> repairQueue_;         // guarded by repairLock_
    std::condition_variable repairWake_;  // waited on with repairLock_
    std::atomic<bool> repairStop_{true};  // set: not running or asked to stop
    std::thread repairThread_;            // started and joined on the owner's thread

    // Counts the stops; results posted before the latest stop are dropped on arrival.
    std::atomic<unsigned> generation_{0};
};
