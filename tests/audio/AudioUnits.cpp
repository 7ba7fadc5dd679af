// Frame records, tones and reference decoding for the audio tests.
#include "AudioUnits.h"

#include "platform/VoiceEncoder.h"
#include "platform/VoiceEngine.h"
#include "reader/FrameRecord.h"

#include <algorithm>
#include <cmath>

namespace audiotest {

// Makes audio input for the tests and measures what comes back. tone gives samples, encodeFrames
// turns them into voice frames, and audioUnit wraps such bytes in a record for channel 1.
// decodeFrames and snrDb give the reference samples and their closeness to the source.
std::unique_ptr<QMemUnit> audioUnit(const QByteArray& bytes, int64_t declaredLength)
{
    FrameHeader header;
    header.sync1 = kSyncWord1;
    header.sync2 = kSyncWord2;
    header.typeChannel = uint8_t(FrameAudio << 4 | 1);
    // Only the header field follows declaredLength; the payload written is always all of bytes, so
    // a test can make the two disagree.
    header.length = declaredLength < 0 ? uint32_t(bytes.size()) : uint32_t(declaredLength);
    header.timestamp = 1000;
    auto unit = std::make_unique<QMemUnit>();
    encodeRecordHeader(header, unit->data);
    unit->writePayload(bytes.constData(), uint32_t(bytes.size()));
    return unit;
}

Pcm tone(int frequency, int peak, size_t count)
{
    Pcm pcm(count);
    const double pi = std::acos(-1.0);
    for (size_t i = 0; i < count; ++i)
        pcm[i] = int16_t(std::lround(peak * std::sin(2 * pi * frequency * double(i) / 8000.0)));
    return pcm;
}

std::vector<QByteArray> encodeFrames(int mode, const Pcm& pcm, size_t samplesPerFrame)
{
    std::vector<VoiceFrame> frames;
    std::vector<QByteArray> out;
    if (!encodeVoiceFrames(mode, pcm.data(), pcm.size(), samplesPerFrame, frames))
        return out;
    for (const VoiceFrame& frame : frames)
        out.push_back(QByteArray(reinterpret_cast<const char*>(frame.data()), int(frame.size())));
    return out;
}

Pcm decodeFrames(int mode, const std::vector<QByteArray>& frames)
{
    // One state serves all frames, since a codec may carry its state from one frame to the next.
    HiVoiceState state;
    HI_VOICE_DecReset(&state, mode);
    Pcm out;
    Pcm samples(HI_VOICE_MAX_SAMPLES);
    for (const QByteArray& frame : frames) {
        // Goes in as the frame's bytes and comes back as the sample count, so it is set afresh for
        // each frame.
        auto length = uint16_t(frame.size());
        if (HI_VOICE_DecodeFrame(&state, reinterpret_cast<const uint8_t*>(frame.constData()), samples.data(),
                                 &length) != HI_VOICE_OK)
            return Pcm();
        out.insert(out.end(), samples.begin(), samples.begin() + length);
    }
    return out;
}

double snrDb(const Pcm& source, const Pcm& decoded)
{
    const size_t count = std::min(source.size(), decoded.size());
    double signal = 0;
    double noise = 0;
    for (size_t i = 0; i < count; ++i) {
        signal += double(source[i]) * source[i];
        const double error = double(source[i]) - decoded[i];
        noise += error * error;
    }
    // The floor of 1 avoids dividing by zero and the logarithm of zero: empty or silent input
    // gives 0 dB.
    return 10 * std::log10(std::max(signal, 1.0) / std::max(noise, 1.0));
}

}  // namespace audiotest
