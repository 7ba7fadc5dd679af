// AudioOutput: the sound output of the panel, a looping buffer of four blocks that plays the
// selected channel's audio at normal speed and paces playback while it plays. The panel drives it
// through this interface; the output that plays on the sound device is made by
// createAudioOutput(). Until a device-backed output exists, creation fails and the panel plays
// silently, paced by its reading thread.
#pragma once

#include <cstdint>
#include <memory>

class QMemUnit;
class AutoResetEvent;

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
    // Decodes one audio frame of the given audio type and queues its samples.
    virtual void playAudioUnit(const QMemUnit& unit, int audioType) = 0;
    // Signalled at each quarter of the buffer the device has played, and set by the panel to wake
    // the audio thread.
    virtual AutoResetEvent& event() = 0;
};

// The output the panel uses.
std::unique_ptr<AudioOutput> createAudioOutput();
