// Test helper: a recording file's bytes with little-endian field access, and a temporary
// folder to write recordings into.
#pragma once

#include "tools/recwriter/RecordingWriter.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

struct FileBytes {
    QByteArray data;

    static FileBytes load(const QString& path)
    {
        QFile file(path);
        FileBytes bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes.data = file.readAll();
        return bytes;
    }

    uint64_t le(int64_t offset, int width) const
    {
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) {
            if (offset + i >= data.size())
                return 0xDEADBEEFDEADBEEFull;  // never a field value in these tests
            value = (value << 8) | static_cast<uint8_t>(data[static_cast<int>(offset + i)]);
        }
        return value;
    }
    uint8_t u8(int64_t offset) const { return static_cast<uint8_t>(le(offset, 1)); }
    uint16_t u16(int64_t offset) const { return static_cast<uint16_t>(le(offset, 2)); }
    uint32_t u32(int64_t offset) const { return static_cast<uint32_t>(le(offset, 4)); }
    uint64_t u64(int64_t offset) const { return le(offset, 8); }
    QByteArray mid(int64_t offset, int size) const { return data.mid(static_cast<int>(offset), size); }
    int64_t size() const { return data.size(); }
};

// Writes a recording into a fresh temporary folder and loads its first file.
struct WrittenRecording {
    QTemporaryDir dir;
    recwriter::WriteResult result;
    QStringList paths;

    bool write(const recwriter::RecordingSpec& spec, const recwriter::FrameSource& source = {})
    {
        paths = recwriter::recordingPaths(spec, dir.path(), QStringLiteral("rec"));
        return source ? recwriter::writeRecording(spec, paths, source, &result)
                      : recwriter::writeRecording(spec, paths, &result);
    }
    FileBytes bytes(int file = 0) const { return FileBytes::load(paths.value(file)); }
};
