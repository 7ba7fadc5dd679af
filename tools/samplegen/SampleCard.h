// The sample card: which recordings a realistic recorder card holds (days, formats, channels,
// names in each naming scheme) and the writing of each one with real encoded video, voice
// frames and GPS fixes.
#pragma once

#include "tools/recwriter/RecordingWriter.h"
#include "tools/samplegen/VideoEncoder.h"
#include "tools/samplegen/VoiceEncoder.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace samplegen {

// How the files of a recording are named on the card.
enum class NameScheme {
    FixedWidth,     // H264_20261214_083000_N0_01.264: 30 characters, layout tag N0 or N1, N2, ...
    HayFixedWidth,  // HAY_20261214_083000_N0_001.264: the 30-character form with a three-letter prefix
    SplitField,     // cam_20261214_083000_CH04_20261214083000.tac: single files only
};

struct RecordingPlan {
    recwriter::Version version = recwriter::Version::V502;
    QDateTime start;  // local wall-clock time of the first frame
    int seconds = 20;
    std::vector<int> frameRates;  // one per channel
    int width = 352;
    int height = 288;
    int detail = 0;  // texture over the background, 0 (flat) to 100
    VideoCodec codec = VideoCodec::H264;
    VoiceCodec voice = VoiceCodec::ALaw;
    bool audio = true;
    bool voiceHeaders = true;  // false: voice frames stored without their header
    NameScheme scheme = NameScheme::FixedWidth;
    QString alarmField = "01";                   // the two characters after the layout tag
    std::vector<recwriter::AlarmRecord> alarms;  // for the formats with an alarm table
    bool damaged = false;                        // the index written as zeros and the duration field 0
    QString folder;                              // sub-folder of the card

    int channels() const { return static_cast<int>(frameRates.size()); }
};

struct SampleOptions {
    QDate firstDay = QDate(2026, 12, 12);
    int seconds = 0;  // length of every recording; 0: each recording's own length
    int width = 352;
    int height = 288;
    int channels = 0;      // channels of every recording; 0: the plan's 4 and 8
    int fps = 0;           // frame rate of every channel; 0: 25 and 12 alternating
    int detail = 0;        // texture of the pictures, 0 (flat) to 100
    bool onlySet = false;  // only recordings of this version
    recwriter::Version only = recwriter::Version::V502;
    bool codecSet = false;  // only the recordings whose format holds this video codec
    VideoCodec codec = VideoCodec::H264;
    VoiceCodec voice = VoiceCodec::ALaw;
    bool audio = true;  // false: recordings without voice frames
    int jobs = 2;       // channels encoded at the same time
    // Above 0: instead of the card's three days, one day (firstDay) of this many recordings whose
    // starts are spread evenly over the day, cycling through the card's formats, channel counts,
    // naming schemes and alarms (a big day for benchmarks).
    int dayRecordings = 0;
};

// The most recordings one day can hold: one start per second.
constexpr int kMaxDayRecordings = 86400;

// Frame rate of a channel in the default plan: 25 for odd channels, 12 for even ones.
int defaultFrameRate(int channel);

// Whether recordings of a version can hold the video codec the options ask for (H.265 is held by
// the V720 format only, H.264 by every other one).
bool codecFits(recwriter::Version version, const SampleOptions& options);

// The recordings of a card; empty when the options contradict each other (a version that cannot
// hold the codec asked for).
std::vector<RecordingPlan> planCard(const SampleOptions& options);

// The bare file names of a recording: one for single files, one per channel for file sets.
QStringList fileNames(const RecordingPlan& plan);

// Writes one recording into its folder below the card folder, encoding up to jobs channels at
// the same time. False with a reason in error on failure.
bool writePlannedRecording(const RecordingPlan& plan, const QString& cardDir, int jobs, QString* error,
                           QStringList* writtenPaths = nullptr);

}  // namespace samplegen
