// Opening a recording for a vexa subcommand, with the reader's refusal printed on failure.
#include "RecordingOpen.h"

#include "reader/QFileReader.h"

#include <cstdio>

namespace recordingopen {

std::unique_ptr<QFileReader> openRecording(const char* path, int channel, bool writable)
{
    QString why;
    std::unique_ptr<QFileReader> reader(
        createFileReader(QString::fromLocal8Bit(path), channel, writable, &why));
    if (!reader)
        printNotARecording(path, why);
    return reader;
}

void printNotARecording(const char* path, const QString& why)
{
    if (why.isEmpty())
        std::fprintf(stderr, "not a recording: %s\n", path);
    else
        std::fprintf(stderr, "not a recording: %s: %s\n", path, why.toLocal8Bit().constData());
}

}  // namespace recordingopen
