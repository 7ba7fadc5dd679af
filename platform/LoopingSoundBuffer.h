// A looping sound buffer on SDL2 audio, in the manner of a streaming secondary sound buffer: a ring
// of kBlocks blocks that the device plays round and round while playing, a notification at the
// start of each block that signals one auto-reset event as the device reaches it, play and write
// cursors, lock / unlock of a span that may wrap around, and a volume in hundredths of a decibel
// applied to the samples as they are played.
//
// The device is SDL's default output of the driver SDL_AUDIODRIVER names (or SDL's choice);
// creation fails when there is no such driver or no device. Any thread may call the operations;
// SDL's audio thread plays the ring.
#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/SoundRing.h"
#include "platform/WaveFormat.h"

#include <SDL_audio.h>

#include <cstdint>
#include <mutex>
#include <string>

class LoopingSoundBuffer {
public:
    static constexpr uint32_t kBlocks = 4;
    // The largest block accepted, 1 MiB.
    static constexpr uint32_t kMaxBlockBytes = 1u << 20;

    LoopingSoundBuffer() = default;
    LoopingSoundBuffer(const LoopingSoundBuffer&) = delete;
    LoopingSoundBuffer& operator=(const LoopingSoundBuffer&) = delete;
    ~LoopingSoundBuffer();

    // Opens the device for format with a ring of kBlocks × blockSize bytes of silence, stopped,
    // at full volume, cursors at 0. When notifyEvent is given, it is set each time the device
    // reaches offset 0, blockSize, 2 × blockSize or 3 × blockSize; it must outlive the buffer.
    // False, with errorText() saying why, for a bad format or block size (not a whole number
    // of sample frames), when already created, or when SDL has no driver or device.
    bool create(const WaveFormat& format, uint32_t blockSize, AutoResetEvent* notifyEvent);

    // Stops and closes the device and frees the ring. Does nothing when not created.
    void destroy();

    bool isCreated() const { return device_ != 0; }
    uint32_t bufferBytes() const { return bufferBytes_; }
    const std::string& errorText() const { return errorText_; }

    // Starts playing the ring round and round from the play position. False when not created.
    bool play();
    // Stops playing; the cursors stay where they are. False when not created.
    bool stop();
    bool isPlaying() const;

    // Moves the play and write cursors to offset (below bufferBytes()).
    bool setCurrentPosition(uint32_t offset);
    // The play cursor (start of the bytes being played) and the write cursor (the first byte the
    // device has not taken yet).
    bool getCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) const;

    // Locks bytes from offset for writing, see SoundRing::lock; unlock() stores what was written.
    bool lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
              uint32_t* secondBytes);
    bool unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);

    // Volume in hundredths of a decibel, kSilentVolume (-10000) to kFullVolume (0); other values
    // are refused.
    bool setVolume(int32_t volume);
    bool getVolume(int32_t* volume) const;

private:
    static void SDLCALL deviceCallback(void* self, Uint8* stream, int length);
    void fill(uint8_t* stream, size_t length);
    bool openDevice();

    WaveFormat format_;
    uint32_t bufferBytes_ = 0;
    SDL_AudioDeviceID device_ = 0;
    bool audioInitialised_ = false;
    AutoResetEvent* notifyEvent_ = nullptr;  // set only while no device runs
    std::string errorText_;

    mutable std::mutex mutex_;  // guards the fields below; never held while calling SDL
    SoundRing ring_;            // guarded by mutex_
    bool playing_ = false;      // guarded by mutex_
    int32_t volume_ = 0;        // guarded by mutex_
    double gain_ = 1.0;         // guarded by mutex_
};
