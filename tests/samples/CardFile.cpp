// Plain parsing of the sample card's recording files and libavcodec decoding for the tests.
#include "CardFile.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

namespace {

// Parses a recording file by walking its bytes, and turns compressed video into pictures.
// CardFile::load reads the whole file, and the version in its header picks one of two parsers;
// both cut out the header, channel table and index by position, then step from frame to frame by
// the stored lengths. A wrong sync word or a length past the end makes the load fail. VideoDecoder
// must be opened before it decodes, and flush comes last because it starts draining.
constexpr uint32_t kMagic = 0x5AFACADA;
constexpr uint32_t kSync1 = 0x55667788;
constexpr uint32_t kSync2 = 0x11223344;
constexpr uint32_t kEndWord = 0x88888888;
constexpr int kSingleHeader = 48;
constexpr int kIndexBlock = 28800;
constexpr int kAlarmBytes = 43200;
constexpr int kPerChannelIndexArea = 28840;

bool hasAlarmTable(uint32_t version)
{
    return version == 0x502 || version == 0x503 || version == 0x600;
}

// The areas follow one another, and their sizes depend on the channel count. With 4 channels and
// version 0x502 the index starts at 48 + 32 = 80, the alarm table at 115280 and the frames at
// 158480.
bool loadSingle(CardFile& f, const QByteArray& bytes)
{
    f.header = bytes.left(kSingleHeader);
    f.channelEntries = static_cast<uint8_t>(bytes[f.version == 0x500 ? 44 : 42]);
    const int n = f.channelEntries;
    f.channelTable = bytes.mid(kSingleHeader, 8 * n);
    f.index = bytes.mid(kSingleHeader + 8 * n, kIndexBlock * n);
    int pos = kSingleHeader + 8 * n + kIndexBlock * n;
    if (hasAlarmTable(f.version)) {
        f.alarmTable = bytes.mid(pos, kAlarmBytes);
        pos += kAlarmBytes;
    }
    constexpr int kFrameHeader = 24;
    while (pos + kFrameHeader <= bytes.size()) {
        const uint32_t s1 = readU32(bytes, pos), s2 = readU32(bytes, pos + 4);
        // Tested before the sync words, since the end marker would fail that check.
        if (s1 == kEndWord && s2 == kEndWord) {
            f.endMarker = true;
            return true;
        }
        if (s1 != kSync1 || s2 != kSync2)
            return false;
        CardFrame frame;
        frame.offset = static_cast<uint64_t>(pos);
        // Type and channel share one byte: 0x12 is type 1 on channel 2. The cast keeps values from
        // 0x80 up from sign-extending in the shift.
        frame.type = static_cast<uint8_t>(bytes[pos + 8]) >> 4;
        frame.channel = static_cast<uint8_t>(bytes[pos + 8]) & 0x0F;
        frame.kind = static_cast<uint8_t>(bytes[pos + 9]);
        const uint32_t length = readU32(bytes, pos + 12);
        frame.timestamp = readU64(bytes, pos + 16);
        pos += kFrameHeader;
        // Compared unsigned before the cast to int, so a huge length is refused instead of turning
        // negative.
        if (length > static_cast<uint32_t>(bytes.size() - pos))
            return false;
        frame.payload = bytes.mid(pos, static_cast<int>(length));
        pos += static_cast<int>(length);
        f.frames.push_back(std::move(frame));
    }
    // Without an end marker the last frame must end exactly at the end of the file; leftover bytes
    // mean failure.
    return pos == bytes.size();
}

bool loadPerChannel(CardFile& f, const QByteArray& bytes)
{
    const int headerBytes = f.version == 0x800 ? 49 : 48;
    f.header = bytes.left(headerBytes);
    f.channelEntries = 1;
    f.channelTable = bytes.mid(headerBytes, 8);
    // Byte 43 counts extra bytes between the channel table and the index; with 0 in a 48-byte
    // header the frames start at 28896.
    const int extra = static_cast<uint8_t>(bytes[43]);
    f.index = bytes.mid(headerBytes + 8 + extra, kPerChannelIndexArea);
    int pos = headerBytes + 8 + extra + kPerChannelIndexArea;
    constexpr int kFrameHeader = 18;
    while (pos + kFrameHeader <= bytes.size()) {
        if (readU32(bytes, pos) != kSync1 || readU32(bytes, pos + 4) != kSync2)
            return false;
        CardFrame frame;
        frame.offset = static_cast<uint64_t>(pos);
        frame.timestamp = readU32(bytes, pos + 8);
        const uint32_t length = readU32(bytes, pos + 12);
        frame.type = static_cast<uint8_t>(bytes[pos + 16]);
        frame.kind = static_cast<uint8_t>(bytes[pos + 17]);
        pos += kFrameHeader;
        if (length > static_cast<uint32_t>(bytes.size() - pos))
            return false;
        frame.payload = bytes.mid(pos, static_cast<int>(length));
        pos += static_cast<int>(length);
        f.frames.push_back(std::move(frame));
    }
    return pos == bytes.size();
}

}  // namespace

uint32_t readU32(const QByteArray& b, int o)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + o;
    // Little-endian. The top byte is widened first because shifting it as an int could reach the
    // sign bit. The caller must keep offset + 4 within the array.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t readU16(const QByteArray& b, int o)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + o;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint64_t readU64(const QByteArray& b, int o)
{
    return readU32(b, o) | (static_cast<uint64_t>(readU32(b, o + 4)) << 32);
}

// Call it on a new CardFile: frames are appended and endMarker is not reset.
bool CardFile::load(const QString& filePath)
{
    path = filePath;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The size check covers the fixed header offsets the parsers read, up to byte 44.
    if (bytes.size() < 100 || readU32(bytes, 0) != kMagic)
        return false;
    version = readU32(bytes, 4);
    durationField = readU32(bytes, 28);
    if (isSingleFileVersion(version))
        return loadSingle(*this, bytes);
    if (version >= 0x700 && version <= 0x800)
        return loadPerChannel(*this, bytes);
    return false;
}

struct VideoDecoder::State {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    ~State()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }

    void collect(std::vector<DecodedPicture>& out)
    {
        // Stops at the first nonzero result, whether the decoder needs more input, is drained or
        // failed.
        while (avcodec_receive_frame(context, frame) == 0) {
            DecodedPicture p;
            p.width = frame->width;
            p.height = frame->height;
            p.luma.resize(static_cast<size_t>(p.width) * p.height);
            p.image = QImage(p.width, p.height, QImage::Format_RGB32);
            for (int y = 0; y < p.height; ++y) {
                // linesize may be wider than the picture, so rows are addressed through it. Chroma
                // is halved both ways: pixel (5, 3) uses chroma sample (2, 1).
                const uint8_t* ly = frame->data[0] + y * frame->linesize[0];
                const uint8_t* lu = frame->data[1] + (y / 2) * frame->linesize[1];
                const uint8_t* lv = frame->data[2] + (y / 2) * frame->linesize[2];
                std::copy(ly, ly + p.width, p.luma.begin() + static_cast<long>(y) * p.width);
                QRgb* line = reinterpret_cast<QRgb*>(p.image.scanLine(y));
                for (int x = 0; x < p.width; ++x) {
                    // Limited-range YUV to RGB with factors scaled by 256: luma 235 with neutral
                    // chroma gives (298 * 219 + 128) >> 8 = 255.
                    const int c = ly[x] - 16, d = lu[x / 2] - 128, e = lv[x / 2] - 128;
                    line[x] = qRgb(std::clamp((298 * c + 409 * e + 128) >> 8, 0, 255),
                                   std::clamp((298 * c - 100 * d - 208 * e + 128) >> 8, 0, 255),
                                   std::clamp((298 * c + 516 * d + 128) >> 8, 0, 255));
                }
            }
            out.push_back(std::move(p));
            av_frame_unref(frame);
        }
    }
};

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::open(bool h265)
{
    const AVCodec* codec = avcodec_find_decoder(h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    if (!codec)
        return false;
    auto s = std::make_unique<State>();
    s->context = avcodec_alloc_context3(codec);
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (!s->context || !s->packet || !s->frame)
        return false;
    s->context->thread_count = 1;
    if (avcodec_open2(s->context, codec, nullptr) < 0)
        return false;
    // Stored only once everything worked, so a failed open leaves state_ as it was.
    state_ = std::move(s);
    return true;
}

bool VideoDecoder::decode(const QByteArray& accessUnit, std::vector<DecodedPicture>& out)
{
    if (!state_)
        return false;
    // libavcodec reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the data: pad with zeros.
    if (av_new_packet(state_->packet, accessUnit.size()) < 0)
        return false;
    std::copy(accessUnit.begin(), accessUnit.end(), state_->packet->data);
    const int sent = avcodec_send_packet(state_->context, state_->packet);
    // Released before the result is checked, so both paths leave the packet reusable.
    av_packet_unref(state_->packet);
    if (sent < 0)
        return false;
    state_->collect(out);
    return true;
}

void VideoDecoder::flush(std::vector<DecodedPicture>& out)
{
    if (!state_)
        return;
    // A null packet starts draining; later decode calls are refused.
    avcodec_send_packet(state_->context, nullptr);
    state_->collect(out);
}
