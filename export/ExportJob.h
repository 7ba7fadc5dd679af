// The work of the export worker, free of widgets so that the conversion dialog's thread and
// `vexa export` run the same code: over a time range of one day, every chosen camera channel
// is read through the readers of the day's recordings, from recording to recording, and written
// into one output file per channel (AVI, continued in further files at the size limit, or MP4):
// the video access units unchanged, the voice decoded to 16-bit PCM by the voice engine.
#pragma once

#include "export/ChannelWriter.h"
#include "platform/VoiceDecoderStates.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class QDayVideo;
class QDiskVideo;
class QFileReader;
class QMemUnit;

struct ExportSettings {
    int startSecond = 0;  // time of day, seconds since midnight
    int stopSecond = 0;
    QString folder;
    ExportFormat format = ExportFormat::Avi;
    bool g726Mode = false;  // the player's G.726 mode setting
    QVector<int> rows;      // channel rows to write, from 0; empty: every channel of the day
};

// Told what the worker does, on the worker's thread. Row -1 stands for the whole day.
class ExportListener {
public:
    virtual ~ExportListener() = default;
    virtual void fileNamed(int row, const QString& path) = 0;  // the file written now
    virtual void stepDone(int row, int percent) = 0;
    virtual void fileDone(int row) = 0;                        // finished, not stopped
    virtual void fileFailed(int row, const QString& why) = 0;  // cannot be written, or got no picture
    virtual void notice(int row, const QString& text) = 0;     // something left out
    virtual void allDone() = 0;                                // every row, not stopped
};

// "%d%02d%02d_%02d%02d%02d_CH%d.AVI" (or ".MP4") of the day, a time of day and a channel number.
QString exportFileName(const QDate& day, int secondOfDay, int channel, ExportFormat format);
// The folder, the platform's separator and the name, with doubled separators made single.
QString exportFilePath(const QString& folder, const QString& name);
// Seconds since midnight of "hh:mm:ss"-like times.
int secondOfDay(int hour, int minute, int second);
// Sorts the day's recordings by start and reads the length and channel count of those whose
// information is not known yet (the day's channel count and end depend on them). Stops early
// when stop is given and set.
void completeDayInformation(QDayVideo* day, const std::atomic<bool>* stop = nullptr);

class ExportJob {
public:
    // rowCount is the number of channel rows (the day's largest channel count); stop is read
    // between frames and between channels.
    ExportJob(QDayVideo* day, int rowCount, const ExportSettings& settings, const std::atomic<bool>& stop,
              ExportListener* listener);
    ~ExportJob();

    // Reads the information of recordings whose length is not known yet and opens the readers
    // of every recording, the first recording current. Recordings no reader accepts are told
    // to the listener and left out.
    void prepare();
    // Exports every chosen row (prepare first), then tells allDone unless stopped.
    void run();
    // One row: the channel's output file over the range.
    void exportRow(int row);

    // The state that decodes the voice of an audio type (an unknown reader counts as type 0).
    HiVoiceState& voiceStateFor(int audioType);

private:
    struct RowPass;
    bool stopped() const { return stop_.load(); }
    QDiskVideo* positionAt(int second, int* index);
    bool nextRecording(RowPass& pass);
    void handleFrame(RowPass& pass, const QMemUnit& unit);
    void writeVoice(RowPass& pass, const uint8_t* payload, uint32_t length, uint64_t timestamp);
    void reportProgress(RowPass& pass, int64_t elapsedOfDay);
    void dropEmptyFile(RowPass& pass);

    QDayVideo* day_;
    int rowCount_;
    ExportSettings settings_;
    const std::atomic<bool>& stop_;
    ExportListener* listener_;
    VoiceDecoderStates voiceStates_;
    std::vector<int16_t> samples_;
};
