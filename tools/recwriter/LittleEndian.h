// Little-endian byte building for the recording writer: appends and overwrites fixed-width
// integers in a QByteArray, the way every recording layout stores them.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace recwriter {

// Appends value as `width` little-endian bytes.
inline void appendLe(QByteArray& bytes, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void appendU8(QByteArray& bytes, uint8_t value)
{
    appendLe(bytes, value, 1);
}
inline void appendU16(QByteArray& bytes, uint16_t value)
{
    appendLe(bytes, value, 2);
}
inline void appendU32(QByteArray& bytes, uint32_t value)
{
    appendLe(bytes, value, 4);
}
inline void appendU64(QByteArray& bytes, uint64_t value)
{
    appendLe(bytes, value, 8);
}

// Overwrites `width` bytes at offset; the array must already hold them.
inline void putLe(QByteArray& bytes, int offset, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void putU8(QByteArray& bytes, int offset, uint8_t value)
{
    putLe(bytes, offset, value, 1);
}
inline void putU16(QByteArray& bytes, int offset, uint16_t value)
{
    putLe(bytes, offset, value, 2);
}
inline void putU32(QByteArray& bytes, int offset, uint32_t value)
{
    putLe(bytes, offset, value, 4);
}
inline void putU64(QByteArray& bytes, int offset, uint64_t value)
{
    putLe(bytes, offset, value, 8);
}

// Copies text into a fixed field of `width` bytes at offset, cut or NUL-padded.
inline void putText(QByteArray& bytes, int offset, const QByteArray& text, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = i < text.size() ? text[i] : '\0';
}

}  // namespace recwriter
