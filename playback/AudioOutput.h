// AudioOutput: the sound output of the panel, a looping buffer of four blocks that plays the
// selected channel's audio at normal speed and paces playback while it plays. The panel drives it
// through this interface; createAudioOutput() makes the output on the looping SDL sound buffer.
// Without a sound device, creation fails and the panel plays silently, paced by its reading
// thread.
//
// Also here: the five voice decoder states the panel keeps for the whole of its life, the choice
// of state by the channel's audio type, and the volume the slider gives.
#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/LoopingSoundBuffer.h"
#include "platform/SoundVolume.h"
#include "platform/VoiceDecoderStates.h"
#include "platform/VoiceEngine.h"
#include "platform/WaveFormat.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class QMemUnit;

// The panel's voice decoder states: reset once, when the panel is made, and kept from frame to
// frame and from recording to recording.
class AudioDecoderStates : public VoiceDecoderStates { };

// The volume, in hundredths of a decibel, of a slider value taken as an unsigned 16-bit number:
// 100 or more is full volume (0), 0 is silence (-10000), between them
// -trunc(float(((100 - v) * 100) ^ 0.85)).
int32_t volumeFromSlider(int value);

class AudioOutput {
public:
    // The two block sizes: 320 bytes (20 ms), or 640 when the channel's audio blocks are double.
    static constexpr uint32_t kSingleBlock = 320;
    static constexpr uint32_t kDoubleBlock = 640;

    virtual ~AudioOutput() = default;

    // Opens the device with a buffer of four blocks; false when there is no device.
    virtual bool createOutput(uintptr_t nativeWindow, uint32_t blockSize) = 0;
    virtual void closeOutput() = 0;
    virtual void startOutput() = 0;
    virtual void stopOutput() = 0;
    virtual bool isPlaying() const = 0;
    // Volume from the slider, 0 to 100.
    virtual void setVolume(int value) = 0;
    // Decodes one audio frame with the state its audio type chooses and queues its samples.
    // Returns the number of blocks the samples fill, rounded up and at least 1 (also for a
    // dropped frame): how many notifications the audio thread waits for before the next frame.
    virtual uint32_t playAudioUnit(const QMemUnit& unit, AudioDecoderStates& states, int audioType) = 0;
    // The playback clock's segment the frames written from now on belong to, and the moment it
    // starts at: the samples of the first frame that come before that moment are left out (unless
    // they are within the clock's slack of it), so that the sound starts where the pictures are.
    virtual void beginSegment(uint32_t segment, int64_t startMoment) = 0;
    // The moment the sound card is playing, in the timestamps of the frames written, and the
    // segment those frames were written in: false when it is not known (nothing written since the
    // start, or everything written has been played).
    virtual bool playedMoment(int64_t* moment, uint32_t* segment) = 0;
    // Bytes written and not played yet, and the bytes the output holds at most.
    virtual uint32_t backlogBytes() = 0;
    virtual uint32_t ringBytes() const = 0;
    // Signalled at each quarter of the buffer the device has played: the output's own event, or
    // the one given before createOutput (the audio thread's wake-up, which others set too).
    virtual AutoResetEvent& event() = 0;
    virtual void useEvent(AutoResetEvent& event) = 0;
};

// The output on the looping SDL sound buffer: 8000 Hz mono 16-bit PCM in a ring of four blocks.
// The audio thread alone decodes and writes (playAudioUnit); the GUI thread creates, closes,
// starts, stops and sets the volume.
class SoundBufferOutput : public AudioOutput {
public:
    // The largest payload a frame may have: what the decoder's input area holds.
    static constexpr uint32_t kMaxPayloadBytes = 40960;

    SoundBufferOutput() = default;
    ~SoundBufferOutput() override;

    bool createOutput(uintptr_t nativeWindow, uint32_t blockSize) override;
    void closeOutput() override;
    void startOutput() override;
    void stopOutput() override;
    bool isPlaying() const override { return playing_; }
    void setVolume(int value) override;
    uint32_t playAudioUnit(const QMemUnit& unit, AudioDecoderStates& states, int audioType) override;
    void beginSegment(uint32_t segment, int64_t startMoment) override;
    bool playedMoment(int64_t* moment, uint32_t* segment) override;
    uint32_t backlogBytes() override;
    uint32_t ringBytes() const override { return 4 * blockSize_; }
    AutoResetEvent& event() override { return *event_; }
    void useEvent(AutoResetEvent& event) override { event_ = &event; }

    uint32_t blockSize() const { return blockSize_; }
    // Where the next samples go, a byte offset in the ring.
    uint32_t writePosition() const { return writePosition_; }
    // The volume last applied, in hundredths of a decibel.
    int32_t volume() const { return volume_; }
    LoopingSoundBuffer& buffer() { return buffer_; }

private:
    // Moves the write position up to the device's write cursor when the device has caught up
    // with (or passed) what was written.
    void catchUpWithDevice();
    bool writeSamples(const uint8_t* bytes, uint32_t count);

    WaveFormat format_;
    LoopingSoundBuffer buffer_;
    AutoResetEvent audioEvent_;
    AutoResetEvent* event_ = &audioEvent_;
    std::atomic<bool> playing_{false};
    std::atomic<int32_t> volume_{kFullVolume};
    uint32_t blockSize_ = kDoubleBlock;  // set by createOutput, 640 again after closeOutput
    // Held while samples are written and while startOutput moves the write position, so that a
    // frame the audio thread writes as the output starts lands wholly before or after the start.
    std::mutex writeLock_;
    std::atomic<uint32_t> writePosition_{0};  // written under writeLock_ (and by create/close)
    // The running count of the bytes written since the start, and of the bytes the device has
    // taken as last seen, with the device's write cursor then: the write position is behind the
    // device when the device has taken more than was written. Guarded by writeLock_.
    uint64_t bytesWritten_ = 0;
    uint64_t bytesTaken_ = 0;
    uint32_t lastDeviceCursor_ = 0;
    // The frames written and not yet wholly played: where each ends in the running count of
    // bytes written, how many bytes it has, and its timestamp. Guarded by writeLock_.
    struct WrittenFrame {
        uint64_t end = 0;
        uint32_t bytes = 0;
        int64_t timestamp = 0;  // the moment of the frame's first sample written
        uint32_t segment = 0;
    };
    std::deque<WrittenFrame> written_;
    uint32_t segment_ = 0;              // guarded by writeLock_, as is segmentStart_
    int64_t segmentStart_ = INT64_MIN;  // samples before it are left out (INT64_MIN: none)
};

// The output the panel uses.
std::unique_ptr<AudioOutput> createAudioOutput();
