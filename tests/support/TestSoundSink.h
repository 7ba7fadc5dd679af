// A sound output for tests on the test clock: while started it plays at the pace of the session's
// time (16 bytes a millisecond) along one line of bytes, keeps a log of every frame written to it
// (the clock's segment, the frame's moment, its samples), and reports as played position the moment
// it played a chosen time ago (a sound card that lags), in the segment the frame was written in:
// after a restart it may still report a frame written before it. A restart drops what was written
// and not played. The session makes it through its maker; the test keeps the log, which outlives
// the sink.
#pragma once

#include "playback/AudioOutput.h"
#include "playback/PlaybackTime.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct SoundSinkLog {
    struct Written {
        uint32_t segment = 0;
        int64_t moment = 0;  // the moment of the frame's first sample written
        int samples = 0;
        int16_t firstSample = 0;
        int64_t atMs = 0;  // when it was written, in the time's milliseconds since the sink started
    };
    std::mutex lock;
    std::vector<Written> written;         // guarded by lock, as are the fields below
    int starts = 0;                       // how often the output was started afresh
    int64_t lagMs = 0;                    // the played position lags the truth by this much
    bool refuse = false;                  // createOutput fails (no sound device)
    PlaybackTime::TimePoint createdAt{};  // when the output was made: where atMs counts from

    std::vector<Written> copy()
    {
        std::lock_guard<std::mutex> guard(lock);
        return written;
    }
};

class TestSoundSink : public AudioOutput {
public:
    TestSoundSink(PlaybackTime& time, std::shared_ptr<SoundSinkLog> log);

    bool createOutput(uintptr_t nativeWindow, uint32_t blockSize) override;
    void closeOutput() override;
    void startOutput() override;
    void stopOutput() override;
    bool isPlaying() const override { return playing_; }
    void setVolume(int value) override { volume_ = value; }
    uint32_t playAudioUnit(const QMemUnit& unit, AudioDecoderStates& states, int audioType) override;
    void beginSegment(uint32_t segment, int64_t startMoment) override;
    bool playedMoment(int64_t* moment, uint32_t* segment) override;
    uint32_t backlogBytes() override;
    uint32_t ringBytes() const override { return 4 * blockSize_; }
    AutoResetEvent& event() override { return *event_; }
    void useEvent(AutoResetEvent& event) override { event_ = &event; }

private:
    // Bytes played so far (silence where nothing was written).
    uint64_t playedBytes() const;

    PlaybackTime& time_;
    std::shared_ptr<SoundSinkLog> log_;
    AutoResetEvent ownEvent_;
    AutoResetEvent* event_ = &ownEvent_;
    uint32_t blockSize_ = 0;
    bool playing_ = false;
    int volume_ = 100;
    PlaybackTime::TimePoint createdAt_{};
    PlaybackTime::TimePoint startedAt_{};
    uint64_t playedBefore_ = 0;  // bytes played before the last start
    uint64_t bytesWritten_ = 0;
    uint32_t segment_ = 0;
    int64_t segmentStart_ = INT64_MIN;
    struct Frame {
        uint64_t end = 0;  // in bytes written
        uint32_t bytes = 0;
        int64_t moment = 0;
        uint32_t segment = 0;
    };
    std::vector<Frame> frames_;
};
