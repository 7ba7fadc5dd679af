// Recordings with audio for the audio tests: real H.264 pictures from libavcodec on each channel
// and, on the channels that have audio, 25 voice frames a second whose payloads the test chooses,
// written by the recording writer.
#pragma once

#include "tools/recwriter/RecordingWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace audiotest {

constexpr int kFramesPerSecond = 25;

// The whole voice frame (four-byte header and payload) number `frame` of a channel (0-based).
using VoicePayload = std::function<QByteArray(int channel, int frame)>;

struct AudioRecordingPlan {
    recwriter::Version version = recwriter::Version::V402;
    std::vector<bool> audio = {true};  // one entry per channel: whether it has audio
    int seconds = 3;
    uint8_t audioCode = 4;  // the header's audio type
    VoicePayload voice;
};

// Writes the recording into dir; the paths are those of its file (or files, one per channel).
bool writeAudioRecording(const AudioRecordingPlan& plan, const QString& dir, QStringList* paths);

// A voice frame of the given payload bytes behind the four-byte header.
QByteArray voiceFrame(const QByteArray& payload);

}  // namespace audiotest
