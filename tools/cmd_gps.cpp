// `vexa gps [--format gpx|csv|geojson|kml] [--channel N] FILE`: writes the GPS track of one
// channel of a recording (the first without --channel) to standard output: each fix's UTC time
// (where the recording stores one), WGS-84 latitude and longitude in signed decimal degrees and
// speed in km/h; CSV adds the GCJ-02 and BD-09 positions. GPX is 1.1, with the speed in a track
// point extension. Fixes that stand for no position (no lock, a garbled position, exactly 0, 0)
// are left out, and how many of each on stderr. A recording without fixes gives a valid empty
// document and a note on stderr; a file that is no recording is refused as the other subcommands
// refuse it, with the reason.
#include "Command.h"
#include "CommandLine.h"
#include "ReaderJson.h"
#include "RecordingOpen.h"

#include "map/core/GpsTrackFormats.h"
#include "reader/FrameRecord.h"
#include "reader/GpsRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* kUsage = "usage: vexa gps [--format gpx|csv|geojson|kml] [--channel N] FILE\n";

struct GpsOptions {
    TrackFormat format = TrackFormat::Gpx;
    int channel = 0;
    const char* path = nullptr;
};

bool parseOptions(int argc, char** argv, GpsOptions& o)
{
    const int end = endOfOptions(argc, argv);
    for (int i = 1; i < end; ++i) {
        const char* word = argv[i];
        const bool hasValue = i + 1 < end;
        if (std::strcmp(word, "--format") == 0 && hasValue) {
            if (!trackFormatNamed(QString::fromLatin1(argv[++i]), &o.format))
                return false;
        } else if (std::strcmp(word, "--channel") == 0 && hasValue) {
            if (!readerjson::parseInt(argv[++i], o.channel) || o.channel < 0)
                return false;
        } else if (word[0] == '-' || o.path) {
            return false;
        } else {
            o.path = word;
        }
    }
    // After "--" the one operand left is the file.
    if (end + 1 < argc) {
        if (o.path || end + 2 < argc)
            return false;
        o.path = argv[end + 1];
    }
    return o.path != nullptr;
}

struct Track {
    std::vector<TrackPoint> points;
    int noLock = 0;
    int badPosition = 0;
    int zeroPosition = 0;
};

// Counts a fix that is left out under its fault.
void countLeftOut(Track& track, GpsFixFault fault)
{
    switch (fault) {
    case GpsFixFault::NoLock:
        ++track.noLock;
        break;
    case GpsFixFault::ZeroPosition:
        ++track.zeroPosition;
        break;
    case GpsFixFault::BadPosition:
    case GpsFixFault::None:
        ++track.badPosition;
        break;
    }
}

void reportLeftOut(const Track& track)
{
    const int total = track.noLock + track.badPosition + track.zeroPosition;
    if (total > 0)
        std::fprintf(stderr,
                     "%d GPS fixes left out: %d without a lock, %d with an unreadable position, %d at 0,0\n",
                     total, track.noLock, track.badPosition, track.zeroPosition);
}

// The channel's GPS fixes in file order.
Track readTrack(QFileReader& reader)
{
    Track track;
    for (;;) {
        QMemUnit* raw = nullptr;
        const bool got = reader.readFrame(0, &raw, false);
        std::unique_ptr<QMemUnit> unit(raw);
        if (!got || !unit || !unit->data)
            break;
        FrameHeader header;
        GpsFix fix;
        const ByteSpan payload = unit->payload();
        if (!decodeRecordHeader(*unit, header) || header.type() != FrameGps || !payload.data ||
            !gpsFixFromPayload(payload.data, payload.size, fix))
            continue;
        const GpsFixFault fault = gpsFixFault(fix);
        const TrackPoint point = trackPointOf(fix);
        if (fault == GpsFixFault::None && isPlottable(point))
            track.points.push_back(point);
        else
            countLeftOut(track, fault);
    }
    return track;
}

int runGps(int argc, char** argv)
{
    GpsOptions o;
    if (!parseOptions(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return ExitUsage;
    }
    readerjson::quietReaderLog();
    std::unique_ptr<QFileReader> reader = recordingopen::openRecording(o.path, o.channel);
    if (!reader)
        return ExitBadFile;
    const Track track = readTrack(*reader);
    const QByteArray document = trackDocument(o.format, track.points, reader->name());
    std::fwrite(document.constData(), 1, size_t(document.size()), stdout);
    reportLeftOut(track);
    if (track.points.empty())
        std::fprintf(stderr, "no GPS fixes in %s\n", o.path);
    return std::fflush(stdout) == 0 ? ExitOk : ExitBadFile;
}

const VexaCommandRegistration kRegistration({
    "gps",
    "[--format gpx|csv|geojson|kml] [--channel N] FILE",
    "writes a recording's GPS track (UTC time, WGS-84 position, speed) to standard output",
    runGps,
});

}  // namespace
