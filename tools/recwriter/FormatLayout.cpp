// Version table and fixed layouts of the recording formats: headers, channel tables, frame
// headers and end markers as the recorder stores them (all integers little-endian).
#include "tools/recwriter/FormatLayout.h"

#include "tools/recwriter/LittleEndian.h"

namespace recwriter {

namespace {

// One row ties a version to the word stored in the file header and to its two texts. Both V120
// versions share a name, so only the tag tells them apart.
struct VersionInfo {
    Version version;
    uint32_t word;
    const char* name;
    const char* tag;
};

// Row order matters: allVersions() returns the versions in this order and infoOf() falls back to
// the first row. A new version needs a row here and, unless it belongs to the V700 family, a case
// in familyOf().
const VersionInfo kVersions[] = {
    {Version::V120_101, 0x101, "V120", "V120_101"}, {Version::V120_102, 0x102, "V120", "V120_102"},
    {Version::V400, 0x400, "V400", "V400"},         {Version::V401, 0x401, "V401", "V401"},
    {Version::V402, 0x402, "V402", "V402"},         {Version::V500, 0x500, "V500", "V500"},
    {Version::V501, 0x501, "V501", "V501"},         {Version::V502, 0x502, "V502", "V502"},
    {Version::V503, 0x503, "V503", "V503"},         {Version::V510, 0x510, "V510", "V510"},
    {Version::V600, 0x600, "V600", "V600"},         {Version::V700, 0x700, "V700", "V700"},
    {Version::V710, 0x710, "V710", "V710"},         {Version::V720, 0x720, "V720", "V720"},
    {Version::V730, 0x730, "V730", "V730"},         {Version::V740, 0x740, "V740", "V740"},
    {Version::V800, 0x800, "V800", "V800"},
};

const VersionInfo& infoOf(Version version)
{
    for (const VersionInfo& info : kVersions) {
        if (info.version == version)
            return info;
    }
    // A version without a row is treated as V120_101, so its header would carry the word 0x101.
    return kVersions[0];
}

constexpr int kLargeHeaderBytes = 100;  // V120 and V400 family
constexpr int kSmallHeaderBytes = 48;   // V500 and V700 families
constexpr int kChannelEntryBytes = 8;
constexpr int kIndexEntryBytes = 8;
// These limits match the two widths of the length field that frameHeader() writes;
// maxPayloadLength() picks between them.
constexpr uint64_t kMaxU16 = 0xFFFF;
constexpr uint64_t kMaxU32 = 0xFFFFFFFFu;

// The header fields every format shares: magic, version, text, duration, the value at 32.
QByteArray commonHeader(const RecordingSpec& spec, uint32_t durationField)
{
    // The array starts at its full size and zeroed, because the put functions only overwrite
    // existing bytes. Fields that a family does not set stay zero.
    QByteArray bytes(fileHeaderBytes(spec.version), '\0');
    putU32(bytes, 0, kMagic);
    putU32(bytes, 4, versionWord(spec.version));
    putText(bytes, 8, spec.text, kTextFieldBytes);
    putU32(bytes, 28, durationField);
    putU32(bytes, 32, spec.headerValue);
    return bytes;
}

const ChannelSpec& channelOfFile(const RecordingSpec& spec, int fileIndex)
{
    // The default entry is static so that the returned reference stays valid after the call. It
    // stands in for an index outside the channel list.
    static const ChannelSpec none;
    if (fileIndex < 0 || fileIndex >= static_cast<int>(spec.channels.size()))
        return none;
    return spec.channels[fileIndex];
}

QByteArray v120Header(const RecordingSpec& spec, int fileIndex, const HeaderFields& fields)
{
    const ChannelSpec& channel = channelOfFile(spec, fileIndex);
    QByteArray bytes = commonHeader(spec, fields.durationField);
    putU8(bytes, 37, channel.frameRate);
    putU16(bytes, 38, channel.width);
    putU16(bytes, 40, channel.height);
    putU8(bytes, 42, spec.audioCode);
    putU8(bytes, 43, (spec.audio || channel.audio) ? 1 : 0);
    // At open these two values are still zero; the header is written again at the end, once the
    // index has a place. Without the option the bytes stay zero in both passes.
    if (spec.v120IndexInHeader) {
        putU32(bytes, 44, fields.v120IndexOffset);
        putU32(bytes, 48, fields.v120IndexBytes);
    }
    return bytes;
}

QByteArray v400Header(const RecordingSpec& spec, int fileIndex, const HeaderFields& fields)
{
    const ChannelSpec& channel = channelOfFile(spec, fileIndex);
    QByteArray bytes = commonHeader(spec, fields.durationField);
    putU8(bytes, 37, channel.frameRate);
    putU8(bytes, 38, spec.audioCode);
    putU8(bytes, 39, (spec.audio || channel.audio) ? 1 : 0);
    putU16(bytes, 40, channel.width);
    putU16(bytes, 42, channel.height);
    // This field covers bytes 45 to 48 and is not aligned, which is harmless because putU32 stores
    // byte by byte. Byte 44 stays zero.
    putU32(bytes, 45, fields.indexEntries);
    return bytes;
}

QByteArray v500Header(const RecordingSpec& spec, const HeaderFields& fields)
{
    QByteArray bytes = commonHeader(spec, fields.durationField);
    // The count has one byte in the header, so 256 entries would be stored as 0. The writer's
    // checkSpec() refuses more than 255 before it gets here.
    const uint8_t entries = static_cast<uint8_t>(spec.channels.size());
    // Byte 42 changes meaning within the family: it holds the audio code in V500 but the entry
    // count in the later versions, which move the audio code to 41 and use 44 for the device word.
    if (spec.version == Version::V500) {
        putU8(bytes, 42, spec.audioCode);
        putU8(bytes, 44, entries);
    } else {
        putU8(bytes, 41, spec.audioCode);
        putU8(bytes, 42, entries);
        putU16(bytes, 44, spec.deviceWord);
    }
    return bytes;
}

QByteArray v700Header(const RecordingSpec& spec, const HeaderFields& fields)
{
    QByteArray bytes = commonHeader(spec, fields.durationField);
    putU8(bytes, 40, spec.headerByte40);
    putU8(bytes, 41, spec.audioCode);
    // A reader needs this length to find the index area, which starts right after the extra data.
    // One byte holds it, hence the writer's limit of 255.
    putU8(bytes, 43, static_cast<uint8_t>(spec.extraData.size()));
    putU16(bytes, 44, spec.headerWord44);
    // Only the V800 header is 49 bytes long. In the 48-byte header of the other versions offset 48
    // would lie past the end of the array.
    if (spec.version == Version::V800)
        putU8(bytes, 48, spec.extraCode);
    return bytes;
}

}  // namespace

const std::vector<Version>& allVersions()
{
    static const std::vector<Version> versions = [] {
        std::vector<Version> list;
        for (const VersionInfo& info : kVersions)
            list.push_back(info.version);
        return list;
    }();
    return versions;
}

uint32_t versionWord(Version version)
{
    return infoOf(version).word;
}
QString versionName(Version version)
{
    return QString::fromLatin1(infoOf(version).name);
}
QString versionTag(Version version)
{
    return QString::fromLatin1(infoOf(version).tag);
}
bool isOneChannelPerFile(Version version)
{
    // This decides how many paths the writer expects and whether its index lists belong to files
    // or to channel table entries.
    return familyOf(version) != Family::V500;
}
bool isH265(Version version)
{
    return version == Version::V720;
}

Family familyOf(Version version)
{
    switch (version) {
    case Version::V120_101:
    case Version::V120_102:
        return Family::V120;
    case Version::V400:
    case Version::V401:
    case Version::V402:
        return Family::V400;
    case Version::V500:
    case Version::V501:
    case Version::V502:
    case Version::V503:
    case Version::V510:
    case Version::V600:
        return Family::V500;
    // V700 to V800 land here, and so does any version that has no case above.
    default:
        return Family::V700;
    }
}

bool hasAlarmTable(Version version)
{
    // V510 lies between these versions but has no table. The answer moves the first frame, because
    // fileLayout() adds the table's size only where it is true.
    return version == Version::V502 || version == Version::V503 || version == Version::V600;
}

bool hasEndMarker(Version version)
{
    return familyOf(version) == Family::V500;
}

bool hasTimestamp32(Version version)
{
    // Such headers keep the low 32 bits of a millisecond time, which wrap after about 49.7 days.
    // frameHeader() tests the same condition, so the two must change together.
    return version == Version::V510 || familyOf(version) == Family::V700;
}

uint64_t maxPayloadLength(Version version)
{
    // The 16-bit limit must cover exactly the versions whose frame header is 20 bytes, since
    // frameHeader() narrows the length for those. V401 and V402 already have a 32-bit length.
    return (familyOf(version) == Family::V120 || version == Version::V400) ? kMaxU16 : kMaxU32;
}

int fileHeaderBytes(Version version)
{
    switch (familyOf(version)) {
    case Family::V120:
    case Family::V400:
        return kLargeHeaderBytes;
    case Family::V500:
        return kSmallHeaderBytes;
    case Family::V700:
        return version == Version::V800 ? kSmallHeaderBytes + 1 : kSmallHeaderBytes;
    }
    return kSmallHeaderBytes;
}

int frameHeaderBytes(Version version)
{
    // The sizes are the sums of what frameHeader() appends. After 8 sync bytes and 2 for type and
    // kind, 20 adds a 2-byte length and an 8-byte time, 22 a 4-byte length and an 8-byte time, 24
    // two unused bytes more, and 18 a 4-byte time and a 4-byte length.
    switch (version) {
    case Version::V120_101:
    case Version::V120_102:
    case Version::V400:
        return 20;
    case Version::V401:
        return 22;
    case Version::V510:
        return 18;
    default:
        return familyOf(version) == Family::V700 ? 18 : 24;
    }
}

uint8_t typeByte(Version version, uint8_t type, uint8_t channelBits)
{
    const Family family = familyOf(version);
    if (family == Family::V120 || family == Family::V700)
        return type;
    // Type takes the high four bits and the channel the low four: type 3 with channel bits 5 gives
    // 0x35. A type above 15 would lose its upper bits, so the writer rejects it beforehand.
    return static_cast<uint8_t>((type << 4) | (channelBits & 0x0F));
}

FileLayout fileLayout(const RecordingSpec& spec, int indexEntries)
{
    FileLayout layout;
    const uint64_t header = fileHeaderBytes(spec.version);
    switch (familyOf(spec.version)) {
    case Family::V120:
        layout.framesOffset = header;
        break;
    case Family::V400:
        layout.indexOffset = header;
        // The index lies between header and frames, so its entry count must be known before the
        // first frame is written. With 60 entries the frames start at 100 + 8 * 60 = 580.
        layout.framesOffset = header + uint64_t(kIndexEntryBytes) * indexEntries;
        break;
    case Family::V500: {
        const uint64_t entries = spec.channels.size();
        // Four channel entries put the first index block at 48 + 4 * 8 = 80, followed by one block
        // per entry.
        layout.indexOffset = header + kChannelEntryBytes * entries;
        layout.alarmOffset = layout.indexOffset + uint64_t(kV500IndexBlockBytes) * entries;
        // Here alarmOffset serves as the end of the index blocks, so framesOffset must be computed
        // before it is cleared below. Zero then tells the writer that there is no table.
        layout.framesOffset = layout.alarmOffset + (hasAlarmTable(spec.version) ? kAlarmTableBytes : 0);
        if (!hasAlarmTable(spec.version))
            layout.alarmOffset = 0;
        break;
    }
    case Family::V700:
        // With 10 bytes of extra data the index starts at 48 + 8 + 10 = 66, or at 67 for V800 with
        // its longer header.
        layout.indexOffset = header + kChannelEntryBytes + spec.extraData.size();
        layout.framesOffset = layout.indexOffset + kV700IndexAreaBytes;
        break;
    }
    return layout;
}

QByteArray fileHeader(const RecordingSpec& spec, int fileIndex, const HeaderFields& fields)
{
    switch (familyOf(spec.version)) {
    case Family::V120:
        return v120Header(spec, fileIndex, fields);
    case Family::V400:
        return v400Header(spec, fileIndex, fields);
    case Family::V500:
        return v500Header(spec, fields);
    case Family::V700:
        return v700Header(spec, fields);
    }
    return QByteArray();
}

QByteArray channelEntry(const ChannelSpec& channel)
{
    // The fields add up to 8 bytes, the entry size fileLayout() counts with. A change in one needs
    // the same change in the other.
    QByteArray bytes;
    appendU8(bytes, channel.number);
    appendU8(bytes, channel.frameRate);
    appendU8(bytes, channel.present ? 1 : 0);
    appendU8(bytes, channel.audio ? 1 : 0);
    appendU16(bytes, channel.width);
    appendU16(bytes, channel.height);
    return bytes;
}

QByteArray channelArea(const RecordingSpec& spec, int fileIndex)
{
    QByteArray bytes;
    switch (familyOf(spec.version)) {
    case Family::V500:
        for (const ChannelSpec& channel : spec.channels)
            bytes.append(channelEntry(channel));
        break;
    case Family::V700:
        bytes.append(channelEntry(channelOfFile(spec, fileIndex)));
        bytes.append(spec.extraData);
        break;
    // The V120 and V400 families describe their channel inside the file header, so nothing follows
    // it here.
    default:
        break;
    }
    return bytes;
}

QByteArray frameHeader(Version version, const FrameHeaderFields& f)
{
    QByteArray bytes;
    appendU32(bytes, f.sync1);
    appendU32(bytes, f.sync2);
    const uint8_t typeAndChannel = typeByte(version, f.type, f.channelBits);
    // The short header puts time and length before the type, while the longer ones put them after
    // it. The cast drops the upper half of the time.
    if (version == Version::V510 || familyOf(version) == Family::V700) {
        appendU32(bytes, static_cast<uint32_t>(f.timestampMs));
        appendU32(bytes, f.payloadLength);
        appendU8(bytes, typeAndChannel);
        appendU8(bytes, f.kind);
        return bytes;
    }
    appendU8(bytes, typeAndChannel);
    appendU8(bytes, f.kind);
    // The header size selects the width of the length: 16 bits in the 20-byte header, 32 bits in
    // the others.
    if (frameHeaderBytes(version) == 20) {
        appendU16(bytes, static_cast<uint16_t>(f.payloadLength));
    } else {
        if (frameHeaderBytes(version) == 24)
            appendU16(bytes, 0);  // two bytes not used
        appendU32(bytes, f.payloadLength);
    }
    appendU64(bytes, f.timestampMs);
    return bytes;
}

QByteArray endMarkerHeader(Version version)
{
    // The marker has the full length of a frame header, so a reader stepping by header size reads
    // it whole and recognises it by its sync words.
    QByteArray bytes(frameHeaderBytes(version), '\0');
    putU32(bytes, 0, kEndMarkerWord);
    putU32(bytes, 4, kEndMarkerWord);
    return bytes;
}

}  // namespace recwriter
