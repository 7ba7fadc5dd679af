// The work of the export worker, free of widgets so that the conversion dialog's thread and
// `vexa export` run the same code. Over a time range, every chosen camera channel is read from
// recording to recording and written into one output per channel (AVI or fragmented MP4,
// continued in a next file "_2", ... where the channel's codec, picture size or voice layout
// changes, or an AVI file reaches its size limit): the video access units unchanged, the voice
// decoded to 16-bit PCM by the voice engine. Each output is named after its first picture's time.
//
// The job works on copies of the recordings, taken when it is made (on the thread that owns the
// catalogue), and opens readers of its own: it never writes the catalogue, and playback may keep
// its readers. What it reads of a recording whose information was not known yet goes back to the
// listener, for the catalogue's thread to apply. Each recording's readers are opened once, every
// chosen channel read from them, and closed after its export; those the information was read
// through stay open until then, within a share of the open files limit.
#pragma once

#include "catalogue/FileInfoPass.h"
#include "export/ChannelWriter.h"
#include "platform/VoiceDecoderStates.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class QDiskVideo;
class QFileReader;
class QMemUnit;

struct ExportSettings {
    QDate day;            // the day the range's seconds count from
    int startSecond = 0;  // seconds after the day's midnight (wall clock)
    int stopSecond = 0;   // beyond 86,400 the range runs into the next day
    QString folder;
    ExportFormat format = ExportFormat::Avi;
    bool g726Mode = false;  // the player's G.726 mode setting
    // Channel rows asked for, from 0; each must give pictures. Empty: every channel that has a
    // recording in the range (the others are skipped, not failed).
    QVector<int> rows;
    bool replace = false;  // existing files of the same names may be replaced
    bool gpx = false;      // also write the range's GPS track beside the videos
};

// Told what the worker does, on the worker's thread. Row -1 stands for the whole export.
class ExportListener {
public:
    virtual ~ExportListener() = default;
    virtual void fileNamed(int row, const QString& path) = 0;  // a file of the row was created
    virtual void stepDone(int row, int percent) = 0;
    virtual void fileDone(int row) = 0;  // the whole range, not stopped
    // The channel's pictures end or break before the end of the range: the first moment where
    // they stop (seconds of the range's day) and why. The files written stay.
    virtual void fileIncomplete(int row, int reachedSecond, const QString& why) = 0;
    // Nothing could be written (no picture, a file that cannot be created) or a write failed.
    virtual void fileFailed(int row, const QString& why) = 0;
    virtual void notice(int row, const QString& text) = 0;  // something left out
    // A channel not asked for by name that has no recording in the range.
    virtual void channelSkipped(int /*row*/, const QString& /*why*/) { }
    // The GPS track file written (path, points), or why it could not be written (path empty);
    // both empty: the range has no GPS fix.
    virtual void trackWritten(const QString& /*path*/, int /*points*/, const QString& /*error*/) { }
    // The information of the recording at that position of the list the job was made with.
    virtual void informationRead(int /*recording*/, const FileInformation& /*information*/) { }
    virtual void allDone() = 0;  // every row, not stopped
};

// "%d%02d%02d_%02d%02d%02d_CH%d.AVI" (or ".MP4") of a date, a time of day and a channel number.
QString exportFileName(const QDate& day, int secondOfDay, int channel, ExportFormat format);
// "%d%02d%02d_%02d%02d%02d_GPS.GPX" of a date and a time of day.
QString trackFileName(const QDate& day, int secondOfDay);
// The folder, the platform's separator and the name, with doubled separators made single.
QString exportFilePath(const QString& folder, const QString& name);
// Seconds since midnight of "hh:mm:ss"-like times.
int secondOfDay(int hour, int minute, int second);
// A moment of the range (seconds after the day's midnight) as "hh:mm:ss", or with its date
// ("yyyy-MM-dd hh:mm:ss") when it lies on another day.
QString rangeMomentText(const QDate& day, int second);
// The date and time of day of a moment of the range.
QDate rangeMomentDate(const QDate& day, int second);
int rangeMomentTimeOfDay(int second);
// Where a recording starts and ends, in seconds of the range's day.
int rangeStartOf(const QDate& day, const QDiskVideo* video);
int rangeEndOf(const QDate& day, const QDiskVideo* video);
// Whether a recording holds moments of the range: it starts in it, or it starts before it and
// is known to run into it.
bool overlapsRange(const QDate& day, const QDiskVideo* video, int startSecond, int stopSecond);
// The channel rows that have a recording in the range, in order.
QVector<int> rowsWithRecordings(const QList<QDiskVideo*>& recordings, const QDate& day, int startSecond,
                                int stopSecond);
// Where the row's first picture is to be expected: the range's start, or the start of the first
// recording in the range that has the channel when that is later. -1 when none has it.
int expectedFirstPicture(const QList<QDiskVideo*>& recordings, const QDate& day, int startSecond,
                         int stopSecond, int row);
// Positions in a list sorted by start of the recordings whose information must be known to
// export the range, and is not yet: those that start in it, and the last one that starts before
// it (the only one that may run into it).
QVector<int> recordingsToComplete(const QList<QDiskVideo*>& sorted, const QDate& day, int startSecond,
                                  int stopSecond);

class ExportJob {
public:
    // Takes copies of the recordings (in any order). stop is read between frames.
    ExportJob(const QList<QDiskVideo*>& recordings, const ExportSettings& settings,
              const std::atomic<bool>& stop, ExportListener* listener);
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    // Reads what is missing of the recordings' information (through readers of its own, kept
    // open for the export) and chooses the rows. run() does it when it was not done before.
    void prepare();
    // After prepare: whether the day or the range has a recording, and the largest channel count
    // of the day's recordings and the range's.
    bool hasRecordings() const;
    int channelCount() const;
    // Exports every row, then tells allDone unless stopped.
    void run();

private:
    struct Source;
    struct Row;
    struct Track;

    bool stopped() const { return stop_.load(); }
    void readMissingInformation();
    std::vector<Source*> sourcesInRange();
    void chooseRows(const std::vector<Source*>& sources);
    void exportSource(Source& source, int position);
    void exportRowFrom(Source& source, Row& row, QFileReader* reader, bool takeGps);
    bool readRow(Source& source, Row& row, QFileReader* reader, bool takeGps);
    void handleVideo(Row& row, const uint8_t* payload, uint32_t length, bool key, uint64_t timestamp,
                     int moment);
    bool openOutput(Row& row, int moment);
    void handleVoice(Row& row, const uint8_t* payload, uint32_t length, uint64_t timestamp);
    void handleGps(QFileReader* reader, const uint8_t* payload, uint32_t length, int moment);
    void checkCoverage(const Source& source, Row& row, QFileReader* reader);
    void markBreak(Row& row, int moment, const QString& why);
    void reportProgress(Row& row, int moment);
    void finishRow(Row& row);
    void writeTrack();

    std::vector<std::unique_ptr<Source>> sources_;
    std::vector<Source*> rangeSources_;  // the recordings of the range, in order (after prepare)
    std::vector<std::unique_ptr<Row>> rows_;
    bool prepared_ = false;
    int channels_ = 0;
    std::unique_ptr<Track> track_;
    ExportSettings settings_;
    const std::atomic<bool>& stop_;
    ExportListener* listener_;
    std::vector<int16_t> samples_;
};
