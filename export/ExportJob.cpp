// The export worker: the recordings of the range in order, each one's readers opened once, every
// chosen channel read from the range's start (or the recording's) to the range's end (or the
// recording's), and written out; what ended early is told with the moment it reached.
#include "export/ExportJob.h"

#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "export/OutputFile.h"
#include "map/core/GpsTrackFormats.h"
#include "reader/FrameRecord.h"
#include "reader/GpsRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kSecondsPerDay = 86400;
// Voice payloads longer than the decoder's input area are left out, as in playback.
constexpr uint32_t kMaxVoicePayload = 40960;
// A recording whose pictures stop more than this short of its end has ended early: the last
// picture of a whole recording falls in its last second.
constexpr int kCoverageSlackSeconds = 2;
// Files of the range's recordings that stay open from reading their information to their
// export: at most this many, and at most a quarter of the files the process may have open (the
// rest is for the outputs and the libraries), so that a range of many recordings never runs out.
constexpr rlim_t kMostFilesKeptOpen = 256;

int floorDays(int second)
{
    return second >= 0 ? second / kSecondsPerDay : -((kSecondsPerDay - 1 - second) / kSecondsPerDay);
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

// The reader of a channel row: in a file set the one of the row's file (a file that could not be
// opened leaves a gap), in a single file the row's channel among those present.
QFileReader* readerForRow(const QDiskVideo* video, int row)
{
    if (!video->multiFile)
        return video->reader(row);
    for (QFileReader* reader : video->readers) {
        if (reader->channel() == row)
            return reader;
    }
    return nullptr;
}

ChannelDescription describe(const QFileReader& reader)
{
    ChannelDescription d;
    d.width = reader.videoWidth();
    d.height = reader.videoHeight();
    d.frameRate = reader.frameRate();
    d.h265 = reader.isH265();
    d.audio = reader.hasAudio();
    return d;
}

// Where a frame lies in its recording, in seconds, by its own timestamp; elapsed (the reader's
// own count) when the timestamp lies before the recording's start.
int secondsInto(const QFileReader& reader, uint64_t timestamp, int elapsed)
{
    if (timestamp < reader.startTime())
        return elapsed;
    return int(std::min<uint64_t>((timestamp - reader.startTime()) / 1000, uint64_t(INT32_MAX / 2)));
}

int filesToKeepOpen()
{
    struct rlimit limit { };
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return int(kMostFilesKeptOpen);
    return int(std::min(limit.rlim_cur / 4, kMostFilesKeptOpen));
}

std::unique_ptr<QDiskVideo> copyOf(const QDiskVideo& video)
{
    auto copy = std::make_unique<QDiskVideo>(nullptr, video.multiFile, video.alarmCapable, QString());
    copy->start = video.start;
    copy->end = video.end;
    copy->alarmCode = video.alarmCode;
    copy->filePath = video.filePath;
    copy->filePaths = video.filePaths;
    copy->durationSeconds = video.durationSeconds;
    copy->channels = video.channels;
    return copy;
}

}  // namespace

// A recording of the range: the job's own copy, where it stood in the list given, and where it
// lies in the range's seconds.
struct ExportJob::Source {
    std::unique_ptr<QDiskVideo> video;
    int index = 0;
    int startSecond = 0;
    int endSecond = 0;
};

// What one channel row keeps over the whole export.
struct ExportJob::Row {
    int row = 0;
    std::unique_ptr<ChannelWriter> writer;  // made at the row's first picture
    ChannelDescription stream;              // of the recording read now
    bool splitPending = false;              // the next key frame starts the next file
    VoiceDecoderStates voice;               // reset for each file
    HiVoiceState* voiceState = nullptr;     // of the recording read now
    QString path;                           // the file written now
    int pictures = 0;
    int lastPercent = -1;
    int breakSecond = -1;  // the first moment the pictures stopped short; -1 while none did
    QString breakWhy;
    bool failed = false;
    QString failure;
    bool finished = false;  // closed and told
    int lastSource = -1;    // the last recording of the range that has the channel
};

// The range's GPS fixes, from one channel of each recording.
struct ExportJob::Track {
    std::vector<TrackPoint> points;
    int firstSecond = -1;
    QString name;  // the vehicle's, from the recording
    int leftOut = 0;
};

QString exportFileName(const QDate& day, int second, int channel, ExportFormat format)
{
    return QString::asprintf("%d%02d%02d_%02d%02d%02d_CH%d.%s", day.year(), day.month(), day.day(),
                             second / 3600, (second / 60) % 60, second % 60, channel, exportSuffix(format));
}

QString trackFileName(const QDate& day, int second)
{
    return QString::asprintf("%d%02d%02d_%02d%02d%02d_GPS.GPX", day.year(), day.month(), day.day(),
                             second / 3600, (second / 60) % 60, second % 60);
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

QDate rangeMomentDate(const QDate& day, int second)
{
    return day.addDays(floorDays(second));
}

int rangeMomentTimeOfDay(int second)
{
    return second - floorDays(second) * kSecondsPerDay;
}

QString rangeMomentText(const QDate& day, int second)
{
    const int time = rangeMomentTimeOfDay(second);
    const QString clock = QString::asprintf("%02d:%02d:%02d", time / 3600, (time / 60) % 60, time % 60);
    if (floorDays(second) == 0)
        return clock;
    return rangeMomentDate(day, second).toString(QStringLiteral("yyyy-MM-dd ")) + clock;
}

int rangeStartOf(const QDate& day, const QDiskVideo* video)
{
    return int(day.daysTo(video->start.date())) * kSecondsPerDay + video->startSecond();
}

int rangeEndOf(const QDate& day, const QDiskVideo* video)
{
    return rangeStartOf(day, video) + video->durationSeconds;
}

bool overlapsRange(const QDate& day, const QDiskVideo* video, int startSecond, int stopSecond)
{
    if (!video->start.isValid())
        return false;
    const int start = rangeStartOf(day, video);
    return start < stopSecond && (start >= startSecond || rangeEndOf(day, video) > startSecond);
}

QVector<int> rowsWithRecordings(const QList<QDiskVideo*>& recordings, const QDate& day, int startSecond,
                                int stopSecond)
{
    int most = 0;
    for (const QDiskVideo* video : recordings) {
        if (overlapsRange(day, video, startSecond, stopSecond))
            most = std::max(most, video->channelCount());
    }
    QVector<int> rows;
    for (int row = 0; row < most; ++row)
        rows << row;
    return rows;
}

int expectedFirstPicture(const QList<QDiskVideo*>& recordings, const QDate& day, int startSecond,
                         int stopSecond, int row)
{
    int first = -1;
    for (const QDiskVideo* video : recordings) {
        if (!overlapsRange(day, video, startSecond, stopSecond) || video->channelCount() <= row)
            continue;
        const int at = std::max(startSecond, rangeStartOf(day, video));
        if (first < 0 || at < first)
            first = at;
    }
    return first;
}

QVector<int> recordingsToComplete(const QList<QDiskVideo*>& sorted, const QDate& day, int startSecond,
                                  int stopSecond)
{
    QVector<int> positions;
    int lastBefore = -1;
    for (int i = 0; i < sorted.size(); ++i) {
        const QDiskVideo* video = sorted.at(i);
        if (!video->start.isValid())
            continue;
        const int start = rangeStartOf(day, video);
        if (start < startSecond)
            lastBefore = i;
        else if (start < stopSecond && needsFileInfo(video))
            positions << i;
    }
    if (lastBefore >= 0 && needsFileInfo(sorted.at(lastBefore)))
        positions.prepend(lastBefore);
    return positions;
}

ExportJob::ExportJob(const QList<QDiskVideo*>& recordings, const ExportSettings& settings,
                     const std::atomic<bool>& stop, ExportListener* listener)
    : track_(std::make_unique<Track>()),
      settings_(settings),
      stop_(stop),
      listener_(listener),
      samples_(HI_VOICE_MAX_SAMPLES)
{
    for (int i = 0; i < recordings.size(); ++i) {
        auto source = std::make_unique<Source>();
        source->video = copyOf(*recordings.at(i));
        source->index = i;
        sources_.push_back(std::move(source));
    }
    std::stable_sort(sources_.begin(), sources_.end(), [](const auto& a, const auto& b) {
        return QDayVideo::lessByStart(a->video.get(), b->video.get());
    });
}

ExportJob::~ExportJob() = default;

void ExportJob::prepare()
{
    if (prepared_)
        return;
    prepared_ = true;
    readMissingInformation();
    rangeSources_ = sourcesInRange();
    chooseRows(rangeSources_);
}

bool ExportJob::hasRecordings() const
{
    if (!rangeSources_.empty())
        return true;
    return std::any_of(sources_.begin(), sources_.end(), [this](const auto& source) {
        return source->video->start.isValid() && source->video->start.date() == settings_.day;
    });
}

int ExportJob::channelCount() const
{
    return channels_;
}

void ExportJob::run()
{
    prepare();
    const std::vector<Source*>& sources = rangeSources_;
    // A channel is finished right after the last recording that has it: its file is complete
    // on the disk, with its index, before the next channel's files take room.
    for (const auto& row : rows_) {
        for (size_t i = 0; i < sources.size(); ++i) {
            if (sources[i]->video->channelCount() > row->row)
                row->lastSource = int(i);
        }
    }
    for (size_t i = 0; i < sources.size() && !stopped(); ++i)
        exportSource(*sources[i], int(i));
    for (const auto& source : sources_)
        source->video->closeReaders();
    for (const auto& row : rows_)
        finishRow(*row);
    if (settings_.gpx)
        writeTrack();
    if (!stopped())
        listener_->allDone();
}

// Recordings that may reach into the range and whose length is not known yet are read first,
// through readers that stay open for the export when the recording lies in the range (so that
// each file is opened once); the catalogue's thread hears of each.
void ExportJob::readMissingInformation()
{
    QList<QDiskVideo*> sorted;
    for (const auto& source : sources_)
        sorted << source->video.get();
    const QVector<int> positions =
        recordingsToComplete(sorted, settings_.day, settings_.startSecond, settings_.stopSecond);
    const int budget = filesToKeepOpen();
    int keptOpen = 0;  // files
    for (int position : positions) {
        if (stopped())
            return;
        Source& source = *sources_[size_t(position)];
        QDiskVideo* video = source.video.get();
        // A file set holds one open file per channel, a single file one for all its channels.
        const int files = std::max(1, int(video->files().size()));
        const bool open = keptOpen + files <= budget && video->openReaders();
        const QFileReader* first = open ? video->reader(0) : nullptr;
        const FileInformation information = first && first->path() == video->firstFile()
            ? readFileInformation(*first)
            : readFileInformation(video->firstFile());
        applyFileInformation(video, information);
        listener_->informationRead(source.index, information);
        if (open && overlapsRange(settings_.day, video, settings_.startSecond, settings_.stopSecond))
            keptOpen += files;
        else
            video->closeReaders();
    }
}

std::vector<ExportJob::Source*> ExportJob::sourcesInRange()
{
    std::vector<Source*> sources;
    for (const auto& source : sources_) {
        const QDiskVideo* video = source->video.get();
        if (!overlapsRange(settings_.day, video, settings_.startSecond, settings_.stopSecond))
            continue;
        source->startSecond = rangeStartOf(settings_.day, video);
        source->endSecond = rangeEndOf(settings_.day, video);
        sources.push_back(source.get());
    }
    return sources;
}

// The rows asked for by name; otherwise those with a recording in the range, the others told as
// skipped.
void ExportJob::chooseRows(const std::vector<Source*>& sources)
{
    // The day's channels: those of its own recordings and of the range's.
    QList<QDiskVideo*> videos;
    int most = 0;
    for (const auto& source : sources_) {
        if (source->video->start.isValid() && source->video->start.date() == settings_.day)
            most = std::max(most, source->video->channelCount());
    }
    for (Source* source : sources) {
        videos << source->video.get();
        most = std::max(most, source->video->channelCount());
    }
    QVector<int> rows = settings_.rows;
    if (rows.isEmpty()) {
        rows = rowsWithRecordings(videos, settings_.day, settings_.startSecond, settings_.stopSecond);
        for (int row = rows.size(); row < most; ++row)
            listener_->channelSkipped(row, QStringLiteral("no recording in range"));
    }
    channels_ = most;
    std::sort(rows.begin(), rows.end());
    for (int index : qAsConst(rows)) {
        auto row = std::make_unique<Row>();
        row->row = index;
        rows_.push_back(std::move(row));
    }
}

void ExportJob::exportSource(Source& source, int position)
{
    QDiskVideo* video = source.video.get();
    const int from = std::max(settings_.startSecond, source.startSecond);
    if (!video->openReaders()) {
        const QString refusal = refusalOf(video);
        const QString why =
            QStringLiteral("%1: not a readable recording (%2)").arg(recordingName(video), refusal);
        listener_->notice(
            -1,
            QStringLiteral("%1: not a readable recording, left out (%2)").arg(recordingName(video), refusal));
        for (const auto& row : rows_) {
            if (row->row < video->channelCount())
                markBreak(*row, from, why);
            if (row->lastSource == position)
                finishRow(*row);
        }
        return;
    }
    // GPS fixes come with every channel of a recording: one channel's are taken.
    bool gpsTaken = false;
    for (const auto& row : rows_) {
        if (stopped())
            break;
        if (row->failed || row->finished)
            continue;
        if (QFileReader* reader = readerForRow(video, row->row)) {
            exportRowFrom(source, *row, reader, settings_.gpx && !gpsTaken);
            gpsTaken = true;
        } else if (row->row < video->channelCount()) {
            markBreak(
                *row, from,
                QStringLiteral("%1: channel %2 cannot be read").arg(recordingName(video)).arg(row->row + 1));
        }
        // A channel that failed is closed at once too, so that what it holds keeps its index.
        if ((row->lastSource == position || row->failed) && !stopped())
            finishRow(*row);
    }
    video->closeReaders();
}

void ExportJob::exportRowFrom(Source& source, Row& row, QFileReader* reader, bool takeGps)
{
    const int offset = settings_.startSecond - source.startSecond;
    // A fresh reader stands at the recording's first frame.
    if (offset > 0)
        reader->seekToSecond(offset);
    const ChannelDescription stream = describe(*reader);
    if (row.writer) {
        row.writer->startSegment();
        if (row.writer->needsNewFile(stream))
            row.splitPending = true;
    }
    row.stream = stream;
    row.voiceState = &row.voice.stateFor(reader->audioType(), settings_.g726Mode);
    const bool endOfRange = readRow(source, row, reader, takeGps);
    if (!endOfRange && !stopped() && !row.failed)
        checkCoverage(source, row, reader);
}

// Reads the row's frames of the recording up to the end of the range. True when the range's end
// was reached, false when the recording's frames ended first (or the export stopped or failed).
bool ExportJob::readRow(Source& source, Row& row, QFileReader* reader, bool takeGps)
{
    while (!stopped() && !row.failed) {
        const int moment = source.startSecond + reader->elapsedSeconds();
        if (moment >= settings_.stopSecond)
            return true;
        QMemUnit* raw = nullptr;
        const bool read = reader->readFrame(0, &raw, false);
        std::unique_ptr<QMemUnit> unit(raw);
        if (!read || !unit || !unit->data)
            return false;
        FrameHeader header;
        if (!decodeRecordHeader(*unit, header))
            continue;
        // A GPS payload is handed out converted: its length is what the unit holds, not the
        // stored one.
        const ByteSpan held = unit->payload();
        const uint8_t* payload = held.data;
        const int now = source.startSecond + reader->elapsedSeconds();
        if (header.type() == FrameGps && takeGps)
            handleGps(reader, payload, uint32_t(held.size),
                      source.startSecond + secondsInto(*reader, header.timestamp, reader->elapsedSeconds()));
        else if (header.length > held.size)
            continue;
        else if (header.type() == FrameVideo)
            handleVideo(row, payload, header.length, header.isKeyFrame(), header.timestamp, now);
        else if (header.type() == FrameAudio)
            handleVoice(row, payload, header.length, header.timestamp);
        reportProgress(row, now);
    }
    return false;
}

void ExportJob::handleVideo(Row& row, const uint8_t* payload, uint32_t length, bool key, uint64_t timestamp,
                            int moment)
{
    // Pictures before a file's first key frame cannot be decoded on their own.
    if (!row.writer || row.splitPending) {
        if (!key || !openOutput(row, moment))
            return;
    }
    if (!row.writer->writeVideo(payload, length, key, timestamp)) {
        row.failed = true;
        row.failure = row.writer->errorText();
        return;
    }
    ++row.pictures;
    // An AVI output goes on in a next file at its size limit.
    if (row.writer->currentPath() != row.path) {
        row.path = row.writer->currentPath();
        listener_->fileNamed(row.row, row.path);
    }
}

// The row's first file, named after its first picture's time, or the next file where the
// streams changed. Each file's voice is decoded from freshly reset states.
bool ExportJob::openOutput(Row& row, int moment)
{
    bool opened = false;
    if (!row.writer) {
        row.writer = createChannelWriter(settings_.format);
        const QString name = exportFileName(rangeMomentDate(settings_.day, moment),
                                            rangeMomentTimeOfDay(moment), row.row + 1, settings_.format);
        opened = row.writer->open(exportFilePath(settings_.folder, name), row.stream, settings_.replace);
    } else {
        opened = row.writer->continueWith(row.stream);
    }
    row.splitPending = false;
    if (!opened) {
        row.failed = true;
        row.failure = row.writer->errorText();
        return false;
    }
    row.voice.reset();
    row.path = row.writer->currentPath();
    listener_->fileNamed(row.row, row.path);
    return true;
}

void ExportJob::handleVoice(Row& row, const uint8_t* payload, uint32_t length, uint64_t timestamp)
{
    if (!row.writer || row.splitPending || length > kMaxVoicePayload)
        return;
    auto count = static_cast<uint16_t>(length);
    if (HI_VOICE_DecodeFrame(row.voiceState, payload, samples_.data(), &count) != HI_VOICE_OK || count == 0)
        return;
    if (!row.writer->writeAudio(samples_.data(), count, timestamp)) {
        row.failed = true;
        row.failure = row.writer->errorText();
    }
}

void ExportJob::handleGps(QFileReader* reader, const uint8_t* payload, uint32_t length, int moment)
{
    GpsFix fix;
    if (!gpsFixFromPayload(payload, length, fix))
        return;
    const TrackPoint point = trackPointOf(fix);
    if (!isUsableFix(fix) || !isPlottable(point)) {
        ++track_->leftOut;
        return;
    }
    if (track_->points.empty()) {
        track_->firstSecond = moment;
        track_->name = reader->name();
    }
    track_->points.push_back(point);
}

// A recording whose pictures stop well before its end (or the range's) was cut short or broke.
void ExportJob::checkCoverage(const Source& source, Row& row, QFileReader* reader)
{
    const int expectedEnd = std::min(source.endSecond, settings_.stopSecond);
    const int reached = source.startSecond + reader->elapsedSeconds();
    if (reached + kCoverageSlackSeconds >= expectedEnd)
        return;
    QString why = QStringLiteral("%1: its pictures end at %2, before the recording's end at %3")
                      .arg(QFileInfo(reader->path()).fileName(), rangeMomentText(settings_.day, reached),
                           rangeMomentText(settings_.day, source.endSecond));
    const QFileInfo now(reader->path());
    if (!now.exists())
        why += QStringLiteral(" (the file is gone)");
    else if (now.size() < reader->fileSize())
        why += QStringLiteral(" (the file was cut short from %1 to %2 bytes)")
                   .arg(reader->fileSize())
                   .arg(now.size());
    markBreak(row, reached, why);
}

void ExportJob::markBreak(Row& row, int moment, const QString& why)
{
    listener_->notice(row.row, why);
    if (row.breakSecond >= 0)
        return;
    row.breakSecond = moment;
    row.breakWhy = why;
}

// The share of the chosen range that lies behind the channel, told when it changes.
void ExportJob::reportProgress(Row& row, int moment)
{
    const int64_t span = int64_t(settings_.stopSecond) - settings_.startSecond;
    int64_t percent = 100;
    if (span > 0)
        percent = (int64_t(moment) - settings_.startSecond) * 100 / span;
    percent = std::clamp<int64_t>(percent, 0, 100);
    if (percent != row.lastPercent) {
        row.lastPercent = int(percent);
        listener_->stepDone(row.row, int(percent));
    }
}

// Closes the row's output and tells how it went: stopped (nothing told), failed, without a
// picture, incomplete or whole.
void ExportJob::finishRow(Row& row)
{
    if (row.finished)
        return;
    row.finished = true;
    if (row.writer && !row.writer->close() && !row.failed) {
        row.failed = true;
        row.failure = row.writer->errorText();
    }
    if (stopped())
        return;
    if (row.failed) {
        listener_->fileFailed(row.row, row.failure);
    } else if (row.pictures == 0) {
        listener_->fileFailed(row.row,
                              QStringLiteral("nothing to export: no picture of channel %1 between %2 and %3 "
                                             "could be read")
                                  .arg(row.row + 1)
                                  .arg(rangeMomentText(settings_.day, settings_.startSecond),
                                       rangeMomentText(settings_.day, settings_.stopSecond)));
    } else if (row.breakSecond >= 0) {
        listener_->fileIncomplete(row.row, row.breakSecond, row.breakWhy);
    } else {
        listener_->fileDone(row.row);
    }
}

// The range's track as GPX beside the videos, named after its first fix's time.
void ExportJob::writeTrack()
{
    if (track_->leftOut > 0)
        listener_->notice(-1,
                          QStringLiteral("%1 GPS fixes without a position were left out of the track")
                              .arg(track_->leftOut));
    if (track_->points.empty()) {
        listener_->trackWritten(QString(), 0, QString());
        return;
    }
    const int first = track_->firstSecond;
    const QString path = exportFilePath(
        settings_.folder, trackFileName(rangeMomentDate(settings_.day, first), rangeMomentTimeOfDay(first)));
    const QByteArray document = trackDocument(TrackFormat::Gpx, track_->points, track_->name);
    QString why;
    const int fd = createOutputFile(path, settings_.replace, &why);
    if (fd < 0) {
        listener_->trackWritten(QString(), 0, why);
        return;
    }
    int64_t done = 0;
    while (done < document.size()) {
        const ssize_t n = ::write(fd, document.constData() + done, size_t(document.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const int error = done == document.size() ? 0 : (errno != 0 ? errno : EIO);
    ::close(fd);
    if (error != 0) {
        QFile::remove(path);  // created here, and it holds no whole document
        listener_->trackWritten(QString(), 0, path + QStringLiteral(": ") + systemReason(error));
        return;
    }
    listener_->trackWritten(path, int(track_->points.size()), QString());
}
