// The panel's sound output on the looping SDL sound buffer, the voice decoder states and the
// slider's volume curve.
#include "playback/AudioOutput.h"

#include "base/AppSettings.h"
#include "reader/FrameRecord.h"
#include "reader/QMemUnit.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Frames written and not yet played that the output remembers at most.
constexpr size_t kMaxWrittenFrames = 64;
constexpr int64_t kMillisecondsPerSecond = 1000;
// A frame that starts less than this before its segment's start is written whole: the playback
// clock takes no position that close to it anyway.
constexpr int64_t kStartSlackMs = 30;

// Where a frame record keeps its payload length (unsigned 32-bit) and where its payload starts.
constexpr uint32_t kPayloadLengthOffset = 10;
constexpr uint32_t kPayloadOffset = 22;

uint32_t readLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The payload of a frame record, or false when the record is too short to hold what its header
// announces.
bool framePayload(const QMemUnit& unit, const uint8_t** payload, uint32_t* bytes)
{
    if (!unit.data || unit.length < kPayloadOffset)
        return false;
    const uint32_t length = readLe32(unit.data + kPayloadLengthOffset);
    if (length > unit.length - kPayloadOffset)
        return false;
    *payload = unit.data + kPayloadOffset;
    *bytes = length;
    return true;
}
}  // namespace

// ---- volume ----

int32_t volumeFromSlider(int value)
{
    const auto v = static_cast<uint16_t>(value);
    if (v >= 100)
        return kFullVolume;
    if (v == 0)
        return kSilentVolume;
    const auto attenuation = static_cast<float>(std::pow((100.0 - v) * 100.0, 0.85));
    return -static_cast<int32_t>(attenuation);
}

// ---- the output ----

SoundBufferOutput::~SoundBufferOutput()
{
    closeOutput();
}

bool SoundBufferOutput::createOutput(uintptr_t, uint32_t blockSize)
{
    closeOutput();
    blockSize_ = blockSize;
    event_->reset();
    format_ = WaveFormat();
    // SDL plays into its own device; the window only mattered for a device tied to one.
    if (!buffer_.create(format_, blockSize, event_)) {
        qDebug("Unable to create DirectSound object\r\n");
        closeOutput();
        return false;
    }
    writePosition_ = 0;
    int32_t volume = kFullVolume;
    if (buffer_.getVolume(&volume))
        volume_ = volume;
    return true;
}

void SoundBufferOutput::closeOutput()
{
    buffer_.stop();
    buffer_.destroy();
    event_->reset();
    format_ = WaveFormat();
    playing_ = false;
    volume_ = kFullVolume;
    writePosition_ = 0;
    blockSize_ = kDoubleBlock;
}

void SoundBufferOutput::startOutput()
{
    if (!buffer_.isCreated() || playing_)
        return;
    std::lock_guard<std::mutex> guard(writeLock_);
    buffer_.setCurrentPosition(0);
    // What was left in the ring from before the stop is not played again.
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    if (buffer_.lock(0, buffer_.bufferBytes(), &first, &firstBytes, &second, &secondBytes)) {
        std::memset(first, 0, firstBytes);
        buffer_.unlock(first, firstBytes, second, 0);
    }
    // The device starts at the write cursor, 0: the next samples go there.
    writePosition_ = 0;
    lastDeviceCursor_ = 0;
    bytesWritten_ = 0;
    bytesTaken_ = 0;
    written_.clear();
    buffer_.play();
    playing_ = true;
}

void SoundBufferOutput::stopOutput()
{
    if (!playing_)
        return;
    buffer_.stop();
    playing_ = false;
}

void SoundBufferOutput::setVolume(int value)
{
    volume_ = volumeFromSlider(value);
    if (buffer_.isCreated())
        buffer_.setVolume(volume_);
}

void SoundBufferOutput::catchUpWithDevice()
{
    uint32_t writeCursor = 0;
    if (!buffer_.getCurrentPosition(nullptr, &writeCursor))
        return;
    const uint32_t size = buffer_.bufferBytes();
    const uint32_t moved = (writeCursor + size - lastDeviceCursor_) % size;
    lastDeviceCursor_ = writeCursor;
    bytesTaken_ += moved;
    if (bytesTaken_ > bytesWritten_) {
        writePosition_ = writeCursor;
        bytesWritten_ = bytesTaken_;
    }
}

bool SoundBufferOutput::writeSamples(const uint8_t* bytes, uint32_t count)
{
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    if (!buffer_.lock(writePosition_, count, &first, &firstBytes, &second, &secondBytes))
        return false;
    std::memcpy(first, bytes, firstBytes);
    if (second && secondBytes > 0)
        std::memcpy(second, bytes + firstBytes, secondBytes);
    writePosition_ = (writePosition_ + firstBytes + secondBytes) % buffer_.bufferBytes();
    bytesWritten_ += firstBytes + secondBytes;
    buffer_.unlock(first, firstBytes, second, secondBytes);
    return true;
}

uint32_t SoundBufferOutput::playAudioUnit(const QMemUnit& unit, AudioDecoderStates& states, int audioType)
{
    if (!buffer_.isCreated())
        return 1;
    HiVoiceState& state = states.stateFor(audioType, appSettings().G726Mode);
    const uint8_t* payload = nullptr;
    uint32_t payloadBytes = 0;
    if (!framePayload(unit, &payload, &payloadBytes) || payloadBytes > kMaxPayloadBytes)
        return 1;
    std::vector<uint8_t> input(kMaxPayloadBytes, 0);
    std::memcpy(input.data(), payload, payloadBytes);
    std::vector<int16_t> output(HI_VOICE_MAX_SAMPLES, 0);
    auto length = static_cast<uint16_t>(payloadBytes & 0xFFFF);
    if (HI_VOICE_DecodeFrame(&state, input.data(), output.data(), &length) != HI_VOICE_OK || length == 0)
        return 1;
    const uint32_t bytes = uint32_t(length) * 2;
    std::vector<uint8_t> pcm(bytes);
    for (uint32_t i = 0; i < length; ++i) {
        const auto sample = static_cast<uint16_t>(output[i]);
        pcm[2 * i] = static_cast<uint8_t>(sample & 0xFF);
        pcm[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    FrameHeader header;
    int64_t timestamp = decodeRecordHeader(unit, header) ? int64_t(header.timestamp) : 0;
    std::lock_guard<std::mutex> guard(writeLock_);
    // The first frame of a segment starts at the segment's moment: what comes before is left out
    // (whole samples, 16 bytes a millisecond).
    uint32_t skip = 0;
    if (segmentStart_ != INT64_MIN && segmentStart_ > timestamp + kStartSlackMs) {
        const int64_t skipMs = segmentStart_ - timestamp;
        skip = uint32_t(std::min<int64_t>(skipMs * format_.bytesPerSecond / kMillisecondsPerSecond, bytes)) &
            ~1u;
        timestamp += int64_t(skip) * kMillisecondsPerSecond / int64_t(format_.bytesPerSecond);
    }
    // A frame wholly before the segment's start is left out; the next one is the first then.
    if (skip >= bytes)
        return 1;
    // A first frame that starts later than the segment (those before it were heard before a pause
    // and dropped with the ring) comes after as much silence, so that it is heard at its moment.
    uint32_t pad = 0;
    if (segmentStart_ != INT64_MIN && timestamp > segmentStart_ + kStartSlackMs) {
        pad = uint32_t(std::min<int64_t>((timestamp - segmentStart_) * format_.bytesPerSecond /
                                             kMillisecondsPerSecond,
                                         kMaxPayloadBytes)) &
            ~1u;
        timestamp -= int64_t(pad) * kMillisecondsPerSecond / int64_t(format_.bytesPerSecond);
    }
    segmentStart_ = INT64_MIN;
    std::vector<uint8_t> out(pad, 0);
    out.insert(out.end(), pcm.begin() + skip, pcm.end());
    catchUpWithDevice();
    if (!writeSamples(out.data(), uint32_t(out.size())))
        return 1;
    if (written_.size() == kMaxWrittenFrames)
        written_.pop_front();
    written_.push_back({bytesWritten_, uint32_t(out.size()), timestamp, segment_});
    return (uint32_t(out.size()) + blockSize_ - 1) / blockSize_;
}

void SoundBufferOutput::beginSegment(uint32_t segment, int64_t startMoment)
{
    std::lock_guard<std::mutex> guard(writeLock_);
    segment_ = segment;
    segmentStart_ = startMoment;
}

uint32_t SoundBufferOutput::backlogBytes()
{
    std::lock_guard<std::mutex> guard(writeLock_);
    if (!playing_ || !buffer_.isCreated())
        return 0;
    catchUpWithDevice();
    return uint32_t(bytesWritten_ - std::min(bytesWritten_, bytesTaken_));
}

bool SoundBufferOutput::playedMoment(int64_t* moment, uint32_t* segment)
{
    std::lock_guard<std::mutex> guard(writeLock_);
    if (!playing_ || !buffer_.isCreated())
        return false;
    catchUpWithDevice();
    while (!written_.empty() && written_.front().end <= bytesTaken_)
        written_.pop_front();
    if (written_.empty())
        return false;
    const WrittenFrame& frame = written_.front();
    const uint64_t start = frame.end - frame.bytes;
    const uint64_t into = bytesTaken_ > start ? bytesTaken_ - start : 0;
    const auto bytesPerSecond = int64_t(format_.bytesPerSecond);
    *moment = frame.timestamp + int64_t(into) * kMillisecondsPerSecond / bytesPerSecond;
    *segment = frame.segment;
    return true;
}

std::unique_ptr<AudioOutput> createAudioOutput()
{
    return std::make_unique<SoundBufferOutput>();
}
