// The SHA-256 of a file's bytes, for tests that show a file was left as it was.
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// The digest in hexadecimal; empty when the file cannot be read.
QByteArray sha256Of(const QString& path);

}  // namespace testsupport
