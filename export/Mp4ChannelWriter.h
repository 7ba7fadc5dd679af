// One channel into fragmented MP4 files through libavformat's MP4 muxer: the video access units
// copied unchanged, the voice encoded to AAC with FFmpeg's own encoder, and output times taken
// from the frame records (see MediaClock). A file starts at the channel's first key frame, whose
// parameter sets become the stream's decoder configuration, with an empty moov; each key frame
// then starts a fragment of its own, so a file cut short still plays up to its last fragment.
//
// The muxer writes through the file descriptor this writer created (export/OutputFile.h), never
// through a path it opens itself. After a failed write the file is cut back to its last complete
// fragment; a file without one is removed.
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

    bool open(const QString& path, const ChannelDescription& description, bool replace) override;
    bool writeVideo(const uint8_t* data, uint32_t size, bool keyFrame, uint64_t timestampMs) override;
    bool writeAudio(const int16_t* samples, uint32_t count, uint64_t timestampMs) override;
    bool continueWith(const ChannelDescription& next) override;
    void startSegment() override { clock_.breakContinuity(); }
    bool close() override;
    QString currentPath() const override { return path_; }

private:
    bool openFile();
    bool closeFile();
    bool openOutput();
    bool openAudioEncoder();
    bool startFile(const uint8_t* keyFrame, uint32_t size);
    bool takeParameterSets(const uint8_t* keyFrame, uint32_t size);
    bool encodePending(bool final);
    bool sendAudioFrame(int samples);
    bool drainEncoder();
    bool writePacket(AVPacket* packet);
    void noteFragmentEnd();
    bool checkOutput();
    void release();

    static int writeToFile(void* opaque, uint8_t* data, int size);
    static int64_t seekInFile(void* opaque, int64_t offset, int whence);

    QString firstPath_;
    QString path_;
    int part_ = 1;
    bool replace_ = false;
    int fd_ = -1;                // the file written now; -1 when none
    int64_t completeBytes_ = 0;  // the file's length at the end of its last complete fragment
    int fragments_ = 0;          // complete fragments of the file written now
    int64_t videoPackets_ = 0;   // of the file written now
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
