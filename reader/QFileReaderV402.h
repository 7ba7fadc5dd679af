// QFileReaderV402: version 0x402 of the one-channel format; 24-byte frame headers, a stricter
// index, resynchronisation while looking for the first key frame, and text GPS payloads handed
// out as decoded GPS records.
#pragma once

#include "reader/QFileReaderV400.h"

class QFileReaderV402 : public QFileReaderV400 {
public:
    explicit QFileReaderV402(int channel);

    void fixFile() override;

    // Largest gap between successive index offsets that this version accepts.
    static constexpr uint32_t kMaxIndexGap = 2000000;
    // How far the search for the first key frame resynchronises byte by byte before giving up.
    static constexpr int64_t kMaxResyncBytes = 4 * 1024 * 1024;

protected:
    uint32_t fileVersion() const override;
    FrameLayout frameLayout() const override;
    void buildIndex(const std::vector<IndexEntry>& stored) override;
    bool findStartFrame(FrameHeader& start) override;
    void adjustPayload(const FrameHeader& header, QMemUnit& unit) override;
};
