// Audio-paced playback in the video panel with SDL's disk audio driver, which plays at real time
// and writes what it plays to a file: the samples played follow the recording's voice frames in
// order, a recording played to its end gives one play-over, selecting a channel without audio
// leaves the clock to the wall clock, and speed changes stop and restart the output.
// The channels have no X window here (offscreen platform): they decode without drawing.
#include "AudioRecording.h"
#include "support/TestApplication.h"
#include "support/WaitFor.h"

#include "base/AppSettings.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "platform/VoiceEngine.h"
#include "playback/AudioOutput.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "reader/QFileReader.h"
#include "support/TestRecordings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace audiotest;
using testsupport::waitFor;

namespace {

constexpr int kALawType = 4;
// Recordings that keep their channels in files of this kind (not the per-channel sets of the
// newest formats) play with a 320-byte block: a quarter of the ring holds 160 samples.
constexpr int kBlockSamples = 160;

// Voice frame k of a channel: A-law bytes of the code k (mod 256), one per sample. Each code
// decodes to a value no other code gives, so every sample played tells which frame it came from.
QByteArray numberedFrame(int frame, int samples)
{
    return voiceFrame(QByteArray(samples, char(frame & 0xFF)));
}

// The sample value each code decodes to, mapped back to the code.
std::map<int16_t, int> frameOfSample()
{
    std::map<int16_t, int> table;
    HiVoiceState state;
    HI_VOICE_DecReset(&state, HI_VOICE_MODE_G711A);
    std::vector<int16_t> samples(HI_VOICE_MAX_SAMPLES);
    for (int code = 0; code < 256; ++code) {
        const QByteArray frame = numberedFrame(code, kBlockSamples);
        auto length = uint16_t(frame.size());
        if (HI_VOICE_DecodeFrame(&state, reinterpret_cast<const uint8_t*>(frame.constData()), samples.data(),
                                 &length) == HI_VOICE_OK &&
            length > 0)
            table[samples[0]] = code;
    }
    return table;
}

// The played frames as "frame x samples" runs, for a failure message.
std::string describeRuns(const std::vector<int>& played)
{
    std::string text;
    size_t run = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        ++run;
        if (i + 1 == played.size() || played[i + 1] != played[i]) {
            text += std::to_string(played[i]) + "x" + std::to_string(run) + " ";
            run = 0;
        }
    }
    return text;
}

class AudioPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::application("test_audio_playback", testsupport::Screen::Offscreen);
        ASSERT_TRUE(dir_.isValid());
        soundFile_ = dir_.filePath("played.raw");
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(soundFile_));
        appSettings().Audio = true;
        appSettings().G726Mode = false;
    }
    void TearDown() override
    {
        if (panel_)
            panel_->stopPlayback();
        panel_.reset();
        qunsetenv("SDL_AUDIODRIVER");
        qunsetenv("SDL_DISKAUDIOFILE");
    }

    // Writes and opens a recording of numbered A-law frames on the channels with audio.
    void openRecording(const std::vector<bool>& audio, int seconds,
                       recwriter::Version version = recwriter::Version::V402,
                       int frameSamples = kBlockSamples, const QString& where = QString())
    {
        AudioRecordingPlan plan;
        plan.version = version;
        plan.audio = audio;
        plan.seconds = seconds;
        plan.audioCode = kALawType;
        plan.voice = [frameSamples](int, int frame) { return numberedFrame(frame, frameSamples); };
        QStringList paths;
        ASSERT_TRUE(writeAudioRecording(plan, where.isEmpty() ? dir_.path() : where, &paths));
        if (recwriter::isOneChannelPerFile(version)) {
            recording_ = testrec::openRecording(paths);
        } else {
            recording_.day = std::make_unique<QDayVideo>(QDate(2026, 12, 14));
            recording_.recording =
                new QDiskVideo(recording_.day.get(), false, true, QFileInfo(paths.value(0)).fileName());
            recording_.recording->filePath = paths.value(0);
            recording_.day->videos.append(recording_.recording);
            ASSERT_TRUE(recording_.recording->openReaders());
        }
        ASSERT_EQ(recording_.recording->readers.size(), int(audio.size()));
    }

    void startPlaying()
    {
        panel_ = std::make_unique<QVideoPanel>();
        ASSERT_TRUE(panel_->startPlayback(recording_.day.get(), recording_.recording));
        ASSERT_TRUE(waitFor([&] { return panel_->isPlaybackStarted(); }));
        ASSERT_TRUE(waitFor([&] { return panel_->session().isAudioPlaying(); }));
        ASSERT_EQ(panel_->session().audioBlockSize(), int(AudioOutput::kSingleBlock));
        start_ = int64_t(panel_->videoWidget(0)->reader()->startTime());
    }

    int64_t clock() const { return panel_->playbackMoment().timestamp; }

    // The frame numbers of the samples the device played, one per sample; -1 for silence, -2 for
    // a value no frame gives.
    std::vector<int> playedFrames() const
    {
        QFile file(soundFile_);
        std::vector<int> frames;
        if (!file.open(QIODevice::ReadOnly))
            return frames;
        const QByteArray bytes = file.readAll();
        const std::map<int16_t, int> table = frameOfSample();
        for (int i = 0; i + 1 < bytes.size(); i += 2) {
            const auto sample = int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
            const auto found = table.find(sample);
            frames.push_back(sample == 0 ? -1 : found == table.end() ? -2 : found->second);
        }
        return frames;
    }

    void playsInOrder(int frameSamples);

    QTemporaryDir dir_;
    QString soundFile_;
    testrec::PlayableRecording recording_;
    std::unique_ptr<QVideoPanel> panel_;
    int64_t start_ = 0;
};

}  // namespace

TEST_F(AudioPlaybackTest, PlayedSamplesFollowTheVoiceFramesInOrder)
{
    // Frames of one block, and frames of two blocks that must not run ahead of the device.
    for (const int frameSamples : {kBlockSamples, 2 * kBlockSamples}) {
        SCOPED_TRACE(frameSamples);
        playsInOrder(frameSamples);
        if (HasFatalFailure())
            return;
    }
}

void AudioPlaybackTest::playsInOrder(int frameSamples)
{
    QTemporaryDir frameDir;
    ASSERT_TRUE(frameDir.isValid());
    soundFile_ = frameDir.filePath("played.raw");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(soundFile_));
    openRecording({true}, 8, recwriter::Version::V402, frameSamples, frameDir.path());
    startPlaying();
    // A few seconds of sound at the device's pace.
    ASSERT_TRUE(waitFor([&] { return clock() > start_ + 3000; }));
    panel_->stopPlayback();
    panel_.reset();

    const std::vector<int> played = playedFrames();
    ASSERT_FALSE(played.empty());
    std::set<int> heard;
    std::vector<int> firstHeard;
    int strange = 0;
    for (int frame : played) {
        if (frame == -2)
            ++strange;
        else if (frame >= 0 && heard.insert(frame).second)
            firstHeard.push_back(frame);
    }
    // Every sample played is silence or a sample of one of the frames, at full volume.
    EXPECT_EQ(strange, 0);
    // Frames are first heard in the order of the recording, none left out on the way.
    ASSERT_GE(firstHeard.size(), 50u);
    for (size_t i = 1; i < firstHeard.size(); ++i)
        ASSERT_EQ(firstHeard[i], firstHeard[i - 1] + 1)
            << "at frame " << i << ", played " << describeRuns(played);
    // A frame is not cut short by the next one (a write behind the device would do that).
    size_t run = 0;
    size_t shortRuns = 0;
    for (size_t i = 1; i < played.size(); ++i) {
        ++run;
        if (played[i] != played[i - 1]) {
            if (played[i - 1] >= 0 && played[i] == played[i - 1] + 1 && run < size_t(frameSamples))
                ++shortRuns;
            run = 0;
        }
    }
    EXPECT_EQ(shortRuns, 0u);
}

TEST_F(AudioPlaybackTest, RecordingPlayedToItsEndGivesOnePlayOver)
{
    openRecording({true}, 2);
    startPlaying();
    QSignalSpy over(panel_.get(), &QVideoPanel::eventVideoPlayOver);
    // The reading thread ends playback when the clock, kept by the sound card, reaches the end.
    ASSERT_TRUE(waitFor([&] { return over.count() >= 1; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(over.count(), 1);
    // All of the recording's sound was played before the end was reported.
    std::set<int> heard;
    panel_->stopPlayback();
    for (int frame : playedFrames())
        if (frame >= 0)
            heard.insert(frame);
    EXPECT_GE(heard.size(), size_t(2 * kFramesPerSecond - 4));
    QCoreApplication::processEvents();
    EXPECT_EQ(over.count(), 1);
}

TEST_F(AudioPlaybackTest, ChannelWithoutAudioHandsPacingToTheReadingThread)
{
    // A single file of two channels: only the first has voice frames.
    openRecording({true, false}, 30, recwriter::Version::V502);
    startPlaying();
    PlaybackSession& session = panel_->session();
    ASSERT_TRUE(waitFor([&] { return clock() > start_ + 300; }));
    EXPECT_TRUE(panel_->audioDrivesPace());

    panel_->selectChannel(1);
    EXPECT_EQ(session.heardChannel(), -1);
    EXPECT_FALSE(panel_->audioDrivesPace());
    EXPECT_TRUE(waitFor([&] { return !session.isAudioPlaying(); }));
    // Playback goes on with the wall clock; no sound is left waiting for the sound card.
    const int64_t before = clock();
    ASSERT_TRUE(waitFor([&] { return clock() > before + 1000; }));
    EXPECT_FALSE(session.isAudioPlaying());

    // Back on the channel with audio, the sound card paces again.
    panel_->selectChannel(0);
    EXPECT_EQ(session.heardChannel(), 0);
    EXPECT_TRUE(panel_->audioDrivesPace());
    EXPECT_TRUE(waitFor([&] { return session.isAudioPlaying(); }));
    const int64_t later = clock();
    ASSERT_TRUE(waitFor([&] { return clock() > later + 500; }));
}

TEST_F(AudioPlaybackTest, SpeedUpStopsTheOutputAndNormalSpeedStartsIt)
{
    openRecording({true}, 30);
    startPlaying();
    PlaybackSession& session = panel_->session();
    ASSERT_TRUE(waitFor([&] { return clock() > start_ + 300; }));
    panel_->setSpeed(2);
    EXPECT_EQ(panel_->speed, 2);
    EXPECT_TRUE(waitFor([&] { return !session.isAudioPlaying(); }));
    const int64_t fast = clock();
    ASSERT_TRUE(waitFor([&] { return clock() > fast + 1000; }));
    EXPECT_FALSE(session.isAudioPlaying());

    panel_->setSpeed(0);
    EXPECT_TRUE(waitFor([&] { return session.isAudioPlaying(); }));
    const int64_t normal = clock();
    ASSERT_TRUE(waitFor([&] { return clock() > normal + 500; }));
    EXPECT_TRUE(session.isAudioPlaying());
}
