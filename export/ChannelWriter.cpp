// The writer of each export format.
#include "export/ChannelWriter.h"

#include "export/AviChannelWriter.h"
#include "export/Mp4ChannelWriter.h"

std::unique_ptr<ChannelWriter> createChannelWriter(ExportFormat format)
{
    if (format == ExportFormat::Mp4)
        return std::make_unique<Mp4ChannelWriter>();
    return std::make_unique<AviChannelWriter>();
}

const char* exportSuffix(ExportFormat format)
{
    return format == ExportFormat::Mp4 ? "MP4" : "AVI";
}
