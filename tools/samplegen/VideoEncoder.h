// Encodes test pictures into H.264 (libx264) or H.265 (libx265) access units through libavcodec,
// shaped the way the recorders store them: Annex B byte streams with the parameter sets repeated
// at every key frame, one key frame per second, no B-frames and no delay, so each picture put in
// comes out at once as exactly one access unit.
#pragma once

#include <QByteArray>

#include <memory>

namespace samplegen {

struct YuvPicture;

enum class VideoCodec { H264, H265 };

struct EncodedPicture {
    QByteArray data;   // one access unit, Annex B
    bool key = false;  // an IDR picture that starts a group
};

class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Opens the encoder; width and height must be even. Returns false (with a reason in
    // errorText) when the codec is missing or refuses the settings.
    bool open(VideoCodec codec, int width, int height, int fps);

    // Encodes one picture of the size given to open. The first picture of every second (every
    // fps-th picture) is forced to be a key frame.
    bool encode(const YuvPicture& picture, EncodedPicture* out);

    const QByteArray& errorText() const { return error_; }

private:
    struct Codec;
    std::unique_ptr<Codec> codec_;
    QByteArray error_;
};

}  // namespace samplegen
