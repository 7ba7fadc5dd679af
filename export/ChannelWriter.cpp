// The writer of each export format, and what they share: when a next file is needed, and how the
// files of a continued output are named.
#include "export/ChannelWriter.h"

#include "export/AviChannelWriter.h"
#include "export/Mp4ChannelWriter.h"

#include <QFileInfo>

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

QString continuationPath(const QString& first, int part)
{
    if (part <= 1)
        return first;
    const QFileInfo info(first);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? first : first.left(first.size() - suffix.size() - 1);
    const QString numbered = stem + QStringLiteral("_") + QString::number(part);
    return suffix.isEmpty() ? numbered : numbered + QLatin1Char('.') + suffix;
}

// A decoder set up for one codec and picture size cannot go on with another, and a file's
// stream list is fixed once written.
bool ChannelWriter::needsNewFile(const ChannelDescription& next) const
{
    return next.h265 != stream_.h265 || next.width != stream_.width || next.height != stream_.height ||
        next.audio != stream_.audio;
}
