// What the export tests ask of an output file, answered by FFmpeg's own tools: its streams and
// frame count (ffprobe), whether it decodes without a single error (ffmpeg -f null), and the
// picture stamp a seek to a moment shows (ffmpeg -ss, read back from the bottom strip).
#pragma once

#include "tools/samplegen/TestPattern.h"

#include <QString>

namespace exporttest {

struct Probe {
    bool ok = false;
    QString videoCodec;  // "h264", "hevc"
    int videoFrames = -1;
    int width = 0;
    int height = 0;
    QString audioCodec;  // empty without a voice stream
    int sampleRate = 0;
    QString error;
};
Probe probe(const QString& path);

// ffmpeg's error output of decoding the whole file; empty when it decoded cleanly.
QString decodeErrors(const QString& path);

// The stamp of the first picture at or after the moment, in seconds of the file.
bool stampAt(const QString& path, double seconds, int width, int height, samplegen::PatternStamp* stamp,
             QString* error);

}  // namespace exporttest
