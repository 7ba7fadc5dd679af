// The voice engine: decodes the recorders' voice frames, one frame per call, into 16-bit mono PCM
// at 8000 samples per second. Each decoder state is reset once with a mode and keeps the codec's
// state from frame to frame.
//
// A voice frame is a four-byte header, two little-endian 16-bit words (HI_VOICE_NORMAL_FRAME,
// then the payload size in 16-bit words), followed by the payload. The length passed in is the
// number of bytes present; when the header's size disagrees with it, the bytes present are decoded.
//
// Modes: 1 G.711 A-law; 2 G.711 mu-law; 3 IMA/DVI4 ADPCM (see platform/Dvi4Adpcm.h); 4, 5, 6, 7
// G.726 at 16, 24, 32, 40 kbit/s packed least significant bit first (as RTP carries it); 36, 37,
// 38, 39 the same rates packed most significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class VoiceCodec;

enum HiVoiceMode : int {
    HI_VOICE_MODE_G711A = 1,
    HI_VOICE_MODE_G711U = 2,
    HI_VOICE_MODE_DVI4 = 3,
    HI_VOICE_MODE_G726_16K = 4,
    HI_VOICE_MODE_G726_24K = 5,
    HI_VOICE_MODE_G726_32K = 6,
    HI_VOICE_MODE_G726_40K = 7,
    HI_VOICE_MODE_G726_16K_MSB = 36,
    HI_VOICE_MODE_G726_24K_MSB = 37,
    HI_VOICE_MODE_G726_32K_MSB = 38,
    HI_VOICE_MODE_G726_40K_MSB = 39,
};

// Results: 0 for success, negative for a refusal.
enum HiVoiceResult : int {
    HI_VOICE_OK = 0,
    HI_VOICE_ERR_NULL_POINTER = -1,  // a pointer argument is null
    HI_VOICE_ERR_MODE = -2,          // unknown mode, or a state that was never reset
    HI_VOICE_ERR_HEADER = -3,        // fewer than four bytes, or not a normal frame
    HI_VOICE_ERR_NO_PAYLOAD = -4,    // nothing after the header
    HI_VOICE_ERR_TOO_LONG = -5,      // would decode to more than HI_VOICE_MAX_SAMPLES
    HI_VOICE_ERR_DECODE = -6,        // the codec refused the payload
};

// The first header word of a normal voice frame, and the header's size in bytes.
constexpr uint16_t HI_VOICE_NORMAL_FRAME = 0x0100;
constexpr size_t HI_VOICE_HEADER_BYTES = 4;

// The samples the output area must hold: 40,960 bytes. Frames that decode to more are refused.
constexpr size_t HI_VOICE_MAX_SAMPLES = 20480;

// One decoder state. Not copyable; a state is used by one thread at a time.
struct HiVoiceState {
    HiVoiceState();
    ~HiVoiceState();
    HiVoiceState(const HiVoiceState&) = delete;
    HiVoiceState& operator=(const HiVoiceState&) = delete;

    int mode = 0;                       // 0 until a successful reset
    std::unique_ptr<VoiceCodec> codec;  // the codec of mode, with its carried state
};

// Resets state for mode, dropping all carried state. HI_VOICE_OK, or HI_VOICE_ERR_MODE for a
// mode outside the table (the state then refuses every frame until a good reset).
int HI_VOICE_DecReset(HiVoiceState* state, int mode);

// Decodes the one voice frame of *length bytes at input into output, which holds
// HI_VOICE_MAX_SAMPLES samples. On HI_VOICE_OK *length is the number of samples written; on a
// refusal *length is 0 and no byte past input + *length was read.
int HI_VOICE_DecodeFrame(HiVoiceState* state, const uint8_t* input, int16_t* output, uint16_t* length);

// Writes the header of a normal voice frame carrying payloadBytes bytes (rounded up to 16-bit
// words in the size word) to header[0..3].
void hiVoiceWriteHeader(uint8_t* header, size_t payloadBytes);
