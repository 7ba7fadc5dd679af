// Reading a small file of settings or page content whole, without ever waiting on what is not a
// plain file: a FIFO (which would block the open until a writer comes), a device (which may never
// end), a directory, or a file far larger than any file of its kind.
#pragma once

#include <QByteArray>
#include <QString>

// Reads the file at path whole into bytes. Refuses, with the reason in English in error, anything
// that is not a regular file once opened (links are followed) and any file of more than maxBytes.
// The file is opened without waiting for a writer and checked on the opened descriptor, so a path
// replaced between the check and the read cannot slip another kind of file in.
bool readSmallFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error);
