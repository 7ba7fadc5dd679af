// The five voice decoder states that playback and the export each keep, and which of them decodes
// a channel by the audio type its reader reports. Playback resets them once, for the life of the
// panel; the export resets them for every file it writes.
#pragma once

#include "platform/VoiceEngine.h"

// The voice engine mode that decodes a channel's audio, by the audio type its reader reports:
// 0 is G.726 at 40 kbit/s packed least significant bit first, or DVI4 when the G.726 mode setting
// is on; 4 and 242 A-law; 5 and 243 mu-law; 6 and 241 G.726 at 40 kbit/s packed most significant
// bit first; any other type DVI4.
int voiceModeOfAudioType(int audioType, bool g726Mode);

class VoiceDecoderStates {
public:
    // The modes of the states, in the order they are reset.
    static constexpr int kModes[] = {HI_VOICE_MODE_G711U, HI_VOICE_MODE_G711A, HI_VOICE_MODE_G726_40K,
                                     HI_VOICE_MODE_G726_40K_MSB, HI_VOICE_MODE_DVI4};
    static constexpr int kCount = 5;

    // Every state reset.
    VoiceDecoderStates();
    VoiceDecoderStates(const VoiceDecoderStates&) = delete;
    VoiceDecoderStates& operator=(const VoiceDecoderStates&) = delete;

    // Resets every state, in the order of kModes.
    void reset();
    // The state that decodes a channel of the given audio type.
    HiVoiceState& stateFor(int audioType, bool g726Mode);

private:
    HiVoiceState states_[kCount];  // in the order of kModes
};
