// The test's sound output: the real voice decoder, a log instead of a device.
#include "TestSoundSink.h"

#include "base/AppSettings.h"
#include "reader/FrameRecord.h"
#include "reader/QMemUnit.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {
// Eight samples of two bytes each per millisecond: mono 16-bit sound at 8000 Hz. The sample counts
// below use the same 8 per millisecond.
constexpr int64_t kBytesPerMs = 16;
constexpr uint32_t kPayloadOffset = 22;
constexpr uint32_t kPayloadLengthOffset = 10;
}  // namespace

TestSoundSink::TestSoundSink(PlaybackTime& time, std::shared_ptr<SoundSinkLog> log)
    : time_(time), log_(std::move(log))
{ }

// The moment kept here is the zero of the log's atMs times. A test sets refuse in the log to have
// the output fail to open.
bool TestSoundSink::createOutput(uintptr_t, uint32_t blockSize)
{
    std::lock_guard<std::mutex> guard(log_->lock);
    blockSize_ = blockSize;
    createdAt_ = time_.now();
    log_->createdAt = createdAt_;
    return !log_->refuse;
}

void TestSoundSink::closeOutput()
{
    playing_ = false;
}

void TestSoundSink::startOutput()
{
    if (playing_)
        return;
    playing_ = true;
    startedAt_ = time_.now();
    // What was written and not played is dropped with the ring.
    bytesWritten_ = playedBefore_;
    std::lock_guard<std::mutex> guard(log_->lock);
    ++log_->starts;
}

void TestSoundSink::stopOutput()
{
    if (!playing_)
        return;
    // Has to come before playing_ is cleared, as playedBytes adds the running time only while
    // playing: 500 ms after a start it adds 8000 bytes.
    playedBefore_ = playedBytes();
    playing_ = false;
}

void TestSoundSink::beginSegment(uint32_t segment, int64_t startMoment)
{
    segment_ = segment;
    segmentStart_ = startMoment;
}

// Gives the number of blocks the sound takes, at least 1, even for a unit that is rejected or
// skipped.
uint32_t TestSoundSink::playAudioUnit(const QMemUnit& unit, AudioDecoderStates& states, int audioType)
{
    if (!unit.data || unit.length < kPayloadOffset)
        return 1;
    uint32_t length = 0;
    std::memcpy(&length, unit.data + kPayloadLengthOffset, 4);
    // Subtracting on the right cannot wrap after the check above, whereas adding the offset to a
    // damaged length could.
    if (length > unit.length - kPayloadOffset)
        return 1;
    std::vector<uint8_t> input(40960, 0);
    std::memcpy(input.data(), unit.data + kPayloadOffset, std::min<uint32_t>(length, 40960));
    std::vector<int16_t> output(HI_VOICE_MAX_SAMPLES, 0);
    // Goes into the decoder as the payload's length and comes back as the number of decoded
    // samples.
    auto samples = static_cast<uint16_t>(length & 0xFFFF);
    HiVoiceState& state = states.stateFor(audioType, appSettings().G726Mode);
    if (HI_VOICE_DecodeFrame(&state, input.data(), output.data(), &samples) != HI_VOICE_OK || samples == 0)
        return 1;
    FrameHeader header;
    int64_t moment = decodeRecordHeader(unit, header) ? int64_t(header.timestamp) : 0;
    int skip = 0;
    // Cuts what lies before the segment's start, if more than 30 ms early: for start 1000 and a
    // frame of 320 samples at 965, 280 are skipped and the moment becomes 1000. A frame wholly
    // before the start is dropped and leaves the start pending for the next one.
    if (segmentStart_ != INT64_MIN && segmentStart_ > moment + 30) {
        skip = int(std::min<int64_t>((segmentStart_ - moment) * 8, samples));
        if (skip >= samples)
            return 1;
        moment += skip / 8;
    }
    // Like the real output: a first frame later than the segment's start comes after silence.
    int pad = 0;
    // With start 1000 and a first frame at 1100, 800 samples of silence go first and the stretch
    // begins at 1000; the log still gets 1100, the moment of the first real sample.
    if (segmentStart_ != INT64_MIN && moment > segmentStart_ + 30) {
        pad = int(moment - segmentStart_) * 8;
        moment = segmentStart_;
    }
    segmentStart_ = INT64_MIN;
    const uint32_t bytes = uint32_t(pad + samples - skip) * 2;
    // If the output ran dry, the new sound starts at the present play position, not where the old
    // sound ended: with 640 bytes written and 1600 played, it starts at 1600.
    bytesWritten_ = std::max<uint64_t>(bytesWritten_, playedBytes()) + bytes;
    frames_.push_back({bytesWritten_, bytes, moment, segment_});
    SoundSinkLog::Written written;
    written.segment = segment_;
    written.moment = moment + pad / 8;
    written.samples = samples - skip;
    written.firstSample = output[size_t(skip)];
    written.atMs = std::chrono::duration_cast<std::chrono::milliseconds>(time_.now() - createdAt_).count();
    std::lock_guard<std::mutex> guard(log_->lock);
    log_->written.push_back(written);
    // Rounds up to whole blocks: 1280 bytes in blocks of 500 make 3.
    return std::max<uint32_t>(1, (bytes + blockSize_ - 1) / std::max<uint32_t>(blockSize_, 1));
}

uint64_t TestSoundSink::playedBytes() const
{
    if (!playing_)
        return playedBefore_;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time_.now() - startedAt_).count();
    return playedBefore_ + uint64_t(std::max<int64_t>(0, ms)) * kBytesPerMs;
}

bool TestSoundSink::playedMoment(int64_t* moment, uint32_t* segment)
{
    int64_t lag = 0;
    {
        std::lock_guard<std::mutex> guard(log_->lock);
        lag = log_->lagMs;
    }
    const uint64_t played = playedBytes();
    // What is heard trails what is played by the log's lag and stops at zero instead of wrapping
    // below it.
    const uint64_t heard = played > uint64_t(lag * kBytesPerMs) ? played - uint64_t(lag * kBytesPerMs) : 0;
    // Frames long played are forgotten.
    while (!frames_.empty() && frames_.front().end + uint64_t(kBytesPerMs) * 1000 < heard)
        frames_.erase(frames_.begin());
    // Finds the frame whose bytes cover the heard position: one of 640 bytes ending at 1280 with
    // moment 2000 gives, at 960, 2000 + 320 / 16 = 2020. In a gap nothing matches, and the two
    // results are left untouched.
    for (const Frame& frame : frames_) {
        if (frame.end <= heard || frame.end - frame.bytes > heard)
            continue;
        *moment = frame.moment + int64_t(heard - (frame.end - frame.bytes)) / kBytesPerMs;
        *segment = frame.segment;
        return true;
    }
    return false;
}

uint32_t TestSoundSink::backlogBytes()
{
    const uint64_t played = playedBytes();
    return bytesWritten_ > played ? uint32_t(bytesWritten_ - played) : 0;
}
