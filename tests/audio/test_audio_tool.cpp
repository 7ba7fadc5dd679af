// `vexa audio`, run as a user runs it: the sound of a recording in every voice codec comes back
// close to the tone that was recorded, from the channel asked for, as a well-formed 8000 Hz mono
// WAV file; frames that do not decode are left out and counted; a file that is not a recording
// writes nothing.
#include "AudioRecording.h"
#include "AudioUnits.h"
#include "support/VexaRun.h"

#include "platform/VoiceEngine.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

constexpr int kSeconds = 2;
constexpr size_t kFrameSamples = 320;
constexpr size_t kSamples = kSeconds * kFramesPerSecond * kFrameSamples;

testsupport::VexaRun runTool(const QStringList& arguments)
{
    return testsupport::runVexa(QStringList{"audio"} + arguments);
}

uint32_t le32(const QByteArray& bytes, int at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
        uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

uint16_t le16(const QByteArray& bytes, int at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The samples of a WAV file the tool wrote, after checking its header says 8000 Hz mono 16-bit
// PCM and sizes that match the file.
bool readWav(const QString& path, Pcm* samples)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44 || bytes.left(4) != "RIFF" || bytes.mid(8, 8) != "WAVEfmt " ||
        bytes.mid(36, 4) != "data")
        return false;
    const uint32_t dataBytes = le32(bytes, 40);
    if (le32(bytes, 4) != 36 + dataBytes || dataBytes != uint32_t(bytes.size() - 44) ||
        le32(bytes, 16) != 16 || le16(bytes, 20) != 1 || le16(bytes, 22) != 1 || le32(bytes, 24) != 8000 ||
        le32(bytes, 28) != 16000 || le16(bytes, 32) != 2 || le16(bytes, 34) != 16)
        return false;
    samples->clear();
    for (int i = 44; i + 1 < bytes.size(); i += 2)
        samples->push_back(int16_t(le16(bytes, i)));
    return true;
}

QJsonObject summary(const testsupport::VexaRun& run)
{
    return QJsonDocument::fromJson(run.out.trimmed()).object();
}

// Voice frames of each channel's tone in one mode; channel c has a tone of 400 + 300·c Hz.
struct ToneFrames {
    std::vector<Pcm> tones;
    std::vector<std::vector<QByteArray>> frames;
};

ToneFrames toneFrames(int mode, int channels)
{
    ToneFrames out;
    for (int c = 0; c < channels; ++c) {
        out.tones.push_back(tone(400 + 300 * c, 8000, kSamples));
        out.frames.push_back(encodeFrames(mode, out.tones.back(), kFrameSamples));
    }
    return out;
}

struct CodecCase {
    const char* name;
    uint8_t audioType;  // as the recording's header stores it
    bool g726Setting;
    int mode;         // the mode the player decodes that type with
    double minSnrDb;  // what the codec keeps of a tone, less a few dB
};

const CodecCase kCodecCases[] = {
    {"ALaw", 4, false, HI_VOICE_MODE_G711A, 30},
    {"MuLaw", 5, false, HI_VOICE_MODE_G711U, 30},
    {"ALawType242", 242, false, HI_VOICE_MODE_G711A, 30},
    {"G726MsbFirst", 6, false, HI_VOICE_MODE_G726_40K_MSB, 22},
    {"G726LsbFirst", 0, false, HI_VOICE_MODE_G726_40K, 22},
    {"Dvi4", 2, false, HI_VOICE_MODE_DVI4, 15},
    {"Dvi4ByG726Setting", 0, true, HI_VOICE_MODE_DVI4, 15},
};

class AudioToolCodecTest : public ::testing::TestWithParam<CodecCase> { };

}  // namespace

TEST_P(AudioToolCodecTest, RecordedToneComesBackCloseToTheSource)
{
    const CodecCase& c = GetParam();
    QTemporaryDir dir;
    const ToneFrames frames = toneFrames(c.mode, 1);
    ASSERT_EQ(frames.frames[0].size(), size_t(kSeconds * kFramesPerSecond));
    AudioRecordingPlan plan;
    plan.seconds = kSeconds;
    plan.audioCode = c.audioType;
    plan.voice = [&](int, int k) { return frames.frames[0][size_t(k)]; };
    QStringList paths;
    ASSERT_TRUE(writeAudioRecording(plan, dir.path(), &paths));

    const QString wav = dir.filePath("out.wav");
    QStringList arguments;
    if (c.g726Setting)
        arguments << "--g726";
    const testsupport::VexaRun run = runTool(arguments << paths[0] << wav);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QJsonObject result = summary(run);
    EXPECT_EQ(result.value("mode").toInt(), c.mode);
    EXPECT_EQ(result.value("frames").toInt(), kSeconds * kFramesPerSecond);
    EXPECT_EQ(result.value("refused").toInt(), 0);
    Pcm samples;
    ASSERT_TRUE(readWav(wav, &samples));
    ASSERT_EQ(samples.size(), kSamples);
    EXPECT_GE(snrDb(frames.tones[0], samples), c.minSnrDb);
}

INSTANTIATE_TEST_SUITE_P(EveryCodec, AudioToolCodecTest, ::testing::ValuesIn(kCodecCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioTool, TakesTheSoundOfTheChannelAskedFor)
{
    QTemporaryDir dir;
    const ToneFrames frames = toneFrames(HI_VOICE_MODE_G711U, 2);
    AudioRecordingPlan plan;
    plan.version = recwriter::Version::V502;
    plan.audio = {true, true};
    plan.seconds = kSeconds;
    plan.audioCode = 5;
    plan.voice = [&](int channel, int k) { return frames.frames[size_t(channel)][size_t(k)]; };
    QStringList paths;
    ASSERT_TRUE(writeAudioRecording(plan, dir.path(), &paths));
    ASSERT_EQ(paths.size(), 1);
    // Channels go by their numbers, as in `vexa frames`; without --channel, the first one.
    const struct {
        QStringList option;
        size_t tone;
    } cases[] = {{{"--channel", "1"}, 0}, {{"--channel", "2"}, 1}, {{}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option.join(' ').toStdString());
        const QString wav = dir.filePath(QString("ch%1.wav").arg(c.option.value(1)));
        const testsupport::VexaRun run = runTool(c.option + QStringList{paths[0], wav});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        Pcm samples;
        ASSERT_TRUE(readWav(wav, &samples));
        ASSERT_EQ(samples.size(), kSamples);
        EXPECT_GE(snrDb(frames.tones[c.tone], samples), 30);
        EXPECT_LT(snrDb(frames.tones[1 - c.tone], samples), 3);
    }
}

TEST(AudioTool, FramesThatDoNotDecodeAreLeftOutAndCounted)
{
    QTemporaryDir dir;
    const ToneFrames frames = toneFrames(HI_VOICE_MODE_G711A, 1);
    const std::vector<int> broken = {3, 20, 49};
    AudioRecordingPlan plan;
    plan.seconds = kSeconds;
    plan.voice = [&](int, int k) {
        QByteArray frame = frames.frames[0][size_t(k)];
        if (std::find(broken.begin(), broken.end(), k) != broken.end())
            frame[1] = 0x07;  // not a normal voice frame
        return frame;
    };
    QStringList paths;
    ASSERT_TRUE(writeAudioRecording(plan, dir.path(), &paths));
    const QString wav = dir.filePath("out.wav");
    const testsupport::VexaRun run = runTool({paths[0], wav});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(summary(run).value("refused").toInt(), 3);
    EXPECT_TRUE(run.err.contains("3 audio frames could not be decoded"));
    Pcm samples;
    ASSERT_TRUE(readWav(wav, &samples));
    ASSERT_EQ(samples.size(), kSamples - broken.size() * kFrameSamples);
    // The frames that decode follow each other in order: frame 4 comes right after frame 2.
    Pcm expected;
    for (int k = 0; k < kSeconds * kFramesPerSecond; ++k) {
        if (std::find(broken.begin(), broken.end(), k) == broken.end()) {
            const Pcm frame = decodeFrames(HI_VOICE_MODE_G711A, {frames.frames[0][size_t(k)]});
            expected.insert(expected.end(), frame.begin(), frame.end());
        }
    }
    EXPECT_EQ(samples, expected);
}

TEST(AudioTool, RefusesWhatIsNotARecordingAndBadUsage)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.264");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'j'));
    file.close();
    const QString wav = dir.filePath("out.wav");
    EXPECT_EQ(runTool({junk, wav}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(wav));
    const struct {
        const char* name;
        QStringList arguments;
    } usage[] = {
        {"no output", {junk}},
        {"unknown option", {"--loud", junk, wav}},
        {"negative channel", {"--channel", "-1", junk, wav}},
        {"three files", {junk, wav, wav}},
    };
    for (const auto& u : usage) {
        SCOPED_TRACE(u.name);
        EXPECT_EQ(runTool(u.arguments).exitCode, 2);
    }
    EXPECT_FALSE(QFile::exists(wav));
}
