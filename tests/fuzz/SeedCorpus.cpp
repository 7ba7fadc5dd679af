// The fuzz seed corpus. The recordings are kept small (two seconds, a few short frames, GPS and
// voice frames) so that the fuzzer spends its time in the readers, not in file I/O.
#include "SeedCorpus.h"

#include "tools/recwriter/RecordingWriter.h"

#include <QDir>

using namespace recwriter;

namespace {

RecordingSpec seedSpec(Version version)
{
    RecordingSpec spec;
    spec.version = version;
    spec.seconds = 2;
    spec.keyFrameBytes = 48;
    spec.frameBytes = 12;
    spec.gps = true;
    spec.audioFramesPerSecond = 2;
    spec.audioFrameBytes = 16;
    ChannelSpec channel;
    channel.frameRate = 3;
    channel.width = 352;
    channel.height = 288;
    channel.audio = true;
    spec.channels = {channel};
    // The versions that repair voice frames get frames without the voice-frame header.
    spec.voiceFrameHeaders =
        !(version == Version::V710 || version == Version::V720 || version == Version::V740);
    spec.alarms = {{1, 2, 3}, {4, 5, 6}};
    spec.extraData = "xyz";
    spec.extraCode = 3;
    return spec;
}

struct Variant {
    const char* name;
    Version version;
    bool wellFormed;
    void (*adjust)(RecordingSpec& spec);
};

const Variant kVariants[] = {
    {"two_channels", Version::V501, true,
     [](RecordingSpec& spec) {
         spec.channels.resize(3, spec.channels[0]);
         spec.channels[1].number = 2;
         spec.channels[1].present = false;
         spec.channels[2].number = 3;
     }},
    {"zero_index", Version::V502, false, [](RecordingSpec& spec) { spec.damage.zeroIndex = true; }},
    {"cut_in_frame", Version::V710, false, [](RecordingSpec& spec) { spec.damage.cutInFrame = 3; }},
    {"stray_byte", Version::V402, false, [](RecordingSpec& spec) { spec.damage.strayByteBeforeFrame = 0; }},
    {"no_trailer", Version::V120_102, false, [](RecordingSpec& spec) { spec.v120Trailer = false; }},
    {"wrong_sync", Version::V700, false, [](RecordingSpec& spec) { spec.damage.wrongSyncAtFrame = 2; }},
    {"shifted_index", Version::V500, false, [](RecordingSpec& spec) { spec.damage.indexOffsetShift = 5; }},
    {"zero_duration", Version::V800, false, [](RecordingSpec& spec) { spec.durationField = 0; }},
    {"cut_header", Version::V401, false, [](RecordingSpec& spec) { spec.damage.cutInFrameHeader = 4; }},
    {"no_end_marker", Version::V510, false, [](RecordingSpec& spec) { spec.endMarker = false; }},
    // Damaged indexes whose key frames the player finds by reading the frame headers.
    {"zero_index_cut", Version::V720, false,
     [](RecordingSpec& spec) {
         spec.damage.zeroIndex = true;
         spec.damage.cutInFrame = 5;
     }},
    {"zero_index_wrong_sync", Version::V600, false,
     [](RecordingSpec& spec) {
         spec.damage.zeroIndex = true;
         spec.durationField = 0;
         spec.damage.wrongSyncAtFrame = 6;
     }},
};

// Frames a reader of the first present channel delivers: its own and the channel-less ones.
int firstChannelFrames(const WrittenFile& file)
{
    int channelBits = -1;
    int count = 0;
    for (const WrittenFrame& frame : file.frames) {
        if (channelBits < 0 && frame.channel > 0)
            channelBits = frame.channelBits;
        if (frame.channel == 0 || frame.channelBits == channelBits)
            ++count;
    }
    return count;
}

bool writeSeed(const RecordingSpec& spec, const QString& path, bool wellFormed, std::vector<SeedFile>& seeds)
{
    WriteResult result;
    if (!writeRecording(spec, {path}, &result) || result.files.empty())
        return false;
    seeds.push_back({path, versionName(spec.version), wellFormed, firstChannelFrames(result.files[0])});
    return true;
}

}  // namespace

std::vector<SeedFile> writeSeedCorpus(const QString& dirPath)
{
    QDir dir(dirPath);
    if (!dir.mkpath(QStringLiteral(".")))
        return {};
    std::vector<SeedFile> seeds;
    for (Version version : allVersions()) {
        const QString path = dir.filePath(versionTag(version) + QStringLiteral(".264"));
        if (!writeSeed(seedSpec(version), path, true, seeds))
            return {};
    }
    for (const Variant& variant : kVariants) {
        RecordingSpec spec = seedSpec(variant.version);
        variant.adjust(spec);
        const QString name = versionTag(variant.version) + QLatin1Char('_') + QLatin1String(variant.name);
        // File sets other than one channel are not needed: every seed is one file.
        const QString path = dir.filePath(name + QStringLiteral(".264"));
        if (isOneChannelPerFile(spec.version) && spec.channels.size() != 1)
            continue;
        if (!writeSeed(spec, path, variant.wellFormed, seeds))
            return {};
    }
    return seeds;
}
