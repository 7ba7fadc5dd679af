// VideoDecoder: one channel's H.264 / H.265 decoder on libavcodec's send-packet / receive-frame
// interface. Every payload is copied into a packet buffer that carries the zeroed padding the
// decoder may read past the data, and every picture comes out as planar 4:2:0 of the picture's own
// size (other pixel layouts are converted with libswscale), so whoever draws it never reads past
// a plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;

// A decoded picture in planar 4:2:0: plane 0 is Y (width x height), planes 1 and 2 are U and V
// ((width + 1) / 2 x (height + 1) / 2). Valid only during the callback that receives it.
struct Yuv420Picture {
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int pitches[3] = {0, 0, 0};
    int width = 0;
    int height = 0;
};

class VideoDecoder {
public:
    // A unit carries at most this many payload bytes; longer payloads are dropped.
    static constexpr size_t kMaxPayload = 512000;
    // libavcodec's codec ids of the two video codecs the recordings carry.
    static constexpr int kCodecIdH264 = 27;
    static constexpr int kCodecIdHevc = 173;

    VideoDecoder() = default;
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Finds and opens the decoder (H.265 when h265 is true, else H.264) and allocates the packet
    // buffer. False when no decoder is found or it cannot be opened.
    bool open(bool h265);
    void close();
    // Forgets the pictures in progress (after a seek, the next frame starts a new group).
    void flush();
    bool isOpen() const { return context_ != nullptr; }
    // The libavcodec codec id of the open decoder (0 when closed).
    int codecId() const;

    enum class Result { Decoded, Rejected, Refused };
    // Decodes one access unit and calls onPicture for every picture the decoder gives back.
    // Refused: empty payload, payload above kMaxPayload, or decoder not open (nothing sent).
    // Rejected: the decoder did not take the packet (the frame is skipped).
    Result decode(const uint8_t* payload, size_t length,
                  const std::function<void(const Yuv420Picture&)>& onPicture);

private:
    bool pictureOf(const AVFrame* frame, Yuv420Picture& out);

    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    // The payload handed to the decoder, kMaxPayload plus the decoder's padding; left uninitialised
    // (every decode writes the payload and zeroes the padding behind it), so that opening a channel
    // does not fault in pages it may never use.
    std::unique_ptr<uint8_t[]> packetBuffer_;
    // Conversion of pictures that are not planar 4:2:0 of 8 bits.
    SwsContext* scaler_ = nullptr;
    std::vector<uint8_t> converted_;
};
