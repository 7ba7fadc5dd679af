// NAL unit headers of H.264 and H.265 access units.
#include "playback/NalUnits.h"

namespace {

// H.264 nal_unit_type values of picture slices: 1 (non-IDR) to 5 (IDR).
constexpr int kH264FirstSlice = 1;
constexpr int kH264LastSlice = 5;
constexpr int kH264Idr = 5;
// H.265 nal_unit_type values: 0 to 31 are picture slices; 16 to 23 are IRAP pictures; below 16
// the even types are sub-layer non-reference pictures.
constexpr int kH265LastSlice = 31;
constexpr int kH265FirstIrap = 16;
constexpr int kH265LastIrap = 23;

// The offset of the byte after the next start code (00 00 01) at or after from, or size.
size_t nextNalStart(const uint8_t* bytes, size_t size, size_t from)
{
    for (size_t i = from; i + 2 < size; ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
            return i + 3;
    }
    return size;
}

bool h264Kind(uint8_t header, PictureKind& out)
{
    const int type = header & 0x1F;
    if (type < kH264FirstSlice || type > kH264LastSlice)
        return false;
    out.key = type == kH264Idr;
    out.disposable = ((header >> 5) & 0x03) == 0;
    return true;
}

bool h265Kind(uint8_t header, PictureKind& out)
{
    const int type = (header >> 1) & 0x3F;
    if (type > kH265LastSlice)
        return false;
    out.key = type >= kH265FirstIrap && type <= kH265LastIrap;
    out.disposable = type < kH265FirstIrap && type % 2 == 0;
    return true;
}

}  // namespace

PictureKind pictureKindOf(const uint8_t* payload, size_t size, bool h265)
{
    PictureKind kind;
    if (!payload)
        return kind;
    for (size_t at = nextNalStart(payload, size, 0); at < size; at = nextNalStart(payload, size, at)) {
        if (h265 ? h265Kind(payload[at], kind) : h264Kind(payload[at], kind))
            return kind;
    }
    return PictureKind();
}
