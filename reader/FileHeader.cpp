// The shared start of the file headers and the channel description.
#include "reader/FileHeader.h"

#include "reader/ByteReader.h"

#include <cstring>

// Reads the fields in their stored order and checks once at the end, since ByteReader keeps any
// earlier failure; the magic is not compared here.
bool FileHeaderStart::parse(ByteReader& in)
{
    magic = in.u32();
    version = in.u32();
    in.bytes(text, sizeof text);
    duration = in.u32();
    headerValue = in.u32();
    return in.ok();
}

QString FileHeaderStart::name() const
{
    // The length is bounded because a name that fills all 20 bytes has no NUL.
    return QString::fromLocal8Bit(text, int(strnlen(text, sizeof text)));
}

void FileHeaderStart::fillFileInfo(FileInfoRecord& info) const
{
    std::memset(&info, 0, sizeof info);
    // The record's text field sets the length, so it must not be larger than text.
    std::memcpy(info.text, text, sizeof info.text);
    info.duration = duration;
    info.headerValue = headerValue;
}

bool ChannelEntry::parse(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    number = in.u8();
    frameRate = in.u8();
    present = in.u8();
    audioFlag = in.u8();
    width = in.u16();
    height = in.u16();
    return in.ok();
}
