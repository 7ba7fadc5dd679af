// Which voice engine mode decodes a channel's audio, by the audio type its reader reports. The
// audio thread picks its decoder state by this table, and `vexa audio` decodes the same way.
#pragma once

#include "platform/VoiceEngine.h"

// 0 is G.726 at 40 kbit/s packed least significant bit first, or DVI4 when the G.726 mode
// setting is on; 4 and 242 A-law; 5 and 243 mu-law; 6 and 241 G.726 at 40 kbit/s packed most
// significant bit first; any other type DVI4.
inline int voiceModeOfAudioType(int audioType, bool g726Mode)
{
    switch (audioType) {
    case 0:
        return g726Mode ? HI_VOICE_MODE_DVI4 : HI_VOICE_MODE_G726_40K;
    case 4:
    case 242:
        return HI_VOICE_MODE_G711A;
    case 5:
    case 243:
        return HI_VOICE_MODE_G711U;
    case 6:
    case 241:
        return HI_VOICE_MODE_G726_40K_MSB;
    default:
        return HI_VOICE_MODE_DVI4;
    }
}
