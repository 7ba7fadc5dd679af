// The voice decoder states and the choice of state by audio type.
#include "platform/VoiceDecoderStates.h"

// Maps an audio type to a voice engine mode and finds the state that was reset with that mode.
// kModes and states_ share one index, so their order must match, and channels whose types map to
// the same mode share one state.
int voiceModeOfAudioType(int audioType, bool g726Mode)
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

VoiceDecoderStates::VoiceDecoderStates()
{
    reset();
}

void VoiceDecoderStates::reset()
{
    for (int i = 0; i < kCount; ++i)
        HI_VOICE_DecReset(&states_[i], kModes[i]);
}

HiVoiceState& VoiceDecoderStates::stateFor(int audioType, bool g726Mode)
{
    const int mode = voiceModeOfAudioType(audioType, g726Mode);
    for (int i = 0; i < kCount; ++i) {
        if (kModes[i] == mode)
            return states_[i];
    }
    // Every mode that voiceModeOfAudioType() returns is in kModes, so this only satisfies the
    // compiler.
    return states_[kCount - 1];
}
