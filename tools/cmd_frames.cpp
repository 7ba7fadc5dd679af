// `vexa frames [--channel N] [--seek S] [--step 0|1|-1] [--limit K] FILE`: reads a recording's
// frames through its reader and prints one JSON line per frame, then an end line with the elapsed
// seconds and the second index entry the reader stands at.
#include "Command.h"
#include "CommandLine.h"
#include "ReaderJson.h"
#include "RecordingOpen.h"

#include "reader/FrameRecord.h"
#include "reader/GpsRecord.h"
#include "reader/QFileReader.h"

#include <QCryptographicHash>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Opens a recording on the chosen channel, moves the reader to a second if asked, then pulls units
// one at a time and prints each as JSON until the limit, a failed read or a missing unit. Options
// travel in FramesOptions from parseOptions to runFrames; frameJson formats a unit and adds the
// output of gpsJson for GPS frames. The seek has to come before the first read, and the end line
// last, because it reports where those reads left the reader.
const char* kUsage = "usage: vexa frames [--channel N] [--seek S] [--step 0|1|-1] [--limit K] FILE\n";

struct FramesOptions {
    int channel = 0;
    // Kept apart from seekSeconds so that --seek 0 still seeks, while leaving the option out makes
    // no seek at all.
    bool seek = false;
    int seekSeconds = 0;
    int step = 0;
    int limit = -1;  // no limit
    const char* path = nullptr;
};

// On false, o may be partly filled and must not be used. A repeated option overwrites the earlier
// value, but a second path is refused.
bool parseOptions(int argc, char** argv, FramesOptions& o)
{
    const int end = endOfOptions(argc, argv);
    for (int i = 1; i < end; ++i) {
        const char* word = argv[i];
        // A value must lie before end, so a closing `--limit` matches no option branch, reaches
        // the test for a leading dash and is refused.
        const bool hasValue = i + 1 < end;
        if (std::strcmp(word, "--channel") == 0 && hasValue) {
            if (!readerjson::parseInt(argv[++i], o.channel))
                return false;
        } else if (std::strcmp(word, "--seek") == 0 && hasValue) {
            o.seek = true;
            if (!readerjson::parseInt(argv[++i], o.seekSeconds))
                return false;
        } else if (std::strcmp(word, "--step") == 0 && hasValue) {
            if (!readerjson::parseInt(argv[++i], o.step) || o.step < -1 || o.step > 1)
                return false;
        } else if (std::strcmp(word, "--limit") == 0 && hasValue) {
            if (!readerjson::parseInt(argv[++i], o.limit) || o.limit < 0)
                return false;
        } else if (word[0] == '-' || o.path) {
            return false;
        } else {
            o.path = word;
        }
    }
    // After "--" the one operand left is the file.
    if (end + 1 < argc) {
        // A path on both sides of "--", or more than one word after it, is refused.
        if (o.path || end + 2 < argc)
            return false;
        o.path = argv[end + 1];
    }
    return o.path != nullptr;
}

QByteArray gpsJson(const GpsFix& fix)
{
    QByteArray text = "{\"lat\":" + QByteArray::number(fix.latitude, 'f', 6) +
        ",\"lon\":" + QByteArray::number(fix.longitude, 'f', 6) +
        ",\"speed\":" + QByteArray::number(fix.speedKmh, 'f', 1);
    if (fix.hasTime) {
        char time[32];
        std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d", fix.year, fix.month, fix.day,
                      fix.hour, fix.minute, fix.second);
        text += ",\"time\":\"" + QByteArray(time) + "\"";
    }
    return text + "}";
}

QByteArray frameJson(const QMemUnit& unit)
{
    FrameHeader h;
    decodeRecordHeader(unit, h);
    const ByteSpan stored = unit.payload();
    // fromRawData wraps the unit's bytes without copying them, so payload must not outlive unit.
    const QByteArray payload =
        QByteArray::fromRawData(reinterpret_cast<const char*>(stored.data), int(stored.size));
    QByteArray line = "{\"type\":" + QByteArray::number(h.type()) +
        ",\"channel\":" + QByteArray::number(h.channel()) + ",\"kind\":" + QByteArray::number(h.kind) +
        ",\"length\":" + QByteArray::number(h.length) +
        ",\"timestamp\":" + QByteArray::number(qulonglong(h.timestamp)) +
        ",\"stored\":" + QByteArray::number(qulonglong(stored.size)) + ",\"sha1\":\"" +
        QCryptographicHash::hash(payload, QCryptographicHash::Sha1).toHex() + "\"";
    GpsFix fix;
    if (h.type() == FrameGps && gpsFixFromPayload(stored.data, stored.size, fix))
        line += ",\"gps\":" + gpsJson(fix);
    return line + "}";
}

int runFrames(int argc, char** argv)
{
    FramesOptions o;
    if (!parseOptions(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return ExitUsage;
    }
    readerjson::quietReaderLog();
    std::unique_ptr<QFileReader> reader = recordingopen::openRecording(o.path, o.channel);
    if (!reader)
        return ExitBadFile;
    if (o.seek)
        reader->seekToSecond(o.seekSeconds);
    // The default limit of -1 leaves stopping to the reader; 0 prints the end line alone.
    for (int printed = 0; o.limit < 0 || printed < o.limit; ++printed) {
        QMemUnit* raw = nullptr;
        const bool got = reader->readFrame(o.step, &raw, false);
        // Takes ownership before the result is tested, so a unit handed back with a failed read is
        // freed too.
        std::unique_ptr<QMemUnit> unit(raw);
        if (!got || !unit)
            break;
        std::printf("%s\n", frameJson(*unit).constData());
    }
    std::printf("{\"end\":true,\"elapsed\":%d,\"entry\":%d}\n", reader->elapsedSeconds(),
                reader->currentIndexEntry());
    return ExitOk;
}

// The option summary repeats kUsage, so a new option has to be added to both.
const VexaCommandRegistration kRegistration({
    "frames",
    "[--channel N] [--seek S] [--step 0|1|-1] [--limit K] FILE",
    "prints the frames a reader delivers from a recording, one JSON line each",
    runFrames,
});

}  // namespace
