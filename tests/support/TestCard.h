// Helpers that build storage cards for the catalogue tests: plain files of a chosen size under
// chosen names, and real recordings written with the recording writer.
#pragma once

#include "tools/recwriter/RecordingWriter.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace testcard {

// Creates dir/relativePath (and its folders) holding size bytes. False on a write error.
bool writeFile(const QString& dir, const QString& relativePath, qint64 size);

// A recording of `seconds` seconds in the multi-channel single-file layout (version 0x502),
// with `channels` channels and the given alarm records, written to path.
bool writeSingleFile(const QString& path, int seconds, int channels,
                     const std::vector<recwriter::AlarmRecord>& alarms = {}, bool zeroIndex = false);

// One member file of a per-channel set (one channel per file, version 0x402), at path.
bool writeChannelFile(const QString& path, int seconds);

}  // namespace testcard
