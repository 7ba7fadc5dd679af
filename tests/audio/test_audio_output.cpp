// The panel's sound output on SDL's dummy and disk drivers: the slider's volume table, the choice
// of decoder state by audio type, the ring writes of one decoded frame each (with wrap-around),
// the write position catching up with a device that has passed it, refused frames, and an output
// without a device.
#include "AudioUnits.h"

#include "base/AppSettings.h"
#include "platform/VoiceEngine.h"
#include "playback/AudioOutput.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstring>

using namespace audiotest;

namespace {

QStringList g_messages;

void collectMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.append(text);
}

// The ring's bytes from offset on, read through a lock that writes nothing back.
QByteArray ringBytes(LoopingSoundBuffer& buffer, uint32_t offset, uint32_t bytes)
{
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    if (!buffer.lock(offset, bytes, &first, &firstBytes, &second, &secondBytes))
        return QByteArray();
    QByteArray out(static_cast<const char*>(first), int(firstBytes));
    if (second)
        out.append(static_cast<const char*>(second), int(secondBytes));
    buffer.unlock(first, 0, second, 0);
    return out;
}

QByteArray pcmBytes(const Pcm& pcm)
{
    QByteArray out;
    for (int16_t sample : pcm) {
        out.append(char(uint16_t(sample) & 0xFF));
        out.append(char(uint16_t(sample) >> 8));
    }
    return out;
}

// An A-law voice frame of a ramp of `samples` samples starting at `start`, and what it decodes to.
struct ALawFrame {
    QByteArray frame;
    QByteArray pcm;
};

ALawFrame aLawRamp(int start, size_t samples)
{
    Pcm ramp(samples);
    for (size_t i = 0; i < samples; ++i)
        ramp[i] = int16_t(start + int(i) * 17);
    const std::vector<QByteArray> frames = encodeFrames(HI_VOICE_MODE_G711A, ramp, samples);
    if (frames.size() != 1)
        return {};
    return {frames[0], pcmBytes(decodeFrames(HI_VOICE_MODE_G711A, frames))};
}

constexpr int kALawType = 4;

class SoundOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("SDL_AUDIODRIVER", "dummy");
        appSettings().G726Mode = false;
    }
    void TearDown() override
    {
        output_.closeOutput();
        qunsetenv("SDL_AUDIODRIVER");
        qunsetenv("SDL_DISKAUDIOFILE");
    }

    SoundBufferOutput output_;
    AudioDecoderStates states_;
};

}  // namespace

TEST(AudioVolume, SliderValuesGiveTheBufferVolumes)
{
    const struct {
        int slider;
        int32_t volume;
    } cases[] = {{0, -10000}, {1, -2490}, {50, -1393},     {90, -354}, {99, -50},
                 {100, 0},    {150, 0},   {65536, -10000}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider);
        EXPECT_EQ(volumeFromSlider(c.slider), c.volume);
    }
}

TEST(AudioDecoderStates, AudioTypeChoosesTheState)
{
    AudioDecoderStates states;
    const struct {
        int audioType;
        bool g726Mode;
        int mode;
    } cases[] = {
        {0, false, HI_VOICE_MODE_G726_40K},     {0, true, HI_VOICE_MODE_DVI4},
        {4, false, HI_VOICE_MODE_G711A},        {242, true, HI_VOICE_MODE_G711A},
        {5, false, HI_VOICE_MODE_G711U},        {243, false, HI_VOICE_MODE_G711U},
        {6, false, HI_VOICE_MODE_G726_40K_MSB}, {241, true, HI_VOICE_MODE_G726_40K_MSB},
        {2, false, HI_VOICE_MODE_DVI4},         {7, true, HI_VOICE_MODE_DVI4},
        {255, false, HI_VOICE_MODE_DVI4},       {-1, false, HI_VOICE_MODE_DVI4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.audioType << (c.g726Mode ? " g726" : ""));
        EXPECT_EQ(states.stateFor(c.audioType, c.g726Mode).mode, c.mode);
    }
    // One state per mode, kept from call to call: codec state carries over between frames.
    EXPECT_EQ(&states.stateFor(4, false), &states.stateFor(242, true));
    EXPECT_EQ(&states.stateFor(0, true), &states.stateFor(2, false));
    EXPECT_NE(&states.stateFor(0, false), &states.stateFor(6, false));
}

TEST_F(SoundOutputTest, EachFrameIsWrittenAtTheWritePositionAndTheRingWraps)
{
    ASSERT_TRUE(output_.createOutput(0, AudioOutput::kDoubleBlock));
    EXPECT_EQ(output_.blockSize(), 640u);
    EXPECT_EQ(output_.buffer().bufferBytes(), 2560u);
    EXPECT_EQ(output_.writePosition(), 0u);
    // The device does not play: each 320-sample frame (640 bytes) moves the position by a block.
    std::vector<QByteArray> written;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const ALawFrame frame = aLawRamp(-3000 + 700 * k, 320);
        ASSERT_EQ(frame.pcm.size(), 640);
        // One block filled: one notification to wait for.
        EXPECT_EQ(output_.playAudioUnit(*audioUnit(frame.frame), states_, kALawType), 1u);
        EXPECT_EQ(output_.writePosition(), (640u * uint32_t(k + 1)) % 2560u);
        written.push_back(frame.pcm);
    }
    // Frames 4 and 5 went round to the start; 2 and 3 are still where they were written.
    EXPECT_EQ(ringBytes(output_.buffer(), 0, 2560), written[4] + written[5] + written[2] + written[3]);
}

TEST_F(SoundOutputTest, AFrameThatCrossesTheEndIsSplitOverBothParts)
{
    ASSERT_TRUE(output_.createOutput(0, AudioOutput::kSingleBlock));
    ASSERT_EQ(output_.buffer().bufferBytes(), 1280u);
    const ALawFrame half = aLawRamp(100, 160);  // 320 bytes: one block
    EXPECT_EQ(output_.playAudioUnit(*audioUnit(half.frame), states_, kALawType), 1u);
    const ALawFrame first = aLawRamp(-2000, 320);
    // Two blocks filled: the audio thread waits for two notifications before the next frame.
    EXPECT_EQ(output_.playAudioUnit(*audioUnit(first.frame), states_, kALawType), 2u);
    ASSERT_EQ(output_.writePosition(), 960u);
    const ALawFrame crossing = aLawRamp(2000, 320);
    output_.playAudioUnit(*audioUnit(crossing.frame), states_, kALawType);
    EXPECT_EQ(output_.writePosition(), 320u);
    EXPECT_EQ(ringBytes(output_.buffer(), 960, 320), crossing.pcm.left(320));
    EXPECT_EQ(ringBytes(output_.buffer(), 0, 320), crossing.pcm.mid(320));
    EXPECT_EQ(ringBytes(output_.buffer(), 320, 640), first.pcm);
}

TEST_F(SoundOutputTest, FramesThatCannotBePlayedAreDroppedWithoutWriting)
{
    ASSERT_TRUE(output_.createOutput(0, AudioOutput::kDoubleBlock));
    const ALawFrame good = aLawRamp(500, 320);
    output_.playAudioUnit(*audioUnit(good.frame), states_, kALawType);
    ASSERT_EQ(output_.writePosition(), 640u);

    QByteArray notNormal = good.frame;
    notNormal[1] = 0x02;
    const QByteArray tooLong = aLawRamp(0, 1288).frame;  // 2576 bytes of samples: beyond the ring
    const struct {
        const char* name;
        std::unique_ptr<QMemUnit> unit;
    } cases[] = {
        {"header not a normal frame", audioUnit(notNormal)},
        {"header only", audioUnit(good.frame.left(4))},
        {"length beyond the record", audioUnit(good.frame, good.frame.size() + 1)},
        {"payload above 40960 bytes", audioUnit(QByteArray(40961, 'x'))},
        {"samples beyond the ring", audioUnit(tooLong)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropped, and the thread still waits for the next notification as usual.
        EXPECT_EQ(output_.playAudioUnit(*c.unit, states_, kALawType), 1u);
        EXPECT_EQ(output_.writePosition(), 640u);
    }
    EXPECT_EQ(ringBytes(output_.buffer(), 0, 640), good.pcm);
    EXPECT_EQ(ringBytes(output_.buffer(), 640, 1920), QByteArray(1920, '\0'));
}

TEST_F(SoundOutputTest, WritePositionCatchesUpWithADeviceThatPassedIt)
{
    QTemporaryDir dir;
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", dir.filePath("sound.raw").toLocal8Bit());
    ASSERT_TRUE(output_.createOutput(0, AudioOutput::kDoubleBlock));
    output_.setVolume(100);
    output_.startOutput();
    ASSERT_TRUE(output_.isPlaying());
    // Let the device play six quarters of silence, then hold it where it is.
    for (int quarter = 0; quarter < 6; ++quarter)
        output_.event().wait(AutoResetEvent::kInfinite);
    output_.stopOutput();
    EXPECT_FALSE(output_.isPlaying());
    uint32_t playCursor = 0;
    uint32_t writeCursor = 0;
    ASSERT_TRUE(output_.buffer().getCurrentPosition(&playCursor, &writeCursor));

    // Nothing written was ahead of the device: the frame goes where the device reads next.
    const ALawFrame frame = aLawRamp(-1000, 320);
    output_.playAudioUnit(*audioUnit(frame.frame), states_, kALawType);
    EXPECT_EQ(output_.writePosition(), (writeCursor + 640) % 2560);
    EXPECT_EQ(ringBytes(output_.buffer(), writeCursor, 640), frame.pcm);
    // The device has not moved since: the next frame follows the first.
    const ALawFrame next = aLawRamp(1000, 320);
    output_.playAudioUnit(*audioUnit(next.frame), states_, kALawType);
    EXPECT_EQ(output_.writePosition(), (writeCursor + 1280) % 2560);
    EXPECT_EQ(ringBytes(output_.buffer(), (writeCursor + 640) % 2560, 640), next.pcm);
}

TEST_F(SoundOutputTest, VolumeReachesTheBufferAndCloseResetsTheOutput)
{
    ASSERT_TRUE(output_.createOutput(0, AudioOutput::kSingleBlock));
    output_.setVolume(50);
    int32_t volume = 0;
    ASSERT_TRUE(output_.buffer().getVolume(&volume));
    EXPECT_EQ(volume, -1393);
    output_.playAudioUnit(*audioUnit(aLawRamp(0, 160).frame), states_, kALawType);
    output_.startOutput();
    EXPECT_TRUE(output_.isPlaying());
    output_.closeOutput();
    EXPECT_FALSE(output_.isPlaying());
    EXPECT_FALSE(output_.buffer().isCreated());
    EXPECT_EQ(output_.blockSize(), 640u);
    EXPECT_EQ(output_.writePosition(), 0u);
    EXPECT_EQ(output_.volume(), 0);
    // Closed: starting does nothing, frames go nowhere.
    output_.startOutput();
    EXPECT_FALSE(output_.isPlaying());
    output_.playAudioUnit(*audioUnit(aLawRamp(0, 160).frame), states_, kALawType);
    EXPECT_EQ(output_.writePosition(), 0u);
}

TEST_F(SoundOutputTest, WithoutADeviceCreationFailsAndSaysSo)
{
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    const bool created = output_.createOutput(0, AudioOutput::kSingleBlock);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(created);
    EXPECT_TRUE(g_messages.contains("Unable to create DirectSound object\r\n"));
    EXPECT_EQ(output_.blockSize(), 640u);
    output_.startOutput();
    EXPECT_FALSE(output_.isPlaying());
}
