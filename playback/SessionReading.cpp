// The session's reading thread: it takes the GUI thread's requests in order, opens and closes the
// channels of a playback, reads every channel ahead of the playback clock, hands each GPS fix on
// when the clock reaches it, moves a frame at a time, and ends the playback at the end or the start
// of the recording, when its files go away or change, or when the card cannot be read.
#include "playback/PlaybackSession.h"

#include "base/AppSettings.h"
#include "catalogue/FileInfoPass.h"
#include "catalogue/QDiskVideo.h"
#include "playback/AudioOutput.h"
#include "playback/SessionRequests.h"
#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <QList>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// How often the reading thread looks at the clock when nothing wakes it.
constexpr int64_t kReadTickMs = 10;
// How far ahead of the clock the channels read: this much playback time, and at least a second
// of the recording (a whole group of pictures backward).
constexpr int64_t kReadAheadMs = 500;
constexpr int64_t kLeastReadAheadMs = 1000;
constexpr int64_t kSecondMs = 1000;
// GPS fixes waiting for their time, at most.
constexpr size_t kMaxPendingFixes = 1000;
// Sound frames a channel keeps queued at most.
constexpr size_t kMaxQueuedAudio = 400;
// Frame headers one slice of a key-frame scan reads: the channels are read between slices.
constexpr int kScanFramesPerSlice = 2000;
// How long the clock waits at most for the channels to be able to draw at a start.
constexpr auto kLongestStartHold = std::chrono::seconds(3);

int64_t timestampOf(const QMemUnit& unit, int64_t otherwise)
{
    FrameHeader header;
    return decodeRecordHeader(unit, header) ? int64_t(header.timestamp) : otherwise;
}

bool isBackward(speedsteps::ReadMode mode)
{
    return mode == speedsteps::ReadMode::ReverseGroups || mode == speedsteps::ReadMode::ReverseKeys;
}
}  // namespace

void PlaybackSession::readingLoop()
{
    for (;;) {
        std::deque<Request> requests;
        {
            std::lock_guard<std::mutex> guard(requestLock_);
            requests.swap(requests_);
        }
        for (const Request& request : requests) {
            if (request.kind == Request::Kind::Quit) {
                closePlayback();
                std::lock_guard<std::mutex> guard(requestLock_);
                ++requestsTaken_;
                requestsDone_.notify_all();
                return;
            }
            handle(request);
            std::lock_guard<std::mutex> guard(requestLock_);
            ++requestsTaken_;
            requestsDone_.notify_all();
        }
        Reading& r = *reading_;
        const bool reading = r.playback != 0 && !r.ended && r.playback == livePlayback_;
        // A scan of key frames goes on between the reads without waiting for the next tick.
        bool scanning = false;
        if (reading) {
            if (r.holding)
                releaseStartHold();
            const int64_t clock = clock_.now();
            readChannels(clock);
            scanning = scanIndexes();
            applyDueFixes(clock_.now(), isBackward(r.mode) ? -1 : 1);
            // A recording whose reading ended because its file went away or was cut says so.
            const bool atEnd = reachedTheEnd(clock);
            const FileChange change = r.files.look(atEnd);
            QString why;
            if (readError(&why))
                endPlayback(EndReason::ReadError, why);
            else if (change != FileChange::None)
                endPlayback(change == FileChange::Gone ? EndReason::FileGone : EndReason::FileChanged,
                            QString());
            else if (atEnd)
                endPlayback(isBackward(r.mode) ? EndReason::Start : EndReason::End, QString());
        }
        time_->waitFor(wakeEvent_, scanning ? 0 : reading ? kReadTickMs : -1);
    }
}

void PlaybackSession::handle(const Request& request)
{
    Reading& r = *reading_;
    switch (request.kind) {
    case Request::Kind::Start:
        openPlayback(request);
        break;
    case Request::Kind::Stop:
        if (request.playback == r.playback)
            closePlayback();
        break;
    case Request::Kind::Restart:
        if (request.playback == r.playback)
            restartChannels(request);
        break;
    case Request::Kind::Speed:
        if (request.playback == r.playback)
            r.speed = request.speed;
        break;
    case Request::Kind::Step:
        if (request.playback == r.playback)
            stepChannels(request);
        break;
    case Request::Kind::Sync:
    case Request::Kind::Quit:
        break;
    }
}

// ---- start and stop ----

void PlaybackSession::openPlayback(const Request& request)
{
    closePlayback();
    // Stopped again before its turn came: nothing is opened.
    if (request.playback != livePlayback_)
        return;
    QList<QFileReader*> readers = openRecordingReaders(request.files, request.multiFile);
    Started started;
    int64_t origin = -1;
    DecodeContext context{&clock_, &readMode_, &livePlayback_};
    for (int i = 0; i < readers.size(); ++i) {
        std::unique_ptr<QFileReader> reader(readers.at(i));
        if (i >= kMaxChannels || i >= std::max(request.channels, 1))
            continue;
        ChannelPipeline& channel = *channels_[size_t(i)];
        if (!channel.open(std::move(reader), request.playback, context, drawing_.mailbox(i), *time_))
            continue;
        started.channels[size_t(i)] = channel.facts();
        started.readers[size_t(i)] = channel.reader();
        ++started.opened;
        const int64_t first = channel.facts().firstTimestamp;
        origin = origin < 0 ? first : std::min(origin, first);
    }
    if (started.opened == 0) {
        const int playback = request.playback;
        onGuiThread([this, playback] {
            if (playback == id_)
                emit eventStartFailed(playback);
        });
        return;
    }
    const ChannelFacts& first = channels_[0]->facts();
    started.keyFrameIndex = first.open && first.keyFrameIndexEntries > 0;
    started.firstDuration = first.open ? first.duration : 0;
    Reading& r = *reading_;
    r = Reading();
    r.playback = request.playback;
    beginIndexScans();
    started.scanning = !r.scans.empty();
    r.speed = speedsteps::playable(request.speed, started.keyFrameIndex);
    r.mode = speedsteps::readMode(r.speed);
    speedShared_ = r.speed;
    readMode_ = int(r.mode);
    origin = std::max<int64_t>(origin, 0);
    // Backward from the end: played from its start, it would end at once.
    int64_t start = origin;
    if (speedsteps::rate(r.speed) < 0) {
        const int seconds = request.durationSeconds > 0 ? request.durationSeconds : started.firstDuration;
        start = origin + std::max(seconds, 0) * kSecondMs + kSecondMs - 1;
    }
    // The clock waits for the channels to be able to draw (see releaseStartHold).
    clock_.start(start, speedsteps::rate(r.speed), false, true);
    r.holding = true;
    r.holdBegun = time_->now();
    QStringList paths;
    for (const auto& channel : channels_) {
        if (!channel->isOpen())
            continue;
        channel->readAhead().restart(r.mode, start);
        channel->setReadGeneration(channel->queueGeneration());
        paths << channel->facts().path;
    }
    r.files.start(paths);
    {
        std::lock_guard<std::mutex> guard(momentLock_);
        originPlayback_ = request.playback;
        originTimestamp_ = origin;
        originDateTime_ = request.recordingStart;
    }
    // Channels that can draw already let the clock go at once.
    releaseStartHold();
    audioStop_ = false;
    const int playback = request.playback;
    const int block = request.channel;
    startTimedThread(audioThread_, *time_, [this, playback, block] { audioLoop(playback, block); });
    const int speed = r.speed;
    onGuiThread([this, playback, started, speed] { onStarted(playback, started, speed); });
}

void PlaybackSession::closePlayback()
{
    audioStop_ = true;
    audioWake_.set();
    audioThread_.join();
    for (const auto& channel : channels_)
        channel->requestStop();
    for (const auto& channel : channels_)
        channel->close();
    drainAudioQueue();
    *reading_ = Reading();
    releaseFreedMemory();
}

// The pictures kept for backward play, the decoders' frames and the read-ahead of up to eight
// channels of 720p are hundreds of megabytes, freed by the decode threads that used them. The C
// library keeps what threads free in their own pools for the next allocation, so without this each
// playback's threads would leave theirs behind; given back here, on the reading thread, once per
// playback.
void PlaybackSession::releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// ---- restarts and frame steps ----

void PlaybackSession::restartChannels(const Request& request)
{
    restartChannelsAt(request.mode, request.moment, request);
}

// Every open channel reads afresh from the moment in the mode, under the request's generations.
void PlaybackSession::restartChannelsAt(speedsteps::ReadMode mode, int64_t moment, const Request& request)
{
    Reading& r = *reading_;
    r.mode = mode;
    r.pendingFixes.clear();
    if (r.ended) {
        // Moved away from where it ended: the clock goes on from there.
        r.ended = false;
        clock_.setHeld(false);
    }
    for (const auto& channel : channels_) {
        if (!channel->isOpen())
            continue;
        channel->readAhead().restart(mode, moment);
        channel->setReadGeneration(request.generations[size_t(channel->index())]);
    }
}

void PlaybackSession::stepChannels(const Request& request)
{
    if (request.channel < 0 || request.channel >= kMaxChannels ||
        !channels_[size_t(request.channel)]->isOpen())
        return;
    // A seek or a change of speed since the step was asked makes it void.
    if (clock_.segment() != request.segment)
        return;
    ChannelPipeline& stepping = *channels_[size_t(request.channel)];
    int64_t target = 0;
    const bool found = stepping.readAhead().stepTarget(clock_.now(), request.direction, &target);
    // Whatever the step finds, the channels read afresh for the moment the clock then stands at.
    const bool moved = found && clock_.moveToIf(request.segment, target);
    restartChannelsAt(speedsteps::ReadMode::Frames, moved ? target : clock_.now(), request);
    if (!moved)
        return;
    const int playback = request.playback;
    onGuiThread([this, playback] {
        if (playback == id_)
            emit eventMomentMoved(playback);
    });
}

// ---- reading ----

void PlaybackSession::readChannels(int64_t clock)
{
    const Reading& r = *reading_;
    const int64_t span = std::max(kReadAheadMs * std::abs(speedsteps::rate(r.speed)), kLeastReadAheadMs);
    const bool sound = appSettings().Audio;
    bool gpsReader = false;  // the first open channel looks for the fixes between key frames
    for (const auto& pipeline : channels_) {
        ChannelPipeline* channel = pipeline.get();
        if (!channel->isOpen())
            continue;
        ReadAhead::Sinks sinks;
        const uint32_t generation = channel->readGeneration();
        sinks.video = [channel, generation](std::vector<QueuedFrame>&& frames) {
            channel->appendFrames(std::move(frames), generation);
        };
        // Every channel's sound is queued, so that the sound follows a change of channel at once.
        if (sound && channel->facts().hasAudio) {
            const int index = channel->index();
            sinks.audio = [this, index, generation](std::unique_ptr<QMemUnit> unit) {
                queueAudio(std::move(unit), index, generation);
            };
        }
        sinks.gps = [this](const QMemUnit& unit) { fileGpsFrame(unit); };
        sinks.gpsBetweenKeyFrames = !gpsReader;
        gpsReader = true;
        ReadAhead::Queued queued;
        queued.frames = channel->queuedFrames();
        queued.keyFrames = channel->queuedKeyFrames();
        channel->readAhead().fill(clock, span, queued, sinks);
    }
}

// A format whose index a repair rebuilds, with no index entries or an implausible length from
// them: what the catalogue calls damaged. Its channels' files are scanned for their key frames.
void PlaybackSession::beginIndexScans()
{
    const ChannelPipeline& first = *channels_[0];
    const QFileReader* reader = first.isOpen() ? first.reader() : nullptr;
    if (!reader || reader->traits().repair != IndexRepair::Rebuild)
        return;
    const int seconds = first.facts().duration;
    const bool usable =
        reader->indexEntryCount() > 0 && seconds >= kMinPlausibleSeconds && seconds <= kMaxPlausibleSeconds;
    if (usable)
        return;
    Reading& r = *reading_;
    for (const auto& channel : channels_) {
        if (!channel->isOpen())
            continue;
        QFileReader* own = channel->reader();
        const bool known = std::any_of(r.scans.begin(), r.scans.end(), [own](const Reading::IndexScan& scan) {
            return scan.reader->file() == own->file();
        });
        if (!known)
            r.scans.push_back({own, KeyFrameScan()});
    }
}

bool PlaybackSession::scanIndexes()
{
    Reading& r = *reading_;
    if (r.scans.empty())
        return false;
    bool done = true;
    for (Reading::IndexScan& scan : r.scans)
        done = scan.reader->scanKeyFrames(scan.scan, kScanFramesPerSlice) && done;
    if (!done)
        return true;
    int duration = -1;  // none found for the first channel
    for (const auto& channel : channels_) {
        if (!channel->isOpen())
            continue;
        const QFileReader* reader = channel->reader();
        const auto scan = std::find_if(r.scans.begin(), r.scans.end(), [reader](const Reading::IndexScan& s) {
            return s.reader->file() == reader->file();
        });
        if (scan == r.scans.end())
            continue;
        // Multi-channel files file key frames under their channel, one-channel files under 0.
        const int slot = reader->traits().channels != ChannelTable::None ? reader->channel() : 0;
        const std::vector<IndexEntry>& found = scan->scan.entries(slot);
        if (found.empty())
            continue;
        channel->readAhead().useKeyFrames(found, scan->scan.endOffset());
        if (channel->index() == 0)
            duration = scan->scan.durationSeconds(slot, reader->traits().duration);
    }
    r.scans.clear();
    const int playback = r.playback;
    onGuiThread([this, playback, duration] { onKeyFramesFound(playback, duration); });
    return false;
}

bool PlaybackSession::readError(QString* text)
{
    for (const auto& channel : channels_) {
        if (!channel->isOpen())
            continue;
        const int error = channel->readAhead().readError();
        if (error != 0) {
            *text = QString::fromLocal8Bit(std::strerror(error));
            return true;
        }
    }
    return false;
}

bool PlaybackSession::reachedTheEnd(int64_t clock)
{
    const bool backward = isBackward(reading_->mode);
    for (const auto& channel : channels_) {
        if (!channel->isOpen())
            continue;
        const ReadAhead& readAhead = channel->readAhead();
        // Forward, the shortest channel ends playback once its last picture has had its time.
        if (!backward && readAhead.ended() && clock >= readAhead.endMoment()) {
            clock_.holdAt(readAhead.endMoment());
            return true;
        }
        // Backward, playback stops at the first picture.
        if (backward && readAhead.atStart() && clock <= readAhead.startMoment()) {
            clock_.holdAt(readAhead.startMoment());
            return true;
        }
    }
    return false;
}

void PlaybackSession::releaseStartHold()
{
    Reading& r = *reading_;
    bool ready = true;
    for (const auto& channel : channels_) {
        if (channel->isOpen() && !drawing_.isSettled(channel->index()))
            ready = false;
    }
    if (!ready && time_->now() - r.holdBegun < kLongestStartHold)
        return;
    r.holding = false;
    clock_.setHeld(false);
    for (const auto& channel : channels_)
        channel->wake();
    audioWake_.set();
}

void PlaybackSession::endPlayback(EndReason reason, const QString& text)
{
    Reading& r = *reading_;
    r.ended = true;
    if (reason == EndReason::FileGone || reason == EndReason::FileChanged || reason == EndReason::ReadError)
        clock_.holdAt(clock_.now());
    const int playback = r.playback;
    uint64_t taken = 0;
    {
        std::lock_guard<std::mutex> guard(requestLock_);
        taken = requestsTaken_;
    }
    onGuiThread([this, playback, taken, reason, text] {
        // A seek or a change of reading asked for since moves the playback away from where it
        // ended: the reading thread reads on from there.
        if (playback != id_ || lastRestartPosted_ > taken)
            return;
        endReason_ = reason;
        endText_ = text;
        emit eventVideoPlayOver(playback);
    });
}

// ---- GPS ----

void PlaybackSession::fileGpsFrame(const QMemUnit& unit)
{
    GpsLatestFix fix;
    if (!fillLatestFix(unit, fix))
        return;
    const int64_t timestamp = timestampOf(unit, 0);
    fix.timestamp = timestamp;
    Reading& r = *reading_;
    // Every channel of a file may carry the same fix: one entry per moment.
    if (r.pendingFixes.size() < kMaxPendingFixes)
        r.pendingFixes[timestamp] = fix;
}

void PlaybackSession::applyDueFixes(int64_t clock, int direction)
{
    Reading& r = *reading_;
    std::map<int64_t, GpsLatestFix>& pending = r.pendingFixes;
    GpsLatestFix due;
    bool applied = false;
    if (direction > 0) {
        const auto end = pending.upper_bound(clock);
        if (end != pending.begin()) {
            due = std::prev(end)->second;
            pending.erase(pending.begin(), end);
            applied = true;
        }
    } else {
        const auto from = pending.lower_bound(clock);
        if (from != pending.end()) {
            due = from->second;
            pending.erase(from, pending.end());
            applied = true;
        }
    }
    if (!applied)
        return;
    {
        std::lock_guard<std::mutex> guard(gpsLock_);
        gpsFix_ = due;
        gpsPlayback_ = r.playback;
    }
    const int playback = r.playback;
    onGuiThread([this, playback] {
        if (playback == id_)
            emit eventUpdateGpsData(playback);
    });
}

// ---- the sound frames ----

void PlaybackSession::queueAudio(std::unique_ptr<QMemUnit> unit, int channel, uint32_t generation)
{
    const int64_t timestamp = timestampOf(*unit, 0);
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(audioLock_);
        std::deque<AudioFrame>& queue = audioQueues_[size_t(channel)];
        if (queue.size() >= kMaxQueuedAudio) {
            delete queue.front().unit;
            queue.pop_front();
        }
        first = queue.empty();
        queue.push_back({unit.release(), timestamp, generation});
    }
    // The audio thread may be waiting for the first sound after a restart: it goes on at once,
    // so that the voice comes back with the pictures.
    if (first && channel == heardChannel_)
        audioWake_.set();
}

void PlaybackSession::drainAudioQueue()
{
    std::lock_guard<std::mutex> guard(audioLock_);
    for (auto& queue : audioQueues_) {
        for (const AudioFrame& frame : queue)
            delete frame.unit;
        queue.clear();
    }
}
