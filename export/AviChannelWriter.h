// One channel into AVI files: the AVI writer with key-frame flags taken from the frame records,
// and, where a file would pass the size limit, the file closed properly and the channel continued
// in the next file. The next file is started at a key frame once the file comes near the limit,
// so that every part plays on its own. A change of frame rate also takes a next file: an AVI
// stream has one rate.
#pragma once

#include "export/AviOutput.h"
#include "export/ChannelWriter.h"

#include <vector>

class AviChannelWriter : public ChannelWriter {
public:
    ~AviChannelWriter() override;

    bool open(const QString& path, const ChannelDescription& description, bool replace) override;
    bool writeVideo(const uint8_t* data, uint32_t size, bool keyFrame, uint64_t timestampMs) override;
    bool writeAudio(const int16_t* samples, uint32_t count, uint64_t timestampMs) override;
    bool needsNewFile(const ChannelDescription& next) const override;
    bool continueWith(const ChannelDescription& next) override;
    bool close() override;
    QString currentPath() const override { return partPath_; }

    // The size limit of every file; tests lower it to see files continued without writing 2 GB.
    static void setSizeLimitForTesting(int64_t limit);
    static int64_t sizeLimit();
    // From this far below the limit, a key frame starts the next file.
    static int64_t keyFrameMargin(int64_t limit);
    // "name.AVI" for part 1, "name_2.AVI" for part 2, and so on.
    static QString partPathOf(const QString& firstPath, int part)
    {
        return continuationPath(firstPath, part);
    }

private:
    bool openPart();
    bool closePart();
    bool append(const char* chunkId, uint32_t flags, const void* data, uint32_t size, bool keyFrame);

    QString firstPath_;
    QString partPath_;
    int part_ = 1;
    bool replace_ = false;
    std::unique_ptr<AviOutput> output_;
    std::vector<uint8_t> pcm_;  // little-endian samples of one voice frame
};
