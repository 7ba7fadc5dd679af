// The session's audio thread: it makes the playback's sound output, plays the heard channel's sound
// at the clock's moment and keeps the clock on the sound card's played position. Each new segment
// of the clock (a seek, a change of speed, a resume, a start) starts the output afresh where the
// clock is, so that nothing written before it is heard after it, and positions of an older segment
// are never taken.
#include "playback/PlaybackSession.h"

#include "base/AppSettings.h"
#include "playback/AudioOutput.h"
#include "reader/FrameRecord.h"
#include "reader/QMemUnit.h"

#include <algorithm>
#include <climits>

namespace {
// A sound frame whose time passed longer ago than this is dropped; one further ahead waits.
constexpr int64_t kAudioLateMs = 100;
constexpr int64_t kAudioLeadMs = 300;
// How long an idle audio thread waits before it looks again.
constexpr int64_t kAudioIdleMs = 10;
int64_t timestampOf(const QMemUnit& unit)
{
    FrameHeader header;
    return decodeRecordHeader(unit, header) ? int64_t(header.timestamp) : INT64_MIN;
}
}  // namespace

bool PlaybackSession::wantsSound() const
{
    const int heard = heardChannel_;
    return appSettings().Audio && speedShared_ == 0 && heard >= 0 && channels_[size_t(heard)]->isOpen() &&
        channels_[size_t(heard)]->facts().hasAudio && clock_.isRunning();
}

void PlaybackSession::audioLoop(int playback, int blockChannel)
{
    std::unique_ptr<AudioOutput> output;
    if (appSettings().Audio && makeAudioOutput_) {
        output = makeAudioOutput_();
        const bool doubleBlock = blockChannel >= 0 && blockChannel < kMaxChannels &&
            channels_[size_t(blockChannel)]->facts().doubleAudioBlock;
        if (output) {
            output->useEvent(audioWake_);
            if (!output->createOutput(0,
                                      doubleBlock ? AudioOutput::kDoubleBlock : AudioOutput::kSingleBlock)) {
                // No sound device: playback goes on silent until the program ends.
                appSettings().Audio = false;
                output.reset();
            }
        }
    }
    audioOutputMade_ = output != nullptr;
    const uint32_t block = blockChannel >= 0 && blockChannel < kMaxChannels &&
            channels_[size_t(blockChannel)]->facts().doubleAudioBlock
        ? AudioOutput::kDoubleBlock
        : AudioOutput::kSingleBlock;
    audioBlock_ = output ? int(block) : 0;
    int volume = -1;
    uint32_t lastFrameBytes = block;  // the next frame is taken to be as long as the last one
    // The moment of the frame written last: the sound goes on after it, also when it goes on from
    // another channel's frames (a change of channel).
    int64_t lastWritten = INT64_MIN;
    uint32_t segment = 0;
    bool playing = false;
    // 16 bytes a millisecond.
    const int64_t blockMs = int64_t(block) / 16;
    while (!audioStop_) {
        if (output && volume != volumeShared_) {
            volume = volumeShared_;
            output->setVolume(volume);
        }
        const int64_t clock = clock_.now();
        if (!output || playback != livePlayback_ || !wantsSound()) {
            if (playing) {
                output->stopOutput();
                playing = false;
                audioPlaying_ = false;
            }
            // Without a sound output nothing queued will be heard.
            if (output)
                dropPassedAudio(clock);
            else
                drainAudioQueue();
            time_->waitFor(audioWake_, kAudioIdleMs);
            continue;
        }
        const uint32_t nowSegment = clock_.segment();
        if (!playing || nowSegment != segment) {
            // Started afresh: the ring holds nothing from before, and the sound starts at the clock.
            output->stopOutput();
            output->startOutput();
            output->beginSegment(nowSegment, clock);
            lastWritten = INT64_MIN;
            segment = nowSegment;
            playing = true;
            audioPlaying_ = true;
        }
        // The next frame is written once it fits into what the device has taken of the ring.
        if (output->backlogBytes() + lastFrameBytes > output->ringBytes() && output->backlogBytes() > 0) {
            time_->waitFor(audioWake_, blockMs);
            followAudio(*output);
            continue;
        }
        const int heard = heardChannel_;
        std::unique_ptr<QMemUnit> unit = takeDueAudio(clock, heard, lastWritten);
        if (!unit) {
            time_->waitFor(audioWake_, kAudioIdleMs);
            followAudio(*output);
            continue;
        }
        // The output ran dry (the start, or sound that came late): the sound starts again where the
        // clock is, instead of the clock going back to sound that should have played already.
        if (output->backlogBytes() == 0)
            output->beginSegment(segment, clock_.now());
        lastWritten = timestampOf(*unit);
        const uint32_t blocks =
            output->playAudioUnit(*unit, *decoderStates_, channels_[size_t(heard)]->facts().audioType);
        lastFrameBytes = std::min(blocks * block, output->ringBytes());
        unit.reset();
        followAudio(*output);
    }
    if (output) {
        output->stopOutput();
        output->closeOutput();
    }
    audioOutputMade_ = false;
    audioPlaying_ = false;
    audioBlock_ = 0;
}

void PlaybackSession::followAudio(AudioOutput& output)
{
    int64_t played = 0;
    uint32_t segment = 0;
    if (output.playedMoment(&played, &segment))
        clock_.followAudio(played, segment);
}

std::unique_ptr<QMemUnit> PlaybackSession::takeDueAudio(int64_t clock, int heard, int64_t after)
{
    const uint32_t generation = channels_[size_t(heard)]->queueGeneration();
    dropPassedAudio(clock);
    std::lock_guard<std::mutex> guard(audioLock_);
    std::deque<AudioFrame>& queue = audioQueues_[size_t(heard)];
    while (!queue.empty()) {
        const AudioFrame front = queue.front();
        const bool current = front.generation == generation && front.timestamp > after;
        if (current && front.timestamp > clock + kAudioLeadMs)
            return nullptr;
        queue.pop_front();
        if (current)
            return std::unique_ptr<QMemUnit>(front.unit);
        delete front.unit;  // read before a restart, or already heard
    }
    return nullptr;
}

void PlaybackSession::dropPassedAudio(int64_t clock)
{
    std::array<uint32_t, kMaxChannels> generations{};
    for (int c = 0; c < kMaxChannels; ++c)
        generations[size_t(c)] = channels_[size_t(c)]->queueGeneration();
    std::lock_guard<std::mutex> guard(audioLock_);
    for (int c = 0; c < kMaxChannels; ++c) {
        std::deque<AudioFrame>& queue = audioQueues_[size_t(c)];
        while (!queue.empty() &&
               (queue.front().timestamp + kAudioLateMs < clock ||
                queue.front().generation != generations[size_t(c)])) {
            delete queue.front().unit;
            queue.pop_front();
        }
    }
}
