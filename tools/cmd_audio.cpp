// `vexa audio [--channel N] [--g726] FILE OUT.wav`: decodes the audio frames of one channel of a
// recording (N is the channel's number, as `vexa frames` takes it; the first channel without it)
// with the player's voice engine, choosing the decoder by the reader's audio type as the player
// does (--g726 stands for the player's G.726 mode setting), and writes the samples in order as an
// 8000 Hz mono 16-bit WAV file. Frames that do not decode are left out and counted on stderr.
#include "Command.h"
#include "CommandLine.h"
#include "ReaderJson.h"
#include "RecordingOpen.h"

#include "platform/VoiceDecoderStates.h"
#include "platform/VoiceEngine.h"
#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <QSaveFile>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* kUsage = "usage: vexa audio [--channel N] [--g726] FILE OUT.wav\n";

constexpr uint32_t kSampleRate = 8000;
constexpr uint16_t kBitsPerSample = 16;
// The decoder's input area: frames with a longer payload are not decoded, as in the player.
constexpr uint32_t kMaxVoicePayload = 40960;
// What the data chunk of a WAV file can hold (its size field is 32 bits).
constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

struct AudioOptions {
    int channel = 0;
    bool g726Mode = false;
    const char* path = nullptr;
    const char* outPath = nullptr;
};

bool parseOptions(int argc, char** argv, AudioOptions& o)
{
    const auto operand = [&o](const char* word) {
        if (o.outPath)
            return false;
        (o.path ? o.outPath : o.path) = word;
        return true;
    };
    const int end = endOfOptions(argc, argv);
    for (int i = 1; i < end; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--channel") == 0 && i + 1 < end) {
            if (!readerjson::parseInt(argv[++i], o.channel) || o.channel < 0)
                return false;
        } else if (std::strcmp(word, "--g726") == 0) {
            o.g726Mode = true;
        } else if (word[0] == '-' || !operand(word)) {
            return false;
        }
    }
    for (int i = end + 1; i < argc; ++i) {
        if (!operand(argv[i]))
            return false;
    }
    return o.path && o.outPath;
}

struct DecodeCounts {
    int decoded = 0;
    int refused = 0;
};

void appendLe16(QByteArray& out, uint16_t value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void appendLe32(QByteArray& out, uint32_t value)
{
    appendLe16(out, uint16_t(value & 0xFFFF));
    appendLe16(out, uint16_t(value >> 16));
}

QByteArray wavHeader(uint32_t dataBytes)
{
    QByteArray h;
    h.append("RIFF");
    appendLe32(h, 36 + dataBytes);
    h.append("WAVEfmt ");
    appendLe32(h, 16);
    appendLe16(h, 1);  // PCM
    appendLe16(h, 1);  // mono
    appendLe32(h, kSampleRate);
    appendLe32(h, kSampleRate * kBitsPerSample / 8);
    appendLe16(h, kBitsPerSample / 8);
    appendLe16(h, kBitsPerSample);
    h.append("data");
    appendLe32(h, dataBytes);
    return h;
}

// Decodes one audio frame record into pcm (little-endian 16-bit); false when it does not decode.
bool decodeFrame(const QMemUnit& unit, HiVoiceState& state, std::vector<int16_t>& samples, QByteArray& pcm)
{
    FrameHeader header;
    if (!decodeRecordHeader(unit, header) || header.length > kMaxVoicePayload ||
        header.length > unit.payload().size)
        return false;
    auto length = static_cast<uint16_t>(header.length);
    if (HI_VOICE_DecodeFrame(&state, unit.payload().data, samples.data(), &length) != HI_VOICE_OK)
        return false;
    for (uint16_t i = 0; i < length; ++i)
        appendLe16(pcm, static_cast<uint16_t>(samples[i]));
    return true;
}

// Reads the channel's frames in file order and decodes its audio frames into pcm.
DecodeCounts decodeRecording(QFileReader& reader, int mode, QByteArray& pcm)
{
    DecodeCounts counts;
    HiVoiceState state;
    HI_VOICE_DecReset(&state, mode);
    std::vector<int16_t> samples(HI_VOICE_MAX_SAMPLES);
    for (;;) {
        QMemUnit* raw = nullptr;
        const bool got = reader.readFrame(0, &raw, false);
        std::unique_ptr<QMemUnit> unit(raw);
        if (!got || !unit || !unit->data)
            break;
        FrameHeader header;
        if (!decodeRecordHeader(*unit, header) || header.type() != FrameAudio)
            continue;
        if (uint64_t(pcm.size()) + 2 * HI_VOICE_MAX_SAMPLES > kMaxWavDataBytes ||
            !decodeFrame(*unit, state, samples, pcm))
            ++counts.refused;
        else
            ++counts.decoded;
    }
    return counts;
}

bool writeWav(const char* path, const QByteArray& pcm)
{
    QSaveFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray header = wavHeader(uint32_t(pcm.size()));
    if (file.write(header) != header.size() || file.write(pcm) != pcm.size())
        return false;
    return file.commit();
}

int runAudio(int argc, char** argv)
{
    AudioOptions o;
    if (!parseOptions(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return ExitUsage;
    }
    readerjson::quietReaderLog();
    std::unique_ptr<QFileReader> reader = recordingopen::openRecording(o.path, o.channel);
    if (!reader)
        return ExitBadFile;
    const int mode = voiceModeOfAudioType(reader->audioType(), o.g726Mode);
    QByteArray pcm;
    const DecodeCounts counts = decodeRecording(*reader, mode, pcm);
    if (!writeWav(o.outPath, pcm)) {
        std::fprintf(stderr, "cannot write %s\n", o.outPath);
        return ExitBadFile;
    }
    if (counts.refused > 0)
        std::fprintf(stderr, "%d audio frames could not be decoded and were left out\n", counts.refused);
    std::printf("{\"mode\":%d,\"frames\":%d,\"refused\":%d,\"samples\":%d}\n", mode, counts.decoded,
                counts.refused, int(pcm.size() / 2));
    return ExitOk;
}

const VexaCommandRegistration kRegistration({
    "audio",
    "[--channel N] [--g726] FILE OUT.wav",
    "decodes one channel's audio of a recording into an 8000 Hz mono WAV file",
    runAudio,
});

}  // namespace
