// A file's SHA-256, read through Qt's hash.
#include "FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

namespace testsupport {

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

}  // namespace testsupport
