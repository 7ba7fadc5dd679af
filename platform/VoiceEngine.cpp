// The voice engine: the frame header checks and the dispatch to the codecs of each mode.
#include "platform/VoiceEngine.h"

#include "platform/Dvi4Adpcm.h"
#include "platform/LibavVoiceCodec.h"
#include "platform/VoiceModes.h"

namespace {

// Resets a decoder state to a mode and decodes voice frames through the codec that the reset
// created. HI_VOICE_DecodeFrame() checks pointers, codec, header and payload size in turn before
// it calls the codec, so a state needs a good reset first.
std::unique_ptr<VoiceCodec> makeCodec(const VoiceModeInfo& entry)
{
    if (entry.codecId == AV_CODEC_ID_NONE)
        return std::make_unique<Dvi4Decoder>();
    auto codec = std::make_unique<LibavVoiceCodec>(entry.codecId, entry.bitsPerCode);
    if (!codec->isOpen())
        return nullptr;
    return codec;
}

uint16_t readWord(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

// Defined here, where VoiceCodec is a complete type, because the unique_ptr member needs that to
// delete its codec.
HiVoiceState::HiVoiceState() = default;
HiVoiceState::~HiVoiceState() = default;

int HI_VOICE_DecReset(HiVoiceState* state, int mode)
{
    if (!state)
        return HI_VOICE_ERR_NULL_POINTER;
    // Cleared before the lookup, so a failed reset leaves no codec behind and the old mode cannot
    // go on decoding.
    state->mode = 0;
    state->codec.reset();
    const VoiceModeInfo* entry = findVoiceMode(mode);
    if (!entry)
        return HI_VOICE_ERR_MODE;
    state->codec = makeCodec(*entry);
    if (!state->codec)
        return HI_VOICE_ERR_MODE;
    state->mode = mode;
    return HI_VOICE_OK;
}

int HI_VOICE_DecodeFrame(HiVoiceState* state, const uint8_t* input, int16_t* output, uint16_t* length)
{
    if (!state || !input || !output || !length)
        return HI_VOICE_ERR_NULL_POINTER;
    // *length brings the byte count in and takes the sample count out; it is saved and zeroed here
    // so that every later refusal reports 0.
    const size_t present = *length;
    *length = 0;
    if (!state->codec)
        return HI_VOICE_ERR_MODE;
    if (present < HI_VOICE_HEADER_BYTES || readWord(input) != HI_VOICE_NORMAL_FRAME)
        return HI_VOICE_ERR_HEADER;
    const uint8_t* payload = input + HI_VOICE_HEADER_BYTES;
    const size_t payloadBytes = present - HI_VOICE_HEADER_BYTES;
    if (payloadBytes == 0)
        return HI_VOICE_ERR_NO_PAYLOAD;
    // Checked before decoding, so an overlong payload does not advance the codec's carried state.
    if (state->codec->samplesFor(payloadBytes) > HI_VOICE_MAX_SAMPLES)
        return HI_VOICE_ERR_TOO_LONG;
    size_t produced = 0;
    if (!state->codec->decode(payload, payloadBytes, output, HI_VOICE_MAX_SAMPLES, &produced))
        return HI_VOICE_ERR_DECODE;
    *length = static_cast<uint16_t>(produced);
    return HI_VOICE_OK;
}

void hiVoiceWriteHeader(uint8_t* header, size_t payloadBytes)
{
    // Rounds up to whole words: 5 payload bytes give 3.
    const size_t words = (payloadBytes + 1) / 2;
    header[0] = HI_VOICE_NORMAL_FRAME & 0xFF;
    header[1] = HI_VOICE_NORMAL_FRAME >> 8;
    header[2] = static_cast<uint8_t>(words & 0xFF);
    header[3] = static_cast<uint8_t>((words >> 8) & 0xFF);
}
