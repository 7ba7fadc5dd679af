// The voice engine's modes: which codec decodes or encodes each, and how many bits one code takes.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct VoiceModeInfo {
    int mode;
    AVCodecID codecId;  // AV_CODEC_ID_NONE: our own DVI4 codec
    int bitsPerCode;
};

// The entry of a mode, or null for a mode the engine does not know.
const VoiceModeInfo* findVoiceMode(int mode);
