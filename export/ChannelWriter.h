// What the export writes one camera channel into: an AVI file or a fragmented MP4 file, continued
// in further files ("_2", "_3", ... before the suffix) where the channel's streams change (another
// codec, picture size or voice layout) or an AVI file reaches its size limit. The worker hands it
// the channel's video access units and decoded voice samples in file order, with their
// frame-record timestamps.
//
// Every file is created new (see export/OutputFile.h). A write that fails ends the output with
// the system's reason; closing then leaves every file that holds pictures playable, with a valid
// index, and removes the files it created that hold none.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

enum class ExportFormat { Avi, Mp4 };

// The channel's streams as a recording gives them.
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

    // Creates the first file at path. replace: an existing regular file there is removed first.
    // False (errorText says why) when it cannot be created.
    virtual bool open(const QString& path, const ChannelDescription& description, bool replace) = 0;
    // One access unit. False when the output can no longer be written (errorText says why).
    virtual bool writeVideo(const uint8_t* data, uint32_t size, bool keyFrame, uint64_t timestampMs) = 0;
    // 16-bit mono samples at 8000 Hz decoded from one voice frame. False as writeVideo.
    virtual bool writeAudio(const int16_t* samples, uint32_t count, uint64_t timestampMs) = 0;
    // Whether streams like next cannot go on in the file written now: another codec, picture size
    // or voice layout.
    virtual bool needsNewFile(const ChannelDescription& next) const;
    // Finishes the file written now and goes on in the next one with the streams of next (call it
    // before a key frame). False when the next file cannot be created.
    virtual bool continueWith(const ChannelDescription& next) = 0;
    // The next frames come from another recording: their timestamps do not follow on.
    virtual void startSegment() { }
    // Finishes the output. False when something could not be written (errorText says why).
    virtual bool close() = 0;
    // The file written now (the last one, once the output was continued).
    virtual QString currentPath() const = 0;
    // The files created that hold pictures (complete after close).
    QStringList writtenFiles() const { return written_; }
    // Why the output failed: the path and the system's reason. Empty while nothing failed.
    QString errorText() const { return error_; }

protected:
    void fail(const QString& why)
    {
        if (error_.isEmpty())
            error_ = why;
    }
    QStringList written_;
    ChannelDescription stream_;  // the streams of the file written now

private:
    QString error_;
};

std::unique_ptr<ChannelWriter> createChannelWriter(ExportFormat format);
// The file name suffix of a format: "AVI" or "MP4".
const char* exportSuffix(ExportFormat format);
// "name.AVI" for part 1, "name_2.AVI" for part 2, and so on.
QString continuationPath(const QString& firstPath, int part);
