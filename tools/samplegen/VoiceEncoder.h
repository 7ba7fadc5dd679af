// Voice frames of the sample recordings: a steady tone per channel, encoded in one of the voice
// engine's codecs and cut into frames of 320 samples (40 ms at 8000 samples per second), each
// behind the four-byte voice-frame header (0x0100, then the payload size in 16-bit words).
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace samplegen {

enum class VoiceCodec {
    ALaw,     // G.711 A-law
    MuLaw,    // G.711 mu-law
    G726Msb,  // G.726 at 40 kbit/s, codes packed most significant bit first
    G726Lsb,  // G.726 at 40 kbit/s, codes packed least significant bit first
    Dvi4,     // IMA/DVI4 ADPCM, one block per frame (the platform layer's encoder)
};

constexpr int kVoiceSampleRate = 8000;
constexpr int kVoiceFrameSamples = 320;
constexpr int kVoiceFramesPerSecond = kVoiceSampleRate / kVoiceFrameSamples;  // 25
constexpr int kVoiceHeaderBytes = 4;
constexpr uint16_t kVoiceFrameMarker = 0x0100;
// Peak of the tones: low enough that no A-law byte of a tone is 0x00 or 0x01 (those would read
// as a voice-frame header where a recorder stores frames without one).
constexpr int kToneAmplitude = 4000;

// The audio codec code a recording's header carries for each codec, as the player maps codes
// to voice engine modes.
uint8_t audioCodeOf(VoiceCodec codec);
// "alaw", "mulaw", "g726", "g726le", "dvi4".
const char* voiceCodecName(VoiceCodec codec);
bool voiceCodecFromName(const QByteArray& name, VoiceCodec* out);

// The tone of a channel in hertz (channel 1 is 400 Hz, each further channel 100 Hz higher).
int toneFrequency(int channel);

// The four-byte header of a voice frame carrying payloadBytes bytes.
QByteArray voiceFrameHeader(int payloadBytes);

class VoiceEncoder {
public:
    VoiceEncoder();
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder&) = delete;
    VoiceEncoder& operator=(const VoiceEncoder&) = delete;

    // Starts a tone of the given frequency in the given codec. False when libavcodec lacks it.
    bool open(VoiceCodec codec, int frequency);

    // The next 40 ms of the tone as one voice frame; withHeader false leaves out the header.
    bool nextFrame(QByteArray* frame, bool withHeader = true);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace samplegen
