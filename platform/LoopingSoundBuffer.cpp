// The looping sound buffer: SDL's audio callback plays the ring and signals the notifications.
#include "platform/LoopingSoundBuffer.h"

#include "platform/SoundVolume.h"

#include <SDL.h>

#include <cstring>

namespace {

// The largest power of two not above limit (at least 1): SDL's chunk, in sample frames, kept
// within one block so that each notification is signalled close to when its block starts.
Uint16 chunkFrames(uint32_t limit)
{
    // Doubling only while frames is at most half the limit keeps the result within it: 800 gives
    // 512, because 512 is above 400. A limit of 0 or 1 gives 1, and growth ends at 4096.
    Uint16 frames = 1;
    while (frames <= limit / 2 && frames < 4096)
        frames = static_cast<Uint16>(frames * 2);
    return frames;
}

}  // namespace

LoopingSoundBuffer::~LoopingSoundBuffer()
{
    destroy();
}

bool LoopingSoundBuffer::create(const WaveFormat& format, uint32_t blockSize, AutoResetEvent* notifyEvent)
{
    errorText_.clear();
    if (isCreated()) {
        errorText_ = "the buffer already exists";
        return false;
    }
    // Whole sample frames per block keep every notification offset on a frame boundary. The size
    // cap holds the ring to 4 MiB, so the 32-bit products below cannot overflow.
    if (!format.isValid() || blockSize == 0 || blockSize > kMaxBlockBytes ||
        blockSize % format.blockAlign != 0) {
        errorText_ = "unsupported wave format or block size";
        return false;
    }
    format_ = format;
    bufferBytes_ = kBlocks * blockSize;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Silence is the midpoint 0x80 for unsigned 8-bit samples and zero for signed 16-bit ones.
        ring_.allocate(bufferBytes_, format.bitsPerSample == 8 ? 0x80 : 0x00);
        // Blocks of 1600 bytes make a ring of 6400 with notifications at 0, 1600, 3200 and 4800.
        const uint32_t offsets[kBlocks] = {0, blockSize, 2 * blockSize, 3 * blockSize};
        ring_.setNotifications(offsets, notifyEvent ? kBlocks : 0);
        playing_ = false;
        volume_ = kFullVolume;
        gain_ = 1.0;
    }
    // The audio thread reads this pointer without the lock, so it is stored before the device
    // opens.
    notifyEvent_ = notifyEvent;
    if (!openDevice()) {
        // Undoes whatever part of the opening succeeded; errorText_ is left alone, so the reason
        // survives.
        destroy();
        return false;
    }
    return true;
}

bool LoopingSoundBuffer::openDevice()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        errorText_ = SDL_GetError();
        return false;
    }
    // Remembered apart from device_, so that destroy() balances the initialisation even when
    // opening the device fails.
    audioInitialised_ = true;
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = static_cast<int>(format_.samplesPerSecond);
    wanted.format = format_.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format_.channels);
    // SDL counts sample frames, not bytes: a 1600-byte block of 2-byte frames holds 800, which
    // gives chunks of 512.
    wanted.samples = chunkFrames(bufferBytes_ / kBlocks / format_.blockAlign);
    wanted.callback = &LoopingSoundBuffer::deviceCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained;
    // No changes allowed: SDL converts our format to the device's if they differ.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        errorText_ = SDL_GetError();
        return false;
    }
    return true;
}

void LoopingSoundBuffer::destroy()
{
    // The device is closed before the lock is taken. Closing waits for a running callback, and the
    // callback needs mutex_, so holding it here could deadlock.
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // returns once the callback can no longer run
        device_ = 0;
    }
    if (audioInitialised_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioInitialised_ = false;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    ring_.allocate(0, 0);
    playing_ = false;
    bufferBytes_ = 0;
    notifyEvent_ = nullptr;
}

bool LoopingSoundBuffer::play()
{
    if (!isCreated())
        return false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Set before the device is resumed, or the first callback could find it false and play a
        // chunk of silence.
        playing_ = true;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool LoopingSoundBuffer::stop()
{
    if (!isCreated())
        return false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Cleared before the pause, so a callback that still comes in between writes silence and
        // leaves the ring where it is.
        playing_ = false;
    }
    SDL_PauseAudioDevice(device_, 1);
    return true;
}

bool LoopingSoundBuffer::isPlaying() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return playing_;
}

bool LoopingSoundBuffer::setCurrentPosition(uint32_t offset)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return isCreated() && ring_.setPosition(offset);
}

bool LoopingSoundBuffer::getCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) const
{
    if (!isCreated())
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    if (playCursor)
        *playCursor = ring_.playCursor();
    if (writeCursor)
        *writeCursor = ring_.writeCursor();
    return true;
}

bool LoopingSoundBuffer::lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                              void** second, uint32_t* secondBytes)
{
    if (!isCreated() || !first || !second)
        return false;
    uint8_t* firstRegion = nullptr;
    uint8_t* secondRegion = nullptr;
    // The mutex covers this call only, not the time until unlock(), so the audio thread keeps
    // running while the caller writes.
    std::lock_guard<std::mutex> guard(mutex_);
    if (!ring_.lock(offset, bytes, &firstRegion, firstBytes, &secondRegion, secondBytes))
        return false;
    *first = firstRegion;
    *second = secondRegion;
    return true;
}

bool LoopingSoundBuffer::unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes)
{
    if (!isCreated())
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    return ring_.unlock(static_cast<const uint8_t*>(first), firstBytes, static_cast<const uint8_t*>(second),
                        secondBytes);
}

bool LoopingSoundBuffer::setVolume(int32_t volume)
{
    if (!isCreated() || volume < kSilentVolume || volume > kFullVolume)
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    volume_ = volume;
    // Worked out once here, so the audio thread need not convert decibels for each chunk.
    gain_ = volumeGain(volume);
    return true;
}

bool LoopingSoundBuffer::getVolume(int32_t* volume) const
{
    if (!isCreated() || !volume)
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    *volume = volume_;
    return true;
}

void SDLCALL LoopingSoundBuffer::deviceCallback(void* self, Uint8* stream, int length)
{
    // A negative length would turn into a huge size_t in the cast.
    if (length > 0)
        static_cast<LoopingSoundBuffer*>(self)->fill(stream, static_cast<size_t>(length));
}

// Runs on SDL's audio thread: hands the device the next bytes of the loop at the current volume
// and signals the notifications it reached, after letting go of the lock.
void LoopingSoundBuffer::fill(uint8_t* stream, size_t length)
{
    uint32_t reached = 0;
    double gain = 1.0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!playing_) {
            // SDL plays whatever the stream holds, so it must be filled even when stopped.
            // Returning here renders nothing and signals nothing.
            std::memset(stream, format_.bitsPerSample == 8 ? 0x80 : 0x00, length);
            return;
        }
        // The gain is copied under the same lock, so a volume change made later takes effect from
        // the next chunk.
        reached = ring_.render(stream, length);
        gain = gain_;
    }
    // Works on the device's stream, not the ring, so the stored samples keep their full level when
    // the loop comes round again.
    applyVolume(stream, length, format_, gain);
    // One set() per chunk, however many notifications it reached, so a waiter should look at the
    // cursors instead of counting wake-ups.
    if (reached != 0 && notifyEvent_)
        notifyEvent_->set();
}
