// What a video frame's coded picture is, read from its NAL unit headers (Annex B byte stream):
// whether it starts a group of pictures (an IDR picture in H.264, an IRAP picture in H.265), and
// whether it is disposable (no later picture refers to it: nal_ref_idc 0 in H.264, a sub-layer
// non-reference picture in H.265), so that a channel that falls behind can drop it undecoded.
#pragma once

#include <cstddef>
#include <cstdint>

struct PictureKind {
    bool key = false;
    bool disposable = false;
};

// Looks at the first picture slice of the payload. A payload without one is neither key nor
// disposable.
PictureKind pictureKindOf(const uint8_t* payload, size_t size, bool h265);
