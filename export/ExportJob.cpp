// The export worker: positioning each channel at the start of the range, reading its frames from
// recording to recording until the end of the range, and writing them out.
#include "export/ExportJob.h"

#include "catalogue/FileInfoPass.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Voice payloads longer than the decoder's input area are left out, as in playback.
constexpr uint32_t kMaxVoicePayload = 40960;

// "hh:mm:ss" of a time of day in seconds.
QString clockText(int second)
{
    return QString::asprintf("%02d:%02d:%02d", second / 3600, (second / 60) % 60, second % 60);
}

QString recordingName(const QDiskVideo* video)
{
    const QStringList files = video->files();
    return files.isEmpty() ? video->startText() : QFileInfo(files.first()).fileName();
}

// Why no reader accepts the recording's first file, as the readers say it.
QString refusalOf(const QDiskVideo* video)
{
    QString why;
    std::unique_ptr<QFileReader> probe(createFileReader(video->firstFile(), 0, false, &why));
    if (probe)
        return QStringLiteral("no channel could be opened");
    return why.isEmpty() ? QStringLiteral("no reader accepts it") : why;
}

}  // namespace

// What one row's pass keeps while it reads.
struct ExportJob::RowPass {
    int row = 0;
    int index = 0;                  // of video in the day's recordings
    QDiskVideo* video = nullptr;    // the recording read now
    QFileReader* reader = nullptr;  // its reader of the row's channel
    int framesOfRecording = 0;      // frames read from the current recording
    bool keyFrameSeen = false;      // nothing is written before the channel's first key frame
    int lastPercent = -1;
    bool writable = true;
    HiVoiceState* voice = nullptr;
    std::unique_ptr<ChannelWriter> writer;
    QString path;
};

QString exportFileName(const QDate& day, int second, int channel, ExportFormat format)
{
    return QString::asprintf("%d%02d%02d_%02d%02d%02d_CH%d.%s", day.year(), day.month(), day.day(),
                             second / 3600, (second / 60) % 60, second % 60, channel, exportSuffix(format));
}

QString exportFilePath(const QString& folder, const QString& name)
{
    const QString separator = QDir::separator();
    QString path = folder + separator + name;
    const QString doubled = separator + separator;
    while (path.contains(doubled))
        path.replace(doubled, separator);
    return path;
}

int secondOfDay(int hour, int minute, int second)
{
    return hour * 3600 + minute * 60 + second;
}

ExportJob::ExportJob(QDayVideo* day, int rowCount, const ExportSettings& settings,
                     const std::atomic<bool>& stop, ExportListener* listener)
    : day_(day),
      rowCount_(rowCount),
      settings_(settings),
      stop_(stop),
      listener_(listener),
      samples_(HI_VOICE_MAX_SAMPLES)
{ }

ExportJob::~ExportJob() = default;

HiVoiceState& ExportJob::voiceStateFor(int audioType)
{
    return voiceStates_.stateFor(audioType, settings_.g726Mode);
}

void completeDayInformation(QDayVideo* day, const std::atomic<bool>* stop)
{
    day->sortByStart();
    for (QDiskVideo* video : qAsConst(day->videos)) {
        if (stop && stop->load())
            return;
        if (needsFileInfo(video))
            readFileInfo(video);
    }
}

void ExportJob::prepare()
{
    completeDayInformation(day_, &stop_);
    for (QDiskVideo* video : qAsConst(day_->videos)) {
        if (stopped())
            return;
        if (!video->openReaders())
            listener_->notice(-1,
                              QStringLiteral("%1: not a readable recording, left out (%2)")
                                  .arg(recordingName(video), refusalOf(video)));
    }
    day_->current = day_->videos.isEmpty() ? nullptr : day_->videos.first();
    day_->currentIndex = 0;
}

void ExportJob::run()
{
    prepare();
    for (int row = 0; row < rowCount_ && !stopped(); ++row) {
        if (settings_.rows.isEmpty() || settings_.rows.contains(row))
            exportRow(row);
    }
    if (!stopped())
        listener_->allDone();
}

// The recording that covers the moment, its readers sought there; when none does, the first
// recording that starts after it, from its beginning. Null when no recording is left.
QDiskVideo* ExportJob::positionAt(int second, int* index)
{
    if (QDiskVideo* video = day_->seekTo(second)) {
        *index = day_->currentIndex;
        return video;
    }
    for (int i = 0; i < day_->videos.size(); ++i) {
        QDiskVideo* video = day_->videos.at(i);
        if (video->start.isValid() && video->startSecond() > second) {
            video->seek(video->start);
            day_->current = video;
            day_->currentIndex = i;
            *index = i;
            return video;
        }
    }
    return nullptr;
}

// Moves the pass to the next recording that has a reader for the row's channel, from its
// beginning, with the voice decoder of that reader's audio type. False when there is none.
bool ExportJob::nextRecording(RowPass& pass)
{
    while (++pass.index < day_->videos.size()) {
        QDiskVideo* video = day_->videos.at(pass.index);
        QFileReader* reader = video->reader(pass.row);
        if (!reader)
            continue;
        video->seek(video->start);
        day_->current = video;
        day_->currentIndex = pass.index;
        pass.video = video;
        pass.reader = reader;
        pass.framesOfRecording = 0;
        pass.voice = &voiceStateFor(reader->audioType());
        return true;
    }
    pass.video = nullptr;
    pass.reader = nullptr;
    return false;
}

void ExportJob::exportRow(int row)
{
    RowPass pass;
    pass.row = row;
    pass.video = positionAt(settings_.startSecond, &pass.index);
    pass.reader = pass.video ? pass.video->reader(row) : nullptr;
    // A recording without this channel is passed over for the next one that has it.
    if (pass.video && !pass.reader)
        nextRecording(pass);
    // Each file's voice is decoded from freshly reset states, the state chosen by the audio
    // type of the recording read.
    voiceStates_.reset();
    pass.voice = &voiceStateFor(pass.reader ? pass.reader->audioType() : 0);
    pass.path = exportFilePath(settings_.folder,
                               exportFileName(day_->date, settings_.startSecond, row + 1, settings_.format));
    listener_->fileNamed(row, pass.path);
    pass.writer = createChannelWriter(settings_.format);
    ChannelDescription description;
    description.width = day_->videoWidth(row);
    description.height = day_->videoHeight(row);
    description.frameRate = day_->frameRate(row);
    description.h265 = pass.reader && pass.reader->isH265();
    description.audio = pass.reader && pass.reader->hasAudio();
    if (!pass.writer->open(pass.path, description)) {
        listener_->fileFailed(row, QStringLiteral("cannot create %1").arg(pass.path));
        return;
    }
    while (!stopped() && pass.writable && pass.reader) {
        const int64_t elapsedOfDay = int64_t(pass.video->startSecond()) + pass.reader->elapsedSeconds();
        if (elapsedOfDay >= settings_.stopSecond)
            break;
        QMemUnit* raw = nullptr;
        const bool read = pass.reader->readFrame(0, &raw, false);
        std::unique_ptr<QMemUnit> unit(raw);
        if (!read || !unit || !unit->data) {
            if (pass.framesOfRecording == 0)
                listener_->notice(row,
                                  QStringLiteral("%1: channel %2 gave no frames, left out")
                                      .arg(recordingName(pass.video))
                                      .arg(row + 1));
            if (!nextRecording(pass))
                break;
            pass.writer->startSegment();
            continue;
        }
        ++pass.framesOfRecording;
        handleFrame(pass, *unit);
        reportProgress(pass, elapsedOfDay);
    }
    const bool closed = pass.writer->close();
    if (!pass.keyFrameSeen && settings_.stopSecond > settings_.startSecond)
        dropEmptyFile(pass);
    else if (!pass.writable || !closed)
        listener_->fileFailed(row, QStringLiteral("cannot write %1").arg(pass.writer->currentPath()));
    else if (!stopped())
        listener_->fileDone(row);
}

// A channel that got no picture in a range that is not empty has nothing to hand on: its file
// goes, and (unless stopped) the channel failed. An empty range keeps its valid empty file.
void ExportJob::dropEmptyFile(RowPass& pass)
{
    QFile::remove(pass.writer->currentPath());
    if (stopped())
        return;
    listener_->fileFailed(pass.row,
                          QStringLiteral("nothing to export: no picture of channel %1 between %2 and %3 "
                                         "could be read")
                              .arg(pass.row + 1)
                              .arg(clockText(settings_.startSecond), clockText(settings_.stopSecond)));
}

void ExportJob::handleFrame(RowPass& pass, const QMemUnit& unit)
{
    FrameHeader header;
    if (!decodeRecordHeader(unit, header) || header.length > unit.length - kRecordHeaderSize)
        return;
    const uint8_t* payload = unit.data + kRecordHeaderSize;
    if (header.type() == FrameVideo) {
        // Pictures before the channel's first key frame cannot be decoded on their own.
        if (!pass.keyFrameSeen && !header.isKeyFrame())
            return;
        pass.keyFrameSeen = true;
        pass.writable =
            pass.writer->writeVideo(payload, header.length, header.isKeyFrame(), header.timestamp);
        const QString path = pass.writer->currentPath();
        if (path != pass.path) {
            pass.path = path;
            listener_->fileNamed(pass.row, path);
        }
    } else if (header.type() == FrameAudio && pass.keyFrameSeen) {
        writeVoice(pass, payload, header.length, header.timestamp);
    }
}

void ExportJob::writeVoice(RowPass& pass, const uint8_t* payload, uint32_t length, uint64_t timestamp)
{
    if (length > kMaxVoicePayload)
        return;
    auto count = static_cast<uint16_t>(length);
    if (HI_VOICE_DecodeFrame(pass.voice, payload, samples_.data(), &count) != HI_VOICE_OK || count == 0)
        return;
    pass.writable = pass.writer->writeAudio(samples_.data(), count, timestamp);
}

// The share of the chosen range that lies behind the channel, told when it changes.
void ExportJob::reportProgress(RowPass& pass, int64_t elapsedOfDay)
{
    const int64_t span = int64_t(settings_.stopSecond) - settings_.startSecond;
    int64_t percent = 100;
    if (span > 0)
        percent = (elapsedOfDay - settings_.startSecond) * 100 / span;
    percent = std::clamp<int64_t>(percent, 0, 100);
    if (percent != pass.lastPercent) {
        pass.lastPercent = int(percent);
        listener_->stepDone(pass.row, int(percent));
    }
}
