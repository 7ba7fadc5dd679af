// createFileReader: tries every reader class, newest format first, and keeps the first whose open
// accepts the file; a refused file gets the reason of the format it claims to be.
#include "reader/QFileReader.h"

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

// The reader classes in the order they are tried: newest first.
const ReaderMaker kReaderMakers[] = {
    make<QFileReaderV800>, make<QFileReaderV740>, make<QFileReaderV730>, make<QFileReaderV720>,
    make<QFileReaderV710>, make<QFileReaderV700>, make<QFileReaderV600>, make<QFileReaderV510>,
    make<QFileReaderV503>, make<QFileReaderV502>, make<QFileReaderV501>, make<QFileReaderV500>,
    make<QFileReaderV402>, make<QFileReaderV401>, make<QFileReaderV400>, make<QFileReaderV120>,
};

}  // namespace

QFileReader* createFileReader(const QString& path, int channel, bool writable, QString* refusal)
{
    QString matched;  // the refusal of the last format whose signature the file carries
    QString last;
    for (ReaderMaker makeReader : kReaderMakers) {
        std::unique_ptr<QFileReader> reader(makeReader(channel));
        if (!reader) {
            last = QStringLiteral("out of memory");
            break;
        }
        // The H.265 flag comes from the format table, never from the file.
        reader->setH265(reader->traits().video == VideoCodec::H265);
        if (reader->open(path, writable)) {
            if (refusal)
                refusal->clear();
            return reader.release();
        }
        last = reader->refusal();
        if (reader->refusalStage_ == QFileReader::RefusalStage::Structure)
            matched = last;
        // A file that cannot be opened at all is refused alike by every format.
        if (reader->refusalStage_ == QFileReader::RefusalStage::FileAccess)
            break;
    }
    const QString why = matched.isEmpty() ? last : matched;
    qCDebug(lcReaderRefusal, "%s: %s", qUtf8Printable(path), qUtf8Printable(why));
    if (refusal)
        *refusal = why;
    return nullptr;
}
