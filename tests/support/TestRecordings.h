// Recordings for the playback tests and benchmarks: real H.264 / H.265 encoded by libavcodec, a
// solid colour per channel with a small moving block, written as per-channel file sets by the
// recording writer.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace recwriter {
struct Frame;
}

class QDayVideo;
class QDiskVideo;

namespace testrec {

enum class Codec { H264, H265 };

struct EncodedUnit {
    QByteArray data;
    bool key = false;
};

// How pictures are drawn and encoded.
struct PictureStyle {
    bool yuv422 = false;  // 4:2:2 instead of 4:2:0
    // Moving waves and blocks over the colour, as busy as a street scene, instead of a flat
    // colour: what a benchmark decodes.
    bool textured = false;
    int64_t bitRate = 0;  // bits per second; 0 leaves the encoder's constant quality
    int phase = 0;        // shifts the texture so that channels differ
};

// Encodes `frames` pictures of a colour (with a grey block moving along the bottom edge), one key
// frame every `gop` pictures, every access unit standalone (headers repeated at each key frame,
// no B-frames, no delay). Empty on failure.
std::vector<EncodedUnit> encodePictures(Codec codec, int width, int height, int frames, int gop,
                                        const QColor& colour, const PictureStyle& style = {});

struct ChannelPlan {
    ChannelPlan(const QColor& c = QColor(), int f = 25, int w = 160, int h = 120)
        : colour(c), fps(f), width(w), height(h)
    { }

    QColor colour;
    int fps = 25;
    int width = 160;  // the size the file header gives
    int height = 120;
    int pictureWidth = 0;  // the size the pictures really have (0: the header's)
    int pictureHeight = 0;
    PictureStyle style;
    bool audio = false;
};

struct RecordingPlan {
    std::vector<ChannelPlan> channels;
    int seconds = 10;
    // Distinct seconds of pictures encoded per channel; the recording repeats them.
    int distinctSeconds = 1;
    bool gps = false;
    bool keyFrameIndex = true;  // false: the second index is written as zeros
    // Voice frames written before the first video frame of each channel.
    int leadingAudioFrames = 0;
    // The file header says the recording has audio even when no channel writes voice frames.
    bool audioFlag = false;
    // H.264 files are written in the 0x402 format, H.265 files in the 0x720 format.
    Codec codec = Codec::H264;
};

// Writes a one-channel-per-file set for the plan into dir; gives the paths (one
// per channel) and, when asked, the offset of the first frame header of each file. With
// elementaryPaths (one per channel) each channel's video access units are also written there,
// in file order: the same elementary stream, for a decoder run on its own.
bool writeRecording(const RecordingPlan& plan, const QString& dir, QStringList* paths,
                    std::vector<uint64_t>* firstFrameOffsets = nullptr,
                    const QStringList& elementaryPaths = QStringList());
// Bytes of one leading voice frame in such a file (frame header and payload).
int leadingAudioFrameBytes();

// The frames of second `second` of a recording whose first frame is at `base` (ms), in file order.
using SecondOfFrames = std::function<std::vector<recwriter::Frame>(uint64_t base, int second)>;
// The recording writer's frame source for seconds 0 .. seconds - 1, one second asked for at a time
// (so that a long recording is never held whole); `written` sees each frame as it is handed out.
std::function<bool(recwriter::Frame&)>
sourceOfSeconds(int seconds, uint64_t base, SecondOfFrames frames,
                std::function<void(const recwriter::Frame&)> written = {});

// A catalogue day holding one file-set recording of the given files, readers open.
struct PlayableRecording {
    std::unique_ptr<QDayVideo> day;
    QDiskVideo* recording = nullptr;  // owned by day
};
PlayableRecording openRecording(const QStringList& paths);

// The distinct channel colours the tests use.
QColor channelColour(int channel);

}  // namespace testrec
