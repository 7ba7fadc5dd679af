// The panel's audio output as it stands on this platform: no sound device is driven yet, so
// creation fails and the panel plays silently, paced by its reading thread.
#include "playback/AudioOutput.h"

#include "platform/AutoResetEvent.h"

#include <QDebug>

namespace {
class NoDeviceAudioOutput : public AudioOutput {
public:
    bool createOutput(uintptr_t, uint32_t) override
    {
        qDebug("Unable to create DirectSound object\r\n");
        closeOutput();
        return false;
    }
    void closeOutput() override
    {
        playing_ = false;
    }
    void startOutput() override {}
    void stopOutput() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }
    void setVolume(int) override {}
    void playAudioUnit(const QMemUnit&, int) override {}
    AutoResetEvent& event() override { return event_; }

private:
    AutoResetEvent event_;
    bool playing_ = false;
};
}  // namespace

std::unique_ptr<AudioOutput> createAudioOutput()
{
    return std::make_unique<NoDeviceAudioOutput>();
}
