// createFileReader: tries every reader class, newest format first, and keeps the first whose open
// accepts the file.
#include "reader/QFileReader.h"

#include "reader/QFileReaderV400.h"
#include "reader/QFileReaderV401.h"
#include "reader/QFileReaderV402.h"
#include "reader/QFileReaderV500.h"
#include "reader/QFileReaderV501.h"
#include "reader/QFileReaderV502.h"
#include "reader/QFileReaderV503.h"
#include "reader/QFileReaderV510.h"
#include "reader/QFileReaderV600.h"
#include "reader/QFileReaderV120.h"
#include "reader/QFileReaderV700.h"
#include "reader/QFileReaderV710.h"
#include "reader/QFileReaderV720.h"
#include "reader/QFileReaderV730.h"
#include "reader/QFileReaderV740.h"
#include "reader/QFileReaderV800.h"

#include <memory>
#include <new>

namespace {

using ReaderMaker = QFileReader* (*)(int channel);

template <typename Reader>
QFileReader* make(int channel)
{
    return new (std::nothrow) Reader(channel);
}

// For the H.265 variant of the per-channel format: the flag is set before open.
template <typename Reader>
QFileReader* makeH265(int channel)
{
    QFileReader* reader = new (std::nothrow) Reader(channel);
    if (reader)
        reader->setH265(true);
    return reader;
}

// The reader classes in the order they are tried: newest first.
const ReaderMaker kReaderMakers[] = {
    make<QFileReaderV800>,
    make<QFileReaderV740>,
    make<QFileReaderV730>,
    makeH265<QFileReaderV720>,
    make<QFileReaderV710>,
    make<QFileReaderV700>,
    make<QFileReaderV600>,
    make<QFileReaderV510>,
    make<QFileReaderV503>,
    make<QFileReaderV502>,
    make<QFileReaderV501>,
    make<QFileReaderV500>,
    make<QFileReaderV402>,
    make<QFileReaderV401>,
    make<QFileReaderV400>,
    make<QFileReaderV120>,
};

} // namespace

QFileReader* createFileReader(const QString& path, int channel, bool writable)
{
    for (ReaderMaker makeReader : kReaderMakers) {
        std::unique_ptr<QFileReader> reader(makeReader(channel));
        if (!reader)
            return nullptr;
        if (reader->open(path, writable))
            return reader.release();
    }
    return nullptr;
}
