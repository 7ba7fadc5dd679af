// createFileReader: reads a file's signature once and makes the reader class of the format version
// it names; createChannelReaders opens every channel of a file with one open of it.
#include "reader/QFileReader.h"

#include "reader/ByteReader.h"
#include "reader/FrameDemuxer.h"
#include "reader/QFileReaderV120.h"
#include "reader/QFileReaderV400.h"
#include "reader/QFileReaderV401.h"
#include "reader/QFileReaderV402.h"
#include "reader/QFileReaderV500.h"
#include "reader/QFileReaderV501.h"
#include "reader/QFileReaderV502.h"
#include "reader/QFileReaderV503.h"
#include "reader/QFileReaderV510.h"
#include "reader/QFileReaderV600.h"
#include "reader/QFileReaderV700.h"
#include "reader/QFileReaderV710.h"
#include "reader/QFileReaderV720.h"
#include "reader/QFileReaderV730.h"
#include "reader/QFileReaderV740.h"
#include "reader/QFileReaderV800.h"

#include <QLocale>
#include <QLoggingCategory>

#include <memory>
#include <new>

namespace {

// Why files were refused, for whoever turns it on (QT_LOGGING_RULES="vexa.reader.refusal.debug=true").
Q_LOGGING_CATEGORY(lcReaderRefusal, "vexa.reader.refusal", QtWarningMsg)

using ReaderMaker = QFileReader* (*)(int channel);

template <typename Reader>
QFileReader* make(int channel)
{
    return new (std::nothrow) Reader(channel);
}

// The reader classes with the format table's row of each, newest first: a version word is
// looked up here, and the first class whose row accepts it reads the file.
struct ReaderClass {
    const FormatTraits* traits;
    ReaderMaker make;
};
const ReaderClass kReaderClasses[] = {
    {&formats::kV800, make<QFileReaderV800>}, {&formats::kV740, make<QFileReaderV740>},
    {&formats::kV730, make<QFileReaderV730>}, {&formats::kV720, make<QFileReaderV720>},
    {&formats::kV710, make<QFileReaderV710>}, {&formats::kV700, make<QFileReaderV700>},
    {&formats::kV600, make<QFileReaderV600>}, {&formats::kV510, make<QFileReaderV510>},
    {&formats::kV503, make<QFileReaderV503>}, {&formats::kV502, make<QFileReaderV502>},
    {&formats::kV501, make<QFileReaderV501>}, {&formats::kV500, make<QFileReaderV500>},
    {&formats::kV402, make<QFileReaderV402>}, {&formats::kV401, make<QFileReaderV401>},
    {&formats::kV400, make<QFileReaderV400>}, {&formats::kV120, make<QFileReaderV120>},
};

QString number(uint64_t value)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(qulonglong(value));
}

// The reader class of the file's format version, from its first eight bytes; null with the
// reason when the file carries no recording signature or a version no class reads.
const ReaderClass* readerClassOf(RecordingFile& file, QString& why)
{
    uint8_t bytes[kSignatureSize];
    if (file.read(0, bytes, sizeof bytes) < int64_t(sizeof bytes)) {
        why = QStringLiteral("the file is %1 bytes long, too short for a recording")
                  .arg(number(uint64_t(file.size())));
        return nullptr;
    }
    ByteReader in(bytes, sizeof bytes);
    const uint32_t magic = in.u32();
    const uint32_t version = in.u32();
    if (magic != kRecordingMagic) {
        const QByteArray found = QByteArray(reinterpret_cast<const char*>(bytes), 4).toHex(' ').toUpper();
        why = QStringLiteral("no recording signature: the file begins %1, not DA CA FA 5A")
                  .arg(QString::fromLatin1(found));
        return nullptr;
    }
    for (const ReaderClass& c : kReaderClasses) {
        if (c.traits->acceptsVersion(version))
            return &c;
    }
    why = QStringLiteral("unknown format version 0x%1").arg(version, 0, 16);
    return nullptr;
}

QFileReader* refused(const QString& path, const QString& why, QString* refusal)
{
    qCDebug(lcReaderRefusal, "%s: %s", qUtf8Printable(path), qUtf8Printable(why));
    if (refusal)
        *refusal = why;
    return nullptr;
}

}  // namespace

QFileReader* createFileReader(const QString& path, int channel, bool writable, QString* refusal)
{
    QString why;
    std::shared_ptr<RecordingFile> file = RecordingFile::open(path, writable, &why);
    if (!file)
        return refused(path, why, refusal);
    return createFileReader(file, channel, refusal);
}

QFileReader* createFileReader(const std::shared_ptr<RecordingFile>& file, int channel, QString* refusal,
                              const std::shared_ptr<FrameDemuxer>& demuxer)
{
    if (!file)
        return refused(QString(), QStringLiteral("the file is not open"), refusal);
    QString why;
    const ReaderClass* readerClass = readerClassOf(*file, why);
    if (!readerClass)
        return refused(file->path(), why, refusal);
    std::unique_ptr<QFileReader> reader(readerClass->make(channel));
    if (!reader)
        return refused(file->path(), QStringLiteral("out of memory"), refusal);
    // The H.265 flag comes from the format table, never from the file.
    reader->setH265(reader->traits().video == VideoCodec::H265);
    if (!reader->attach(file, demuxer))
        return refused(file->path(), reader->refusal(), refusal);
    if (refusal)
        refusal->clear();
    return reader.release();
}

std::vector<std::unique_ptr<QFileReader>> createChannelReaders(const QString& path, QString* refusal)
{
    std::vector<std::unique_ptr<QFileReader>> readers;
    const std::unique_ptr<QFileReader> first(createFileReader(path, 0, false, refusal));
    if (!first)
        return readers;
    for (int i = 0; i < first->channelCount(); ++i) {
        const int channel = first->channelAt(i);
        if (channel <= 0)
            continue;
        std::unique_ptr<QFileReader> reader(
            createFileReader(first->file(), channel, nullptr, first->demuxer()));
        if (reader)
            readers.push_back(std::move(reader));
    }
    return readers;
}
