// Writes recordings with chosen voice frames and real pictures for the audio tests.
#include "AudioRecording.h"

#include "platform/VoiceEngine.h"
#include "support/TestRecordings.h"

#include <algorithm>

namespace audiotest {

// Builds test recordings in which every channel repeats one encoded second of pictures while the
// plan chooses the sound. writeAudioRecording encodes the pictures once, turns the plan into a
// spec and hands the writer a source that calls secondOfFrames for the frames of a second. That
// asks plan.voice for whole voice frames, header included, which voiceFrame can make from a bare
// payload.
QByteArray voiceFrame(const QByteArray& payload)
{
    uint8_t header[HI_VOICE_HEADER_BYTES];
    hiVoiceWriteHeader(header, size_t(payload.size()));
    return QByteArray(reinterpret_cast<const char*>(header), int(sizeof header)) + payload;
}

namespace {
std::vector<recwriter::Frame> secondOfFrames(const AudioRecordingPlan& plan,
                                             const std::vector<testrec::EncodedUnit>& pictures,
                                             uint64_t start, int second)
{
    std::vector<recwriter::Frame> frames;
    for (int c = 0; c < int(plan.audio.size()); ++c) {
        for (int i = 0; i < kFramesPerSecond; ++i) {
            recwriter::Frame video;
            video.channel = c + 1;
            video.kind = pictures[size_t(i)].key ? recwriter::kKeyFrameKind : 0;
            // Steps of 40 ms: frame 1 is at start + 40 and frame 24 at start + 960, short of the
            // next second.
            video.timestampMs = start + uint64_t(i) * 1000 / kFramesPerSecond;
            video.payload = pictures[size_t(i)].data;
            frames.push_back(video);
            if (!plan.audio[size_t(c)])
                continue;
            recwriter::Frame audio;
            audio.type = recwriter::FrameAudio;
            audio.channel = c + 1;
            audio.timestampMs = video.timestampMs;
            // The callback counts frames through the whole recording: index 3 of second 2 asks for
            // frame 53.
            audio.payload = plan.voice(c, second * kFramesPerSecond + i);
            frames.push_back(audio);
        }
    }
    // Frames were gathered channel by channel and are now put in time order. Stability keeps a
    // picture ahead of the voice frame with the same timestamp.
    std::stable_sort(frames.begin(), frames.end(), [](const recwriter::Frame& a, const recwriter::Frame& b) {
        return a.timestampMs < b.timestampMs;
    });
    return frames;
}
}  // namespace

bool writeAudioRecording(const AudioRecordingPlan& plan, const QString& dir, QStringList* paths)
{
    const std::vector<testrec::EncodedUnit> pictures = testrec::encodePictures(
        testrec::Codec::H264, 64, 48, kFramesPerSecond, kFramesPerSecond, testrec::channelColour(0));
    // secondOfFrames reads one picture per frame slot, so a shorter list would be overrun.
    if (int(pictures.size()) != kFramesPerSecond)
        return false;
    recwriter::RecordingSpec spec;
    spec.version = plan.version;
    spec.seconds = plan.seconds;
    spec.audioCode = plan.audioCode;
    spec.channels.clear();
    for (size_t c = 0; c < plan.audio.size(); ++c) {
        recwriter::ChannelSpec channel;
        channel.number = uint8_t(c + 1);
        channel.frameRate = kFramesPerSecond;
        channel.width = 64;
        channel.height = 48;
        channel.audio = plan.audio[c];
        // One channel with audio sets the recording's flag; later silent channels leave it set.
        spec.audio = spec.audio || plan.audio[c];
        spec.channels.push_back(channel);
    }
    spec.logFrames = false;
    spec.logPayloads = false;
    const uint64_t base = recwriter::firstTimestamp(spec);
    *paths = recwriter::recordingPaths(spec, dir, "H264_20261214_083000_N0");
    const recwriter::FrameSource source =
        testrec::sourceOfSeconds(plan.seconds, base, [&](uint64_t first, int second) {
            return secondOfFrames(plan, pictures, first + uint64_t(second) * 1000, second);
        });
    return recwriter::writeRecording(spec, *paths, source);
}

}  // namespace audiotest
