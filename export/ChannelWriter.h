// What the export writes one camera channel into: an AVI file (continued in further files at the
// size limit) or an MP4 file. The worker hands it the channel's video access units and decoded
// voice samples in file order, with their frame-record timestamps.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

enum class ExportFormat { Avi, Mp4 };

// The channel's streams as the first recording of the export gives them.
struct ChannelDescription {
    int width = 0;
    int height = 0;
    double frameRate = 0;
    bool h265 = false;
    bool audio = false;  // the channel's reader reports audio
};

class ChannelWriter {
public:
    virtual ~ChannelWriter() = default;

    // Creates the output file at path. False when it cannot be created.
    virtual bool open(const QString& path, const ChannelDescription& description) = 0;
    // One access unit. False only when the output can no longer be written at all (a next file
    // could not be created); a single chunk that fails is left out.
    virtual bool writeVideo(const uint8_t* data, uint32_t size, bool keyFrame, uint64_t timestampMs) = 0;
    // 16-bit mono samples at 8000 Hz decoded from one voice frame.
    virtual bool writeAudio(const int16_t* samples, uint32_t count, uint64_t timestampMs) = 0;
    // The next frames come from another recording: their timestamps do not follow on.
    virtual void startSegment() { }
    // Finishes the file. False when its index or header could not be written.
    virtual bool close() = 0;
    // The file written now (the last part, once the output was continued).
    virtual QString currentPath() const = 0;
};

std::unique_ptr<ChannelWriter> createChannelWriter(ExportFormat format);
// The file name suffix of a format: "AVI" or "MP4".
const char* exportSuffix(ExportFormat format);
