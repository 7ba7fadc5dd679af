// The panel's two playback threads: the reading thread, which reads every channel ahead of the
// playback clock, hands each GPS fix on when the clock reaches it and ends playback at the end or
// the start of the recording; and the audio thread, which plays the selected channel's sound at
// the clock's moment and keeps the clock on the sound card's played position.
#include "playback/QVideoPanel.h"

#include "playback/AudioOutput.h"
#include "playback/QVideoWidget.h"
#include "playback/ReadAhead.h"
#include "reader/FrameRecord.h"
#include "reader/QMemUnit.h"

#include <algorithm>
#include <cstdlib>

namespace {
// How often the reading thread looks at the clock when nothing wakes it.
constexpr uint32_t kReadTickMs = 10;
// How far ahead of the clock the channels read: this much playback time, and at least a second
// of the recording (a whole group of pictures backward).
constexpr int64_t kReadAheadMs = 500;
constexpr int64_t kLeastReadAheadMs = 1000;
// Sound frames whose time passed longer ago than this are dropped; those further ahead wait.
constexpr int64_t kAudioLateMs = 100;
constexpr int64_t kAudioLeadMs = 300;
// How long an idle audio thread waits before it looks again.
constexpr uint32_t kAudioIdleMs = 10;
// GPS fixes waiting for their time, at most.
constexpr size_t kMaxPendingFixes = 1000;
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

// ---- the reading thread ----

uint32_t QVideoPanel::ReadDataProc()
{
    const auto begun = PlaybackClock::Wall::now();
    while (!stopRequested) {
        if (startHold_)
            releaseStartHold(begun);
        const int64_t clock = clock_.now();
        bool ended = false;
        {
            std::lock_guard<std::mutex> guard(panelLock);
            readChannels(clock);
            ended = reachedTheEnd(clock);
        }
        applyDueFixes(clock_.now(), isBackward(readMode()) ? -1 : 1);
        // A recording whose reading ended because its file went away or was cut says so.
        if (lostTheFiles(ended) || ended)
            break;
        wakeEvent.wait(kReadTickMs);
    }
    // Ended by itself: the main window moves on.
    if (!stopRequested)
        emit eventVideoPlayOver();
    readThreadRunning = false;
    return 0;
}

void QVideoPanel::releaseStartHold(const PlaybackClock::Wall::time_point& begun)
{
    const bool ready = std::all_of(videoList.begin(), videoList.end(),
                                   [](const QVideoWidget* w) { return !w->isOpen || w->isStarted(); });
    if (!ready && PlaybackClock::Wall::now() - begun < kLongestStartHold)
        return;
    {
        std::lock_guard<std::mutex> guard(panelLock);
        startHold_ = false;
        applyClockPause();
    }
    wakeChannels();
}

void QVideoPanel::readChannels(int64_t clock)
{
    const int64_t span = std::max(kReadAheadMs * std::abs(speedsteps::rate(speed)), kLeastReadAheadMs);
    const int heard = audioDrivesPace() ? audioChannel.load() : -1;
    for (QVideoWidget* widget : qAsConst(videoList)) {
        ReadAhead& readAhead = widget->readAhead();
        if (!readAhead.isOpen())
            continue;
        ReadAhead::Sinks sinks;
        sinks.video = [widget](std::vector<QueuedFrame>&& frames) {
            widget->appendFrames(std::move(frames));
        };
        if (widget->index() == heard)
            sinks.audio = [this](std::unique_ptr<QMemUnit> unit) { queueAudio(std::move(unit)); };
        sinks.gps = [this](const QMemUnit& unit) { fileGpsFrame(unit); };
        ReadAhead::Queued queued;
        queued.frames = widget->queuedFrames();
        queued.keyFrames = widget->queuedKeyFrames();
        readAhead.fill(clock, span, queued, sinks);
    }
}

bool QVideoPanel::reachedTheEnd(int64_t clock)
{
    const bool backward = isBackward(readMode());
    for (QVideoWidget* widget : qAsConst(videoList)) {
        const ReadAhead& readAhead = widget->readAhead();
        if (!readAhead.isOpen())
            continue;
        // Forward, the shortest channel ends playback once its last picture has had its time.
        if (!backward && readAhead.ended() && clock >= readAhead.endMoment()) {
            clock_.holdAt(readAhead.endMoment());
            endReason_ = int(EndReason::End);
            return true;
        }
        // Backward, playback stops at the first picture.
        if (backward && readAhead.atStart() && clock <= readAhead.startMoment()) {
            clock_.holdAt(readAhead.startMoment());
            endReason_ = int(EndReason::Start);
            return true;
        }
    }
    return false;
}

bool QVideoPanel::lostTheFiles(bool now)
{
    const FileChange change = files_.look(now);
    if (change == FileChange::None)
        return false;
    clock_.holdAt(clock_.now());
    endReason_ = int(change == FileChange::Gone ? EndReason::FileGone : EndReason::FileChanged);
    return true;
}

// ---- GPS ----

void QVideoPanel::fileGpsFrame(const QMemUnit& unit)
{
    GpsLatestFix fix;
    if (!fillLatestFix(unit, fix))
        return;
    const int64_t timestamp = timestampOf(unit, 0);
    std::lock_guard<std::mutex> guard(gpsLock);
    // Every channel of a file may carry the same fix: one entry per moment.
    if (pendingFixes.size() < kMaxPendingFixes)
        pendingFixes[timestamp] = fix;
}

void QVideoPanel::applyDueFixes(int64_t clock, int direction)
{
    bool applied = false;
    {
        std::lock_guard<std::mutex> guard(gpsLock);
        if (direction > 0) {
            const auto due = pendingFixes.upper_bound(clock);
            if (due != pendingFixes.begin()) {
                gpsFix = std::prev(due)->second;
                pendingFixes.erase(pendingFixes.begin(), due);
                applied = true;
            }
        } else {
            const auto due = pendingFixes.lower_bound(clock);
            if (due != pendingFixes.end()) {
                gpsFix = due->second;
                pendingFixes.erase(due, pendingFixes.end());
                applied = true;
            }
        }
    }
    if (applied)
        emit eventUpdateGpsData();
}

GpsLatestFix QVideoPanel::latestFix() const
{
    std::lock_guard<std::mutex> guard(gpsLock);
    return gpsFix;
}

// ---- the audio queue and the audio thread ----

void QVideoPanel::queueAudio(std::unique_ptr<QMemUnit> unit)
{
    std::lock_guard<std::mutex> guard(audioLock);
    audioQueue.push_back(unit.release());
}

int QVideoPanel::queuedAudioFrames() const
{
    std::lock_guard<std::mutex> guard(audioLock);
    return int(audioQueue.size());
}

void QVideoPanel::drainAudioQueue()
{
    std::lock_guard<std::mutex> guard(audioLock);
    for (QMemUnit* unit : audioQueue)
        delete unit;
    audioQueue.clear();
}

std::unique_ptr<QMemUnit> QVideoPanel::takeDueAudio(int64_t clock)
{
    std::lock_guard<std::mutex> guard(audioLock);
    while (!audioQueue.empty()) {
        QMemUnit* front = audioQueue.front();
        const int64_t timestamp = timestampOf(*front, clock);
        if (timestamp > clock + kAudioLeadMs)
            return nullptr;
        audioQueue.pop_front();
        if (timestamp + kAudioLateMs >= clock)
            return std::unique_ptr<QMemUnit>(front);
        delete front;  // its time has passed
    }
    return nullptr;
}

void QVideoPanel::followAudio()
{
    int64_t played = 0;
    if (audioOutput_ && audioOutput_->playedMoment(&played))
        clock_.followAudio(played);
}

uint32_t QVideoPanel::AudioProc()
{
    while (!stopRequested) {
        // Idle unless the sound is heard and the clock runs (it stands paused, and at a start
        // until the channels can draw).
        if (!audioDrivesPace() || playState != Playing || clock_.isPaused() || !audioOutput_->isPlaying()) {
            if (audioOutput_)
                audioOutput_->event().wait(kAudioIdleMs);
            else
                sleepMilliseconds(kAudioIdleMs);
            continue;
        }
        std::unique_ptr<QMemUnit> unit = takeDueAudio(clock_.now());
        if (!unit) {
            audioOutput_->event().wait(kAudioIdleMs);
            followAudio();
            continue;
        }
        uint32_t blocks = audioOutput_->playAudioUnit(*unit, *decoderStates, audioType);
        unit.reset();
        // One notification per block the frame filled (at least one), so that frames longer
        // than a block do not run ahead of the sound card; a stop or pause ends the wait.
        do {
            audioOutput_->event().wait(AutoResetEvent::kInfinite);
        } while (--blocks > 0 && audioOutput_->isPlaying() && !stopRequested);
        followAudio();
    }
    if (audioOutput_) {
        audioOutput_->stopOutput();
        audioOutput_->event().set();
    }
    audioThreadRunning = false;
    return 0;
}
