// One channel into an MP4 file through libavformat's MP4 muxer: the video access units copied
// unchanged, the voice encoded to AAC with FFmpeg's own encoder, and output times taken from the
// frame records (see MediaClock). The file starts at the channel's first key frame, whose
// parameter sets become the stream's decoder configuration.
#pragma once

#include "export/ChannelWriter.h"
#include "export/MediaClock.h"

#include <vector>

struct AVBSFContext;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

class Mp4ChannelWriter : public ChannelWriter {
public:
    Mp4ChannelWriter();
    ~Mp4ChannelWriter() override;

    bool open(const QString& path, const ChannelDescription& description) override;
    bool writeVideo(const uint8_t* data, uint32_t size, bool keyFrame, uint64_t timestampMs) override;
    bool writeAudio(const int16_t* samples, uint32_t count, uint64_t timestampMs) override;
    void startSegment() override { clock_.breakContinuity(); }
    bool close() override;
    QString currentPath() const override { return path_; }

private:
    bool openAudioEncoder();
    bool startFile(const uint8_t* keyFrame, uint32_t size);
    bool takeParameterSets(const uint8_t* keyFrame, uint32_t size);
    bool encodePending(bool final);
    bool sendAudioFrame(int samples);
    bool drainEncoder();
    void release();

    QString path_;
    ChannelDescription stream_;
    MediaClock clock_;
    AVFormatContext* format_ = nullptr;
    AVStream* video_ = nullptr;
    AVStream* audio_ = nullptr;
    AVCodecContext* aac_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool headerWritten_ = false;
    bool failed_ = false;
    std::vector<float> pending_;  // samples not yet encoded
    int64_t queuedSamples_ = 0;   // output time of the next sample, in samples
    int64_t encodedSamples_ = 0;  // presentation time of the next encoder frame
};
