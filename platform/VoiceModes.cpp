// The voice engine's mode table, shared by the decoder and the encoder.
#include "platform/VoiceModes.h"

#include "platform/VoiceEngine.h"

namespace {

// Ties each engine mode to a codec and a code size, looked up by a linear scan. G.726 modes of one
// bit order share a codec and differ only in bits per code: at 8000 samples a second, 5 bits make
// 40 kbit/s.
constexpr VoiceModeInfo kModes[] = {
    {HI_VOICE_MODE_G711A, AV_CODEC_ID_PCM_ALAW, 8},
    {HI_VOICE_MODE_G711U, AV_CODEC_ID_PCM_MULAW, 8},
    {HI_VOICE_MODE_DVI4, AV_CODEC_ID_NONE, 4},
    {HI_VOICE_MODE_G726_16K, AV_CODEC_ID_ADPCM_G726LE, 2},
    {HI_VOICE_MODE_G726_24K, AV_CODEC_ID_ADPCM_G726LE, 3},
    {HI_VOICE_MODE_G726_32K, AV_CODEC_ID_ADPCM_G726LE, 4},
    {HI_VOICE_MODE_G726_40K, AV_CODEC_ID_ADPCM_G726LE, 5},
    {HI_VOICE_MODE_G726_16K_MSB, AV_CODEC_ID_ADPCM_G726, 2},
    {HI_VOICE_MODE_G726_24K_MSB, AV_CODEC_ID_ADPCM_G726, 3},
    {HI_VOICE_MODE_G726_32K_MSB, AV_CODEC_ID_ADPCM_G726, 4},
    {HI_VOICE_MODE_G726_40K_MSB, AV_CODEC_ID_ADPCM_G726, 5},
};

}  // namespace

// The result points into the constant table itself, so it stays valid while the program runs and
// is never freed.
const VoiceModeInfo* findVoiceMode(int mode)
{
    for (const VoiceModeInfo& entry : kModes) {
        if (entry.mode == mode)
            return &entry;
    }
    return nullptr;
}
