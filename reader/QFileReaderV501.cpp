// QFileReaderV501: the later multi-channel header layout (converted into the 0x500 layout in
// memory) and channel selection by channel number.
#include "reader/QFileReaderV501.h"

#include "reader/ByteReader.h"

#include <cstring>

QFileReaderV501::QFileReaderV501(int channel) : QFileReaderV500(channel)
{
}

uint32_t QFileReaderV501::fileVersion() const
{
    return 0x501;
}

bool QFileReaderV501::parseFileHeader(const uint8_t* bytes, size_t size)
{
    if (size < V500FileHeader::kSize)
        return false;
    std::memcpy(m_rawHeader, bytes, sizeof m_rawHeader);
    ByteReader in(bytes, size);
    V500FileHeader& h = m_fileHeaderV500;
    h.magic = in.u32();
    h.version = in.u32();
    in.bytes(h.text, sizeof h.text);
    h.duration = in.u32();
    h.headerValue = in.u32();
    h.value36 = in.u32();
    h.byte40 = in.u8();
    h.audioCode = in.u8();     // stored at 41 in this layout
    h.channelCount = in.u8();  // stored at 42
    in.skip(1);
    m_deviceWord = in.u16();
    in.skip(2);
    h.byte41 = 0;
    h.byte43 = 0;
    return in.ok();
}

void QFileReaderV501::selectChannel(const std::vector<ChannelEntry>& table)
{
    // The first present entry whose channel number matches; the channel stays the number asked.
    for (const ChannelEntry& entry : table) {
        if (entry.present && entry.number == m_channel) {
            m_selectedEntry = entry;
            return;
        }
    }
}

bool QFileReaderV501::isStartFrame(const FrameHeader& header) const
{
    return header.isVideo();
}

bool QFileReaderV501::isAuxFrame(const FrameHeader& header) const
{
    return header.channel() == 0 && header.type() != FrameVideo && header.type() != FrameAudio;
}

bool QFileReaderV501::setsNameFromHeader() const
{
    return false;
}

const char* QFileReaderV501::seekLogFormat() const
{
    return "dwTimeStamp = %d\r\n";
}

uint16_t QFileReaderV501::deviceType() const
{
    return m_deviceWord;
}
