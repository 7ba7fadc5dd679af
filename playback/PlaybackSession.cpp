// PlaybackSession: the GUI thread's side. Requests are answered from what the GUI thread knows, the
// clock and the frame queues are moved at once, and what needs the readers is posted to the reading
// thread (SessionReading.cpp); the audio thread is in SessionAudio.cpp.
#include "playback/PlaybackSession.h"

#include "base/AppSettings.h"
#include "catalogue/QDiskVideo.h"
#include "platform/XDisplayGuard.h"
#include "playback/AudioOutput.h"
#include "playback/SdlVideo.h"
#include "playback/SessionRequests.h"
#include "reader/QMemUnit.h"

#include <QMetaObject>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
// Runs a playback from the GUI thread: a request updates the session's own fields, the clock and
// the channel queues, then is posted for the reading thread, and waiting threads are woken.
// Between start and onStarted no channel counts as open, so speed, seek, pause and channel are
// only noted, and onStarted applies them. Seeks and changes of reading mode go through
// restartReading, which gives the open channels' queues a new generation before it posts. Stopping
// zeroes the ids, so a late report no longer matches and is dropped.
constexpr int64_t kSecondMs = 1000;
// Playback that ends less than this far (in the recording) from where it started ended at once.
constexpr int64_t kEndsAtOnceMs = 300;

int channelCountOf(const QDiskVideo& recording)
{
    // A multi-file recording counts one channel for each file.
    if (recording.multiFile)
        return recording.filePaths.size();
    // The information pass may not have read the count yet: the opened readers tell it then.
    return recording.channels > 0 ? recording.channels : recording.readers.size();
}
}  // namespace

PlaybackSession::PlaybackSession(QObject* parent)
    : QObject(parent),
      makeAudioOutput_([] { return createAudioOutput(); }),
      clock_(*time_),
      reading_(std::make_unique<Reading>()),
      decoderStates_(std::make_unique<AudioDecoderStates>())
{
    for (int i = 0; i < kMaxChannels; ++i)
        channels_[size_t(i)] = std::make_unique<ChannelPipeline>(i);
    drawing_.setLivePlayback(&livePlayback_);
    drawing_.setSettledEvent(&wakeEvent_);
}

PlaybackSession::~PlaybackSession()
{
    // Stop is posted before the Quit of stopThreads, so the queue holds them in that order.
    stop();
    // The drawing thread was given pointers to livePlayback_ and wakeEvent_, which are declared
    // after drawing_ and so destroyed before it. It has to end here, while the members still
    // exist.
    stopThreads();
}

void PlaybackSession::onGuiThread(std::function<void()> function)
{
    QMetaObject::invokeMethod(this, std::move(function), Qt::QueuedConnection);
}

// ---- set-up ----

void PlaybackSession::setTime(PlaybackTime& time)
{
    // The threads keep the time they were started with, and the clock's time may change only while
    // nobody uses it, so both threads end first. The next prepare starts them again with the new
    // time.
    stop();
    stopThreads();
    time_ = &time;
    clock_.setTime(time);
}

void PlaybackSession::setAudioOutputMaker(std::function<std::unique_ptr<AudioOutput>()> maker)
{
    makeAudioOutput_ = std::move(maker);
}

void PlaybackSession::prepare()
{
    // Each thread is checked separately, so start can call this for every playback without
    // starting one twice.
    if (!drawing_.isRunning()) {
        ensureSdlVideo();
        holdThreadsOnDisplayLoss();
        drawing_.start(*time_);
    }
    if (!readThread_.isCreated())
        startTimedThread(readThread_, *time_, [this] { readingLoop(); });
}

void PlaybackSession::stopThreads()
{
    if (readThread_.isCreated()) {
        Request quit;
        quit.kind = Request::Kind::Quit;
        post(quit);
        readThread_.join();
        std::lock_guard<std::mutex> guard(requestLock_);
        requests_.clear();
        // Requests thrown away here count as taken; otherwise a later waitUntilIdle would wait for
        // numbers that no thread will ever take.
        requestsTaken_ = requestsPosted_;
    }
    drawing_.stop();
}

uint64_t PlaybackSession::post(Request request)
{
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> guard(requestLock_);
        requests_.push_back(std::move(request));
        // Numbered under the same lock as the append, so numbers follow the order of the queue.
        number = ++requestsPosted_;
    }
    wakeEvent_.set();
    return number;
}

void PlaybackSession::waitUntilIdle()
{
    if (!readThread_.isCreated())
        return;
    Request sync;
    sync.kind = Request::Kind::Sync;
    post(sync);
    std::unique_lock<std::mutex> lock(requestLock_);
    // The condition is tested before the first wait, so a Sync taken before this lock was acquired
    // is not missed.
    requestsDone_.wait(lock, [this] { return requestsTaken_ >= requestsPosted_; });
}

// ---- start and stop ----

int PlaybackSession::start(QDayVideo* day, QDiskVideo* recording)
{
    // Puts the old playback's Stop ahead of the new Start in the queue. It also sets the speed
    // back to 0, so a speed carries into a start only when it was chosen while stopped.
    if (state_ != Stopped)
        stop();
    if (!day || !recording)
        return 0;
    prepare();
    // lastId_ is not reset by a stop, so a new playback does not get the id of the one before.
    id_ = ++lastId_;
    livePlayback_ = id_;
    state_ = Playing;
    day_ = day;
    recording_ = recording;
    channelCount_ = channelCountOf(*recording);
    started_ = Started();
    endReason_ = EndReason::None;
    endText_.clear();
    pendingSeekSecond_ = -1;
    // Kept so that onStarted can tell whether another speed was chosen while the channels opened.
    startSpeed_ = speed_;
    Request request;
    request.kind = Request::Kind::Start;
    request.playback = id_;
    request.files = recording->files();
    request.multiFile = recording->multiFile;
    request.recordingStart = recording->start;
    request.durationSeconds = recording->durationSeconds;
    request.channels = channelCount_;
    request.speed = speed_;
    request.channel = selected_;
    post(request);
    return id_;
}

void PlaybackSession::onStarted(int playback, const Started& started, int speed)
{
    if (playback != id_)
        return;
    started_ = started;
    // A cell whose channel this recording does not play no longer shows the last recording's.
    for (int c = 0; c < kMaxChannels; ++c) {
        if (!started.channels[size_t(c)].open)
            drawing_.clear(c);
    }
    // speed_ becomes the speed the playback really started at, so that setSpeed below sees a
    // difference and acts. With no new choice in between, wanted equals startSpeed_ and the
    // reported speed stands, even if it is not the one asked for.
    const int wanted = speed_;
    speed_ = speed;
    segmentStart_ = clock_.now();
    // What was asked while the channels opened applies now, in the order a user asks for it.
    if (pendingSeekSecond_ >= 0)
        seekToSecond(std::exchange(pendingSeekSecond_, -1));
    if (wanted != startSpeed_)
        setSpeed(wanted);
    // Until now only the index was stored; which channel is heard depends on the channel facts
    // that have just arrived.
    selectChannel(selected_);
    if (state_ == Paused) {
        clock_.setPaused(true);
        applyReadMode();
    }
    wakeThreads();
    emit eventStarted(playback);
}

void PlaybackSession::onKeyFramesFound(int playback, int durationSeconds)
{
    if (playback != id_ || !started_.scanning)
        return;
    started_.scanning = false;
    // A negative duration ends the scan without an index; the event is sent either way.
    if (durationSeconds >= 0) {
        started_.keyFrameIndex = true;
        started_.firstDuration = durationSeconds;
    }
    emit eventKeyFramesFound(playback);
}

void PlaybackSession::stop()
{
    if (state_ == Stopped)
        return;
    // Copied first, because resetAfterStop zeroes id_ and the request must name the playback it
    // ends.
    const int playback = id_;
    resetAfterStop();
    Request request;
    request.kind = Request::Kind::Stop;
    request.playback = playback;
    post(request);
}

void PlaybackSession::resetAfterStop()
{
    state_ = Stopped;
    id_ = 0;
    livePlayback_ = 0;
    started_ = Started();
    day_ = nullptr;
    recording_ = nullptr;
    channelCount_ = 0;
    heardChannel_ = -1;
    // The next playback starts at normal speed unless a speed is chosen before it.
    speed_ = 0;
    {
        std::lock_guard<std::mutex> guard(momentLock_);
        // Zero here makes moment() report that nothing is open.
        originPlayback_ = 0;
        originTimestamp_ = 0;
        originDateTime_ = QDateTime();
    }
    {
        std::lock_guard<std::mutex> guard(gpsLock_);
        gpsFix_ = GpsLatestFix();
        gpsPlayback_ = 0;
    }
    // Each cell keeps the last picture it showed until the next playback draws there.
    for (int c = 0; c < kMaxChannels; ++c)
        drawing_.hold(c);
    audioWake_.set();
}

// ---- speed, pause, seek and frame steps ----

speedsteps::ReadMode PlaybackSession::wantedReadMode() const
{
    // Paused, every frame is read: the picture shown is the exact one for the moment, and a frame
    // step moves by one frame.
    return state_ == Paused ? speedsteps::ReadMode::Frames : speedsteps::readMode(speed_);
}

void PlaybackSession::applyReadMode()
{
    const speedsteps::ReadMode mode = wantedReadMode();
    // No restart when the mode is unchanged: pausing at a speed that already reads every frame
    // keeps the queued frames.
    if (mode != readMode())
        restartReading(mode, clock_.now());
}

void PlaybackSession::restartReading(speedsteps::ReadMode mode, int64_t moment)
{
    Request request;
    request.kind = Request::Kind::Restart;
    request.playback = id_;
    request.mode = mode;
    request.moment = moment;
    // Stored before the queues restart, so that frames of the new generation are not decoded under
    // the old mode.
    readMode_ = int(mode);
    for (int c = 0; c < kMaxChannels; ++c) {
        // The new generation number travels with the request, which lets frames read for the old
        // one be told apart. Channels that are not open keep the request's default.
        if (started_.channels[size_t(c)].open)
            request.generations[size_t(c)] = channels_[size_t(c)]->restartQueue();
    }
    lastRestartPosted_ = post(request);
}

void PlaybackSession::wakeThreads()
{
    for (const auto& channel : channels_)
        channel->wake();
    wakeEvent_.set();
    audioWake_.set();
}

void PlaybackSession::setSpeed(int step)
{
    if (!speedsteps::isStep(step))
        return;
    // Stopped, or still opening the channels: the playback starts at (or takes) this speed.
    if (!isStarted()) {
        speed_ = step;
        return;
    }
    // Without a key frame index the step may be replaced by one that can be played. speed_ holds
    // the step in use, so asking again for one that comes out the same does nothing.
    const int v = speedsteps::playable(step, started_.keyFrameIndex);
    if (v == speed_)
        return;
    speed_ = v;
    speedShared_ = v;
    // Set before the clock is read for a restart. It also begins a new segment, so positions of
    // sound written at the old rate are ignored.
    clock_.setRate(speedsteps::rate(v));
    const speedsteps::ReadMode mode = wantedReadMode();
    if (mode != readMode()) {
        restartReading(mode, clock_.now());
    } else {
        Request request;
        request.kind = Request::Kind::Speed;
        request.playback = id_;
        request.speed = v;
        post(request);
    }
    wakeThreads();
}

void PlaybackSession::pause()
{
    if (state_ != Playing)
        return;
    state_ = Paused;
    if (!isStarted())
        return;
    clock_.setPaused(true);
    // The clock already stands, so the moment the channels restart from is the one that stays on
    // show.
    applyReadMode();
    wakeThreads();
}

void PlaybackSession::resume()
{
    if (state_ != Paused)
        return;
    state_ = Playing;
    if (!isStarted())
        return;
    // The reverse order of pause: the channels restart from the standing moment before the clock
    // moves on from it.
    applyReadMode();
    clock_.setPaused(false);
    wakeThreads();
}

void PlaybackSession::seekToSecond(int second)
{
    // Still opening the channels: the seek applies once they have opened.
    if (state_ != Stopped && !isStarted()) {
        // Clamped to 0 because -1 means that no seek is pending.
        pendingSeekSecond_ = std::max(second, 0);
        return;
    }
    int64_t origin = 0;
    {
        std::lock_guard<std::mutex> guard(momentLock_);
        // Seconds count from the recording's first picture, so without an origin belonging to this
        // playback the seek is dropped.
        if (originPlayback_ == 0 || originPlayback_ != id_)
            return;
        origin = originTimestamp_;
    }
    // With an origin of 5,000, second 90 becomes moment 95,000.
    seekToMoment(origin + int64_t(std::max(second, 0)) * kSecondMs);
}

void PlaybackSession::seekToMoment(int64_t moment)
{
    if (!isStarted())
        return;
    // Begins a new segment, so a sound position from before the seek cannot pull the clock back.
    clock_.moveTo(moment);
    segmentStart_ = moment;
    endReason_ = EndReason::None;
    // Restarts even though the mode is the same, unlike applyReadMode, since the queued frames
    // belong to the old moment.
    restartReading(readMode(), moment);
    wakeThreads();
}

void PlaybackSession::stepFrame(int direction)
{
    if (!isStarted() || direction == 0)
        return;
    if (state_ == Playing)
        pause();
    int channel = selected_;
    if (channel < 0 || channel >= kMaxChannels || !started_.channels[size_t(channel)].open) {
        // The selected channel may not play in this recording; the first open one then steps
        // instead. isStarted means at least one has opened, so the search finds one.
        const auto open = std::find_if(started_.channels.begin(), started_.channels.end(),
                                       [](const ChannelFacts& facts) { return facts.open; });
        channel = int(open - started_.channels.begin());
    }
    Request request;
    request.kind = Request::Kind::Step;
    request.playback = id_;
    request.direction = direction > 0 ? 1 : -1;
    request.channel = channel;
    // Read after the pause and sent along, so that a seek made before the step lands can be
    // recognised by its newer segment.
    request.segment = clock_.segment();
    // The frames read for the old moment go; the pictures shown stay until the step lands.
    for (int c = 0; c < kMaxChannels; ++c) {
        if (started_.channels[size_t(c)].open)
            request.generations[size_t(c)] = channels_[size_t(c)]->restartQueue();
    }
    lastRestartPosted_ = post(request);
}

void PlaybackSession::selectChannel(int index)
{
    if (index < 0 || index >= kMaxChannels)
        return;
    selected_ = index;
    if (!isStarted())
        return;
    // A channel without audio, or audio switched off, gives -1 and so no heard channel; the
    // selection itself is kept.
    const bool heard = appSettings().Audio && started_.channels[size_t(index)].hasAudio;
    heardChannel_ = heard ? index : -1;
    audioWake_.set();
}

void PlaybackSession::setVolume(int value)
{
    volume_ = value;
    volumeShared_ = value;
    audioWake_.set();
}

// ---- state ----

bool PlaybackSession::endedAtOnce() const
{
    // Absolute, because backward play ends below its start: from 10,000 to 9,800 is 200 ms and
    // counts, while 300 ms does not.
    return std::llabs(clock_.now() - segmentStart_) < kEndsAtOnceMs;
}

bool PlaybackSession::audioDrivesPace() const
{
    const int heard = heardChannel_;
    return appSettings().Audio && audioOutputMade_ && speed_ == 0 && heard >= 0 && isStarted() &&
        started_.channels[size_t(heard)].hasAudio;
}

PlaybackSession::Moment PlaybackSession::moment() const
{
    Moment moment;
    int64_t origin = 0;
    QDateTime start;
    {
        std::lock_guard<std::mutex> guard(momentLock_);
        // The origin is copied out and the lock released before the clock is asked, as no lock may
        // be held while another is taken.
        if (originPlayback_ == 0)
            return moment;
        origin = originTimestamp_;
        start = originDateTime_;
    }
    moment.open = true;
    moment.timestamp = clock_.now();
    moment.offsetMs = moment.timestamp - origin;
    // With a start of 12:00:00, an origin of 5,000 and the clock at 8,500, the offset is 3,500 ms
    // and the date-time 12:00:03.5.
    moment.dateTime = start.addMSecs(moment.offsetMs);
    return moment;
}

GpsLatestFix PlaybackSession::latestFix() const
{
    std::lock_guard<std::mutex> guard(gpsLock_);
    // The test for 0 matters after a stop, when both ids are 0 and would match. A fix of another
    // playback gives an empty one.
    return gpsPlayback_ != 0 && gpsPlayback_ == livePlayback_ ? gpsFix_ : GpsLatestFix();
}

int PlaybackSession::queuedAudioFrames() const
{
    std::lock_guard<std::mutex> guard(audioLock_);
    size_t frames = 0;
    // Sums the queues of all channels, not just the heard one.
    for (const auto& queue : audioQueues_)
        frames += queue.size();
    return int(frames);
}
