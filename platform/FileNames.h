// File names as the host stores them. Linux file names are bytes; cards written by recorders hold
// folder and file names in the local code page of the recorder (vehicle labels in GBK), which
// are not UTF-8. Qt turns such bytes into U+FFFD when it decodes a name, so the path it encodes
// again no longer names the file.
//
// useByteExactFileNames makes every QString path of the process stand for its bytes exactly:
// the locale's text codec becomes UTF-8 in which each byte that is not part of a valid UTF-8
// sequence is kept as the lone surrogate U+DC80..U+DCFF and written back as that byte. Valid
// UTF-8 reads as before. Such a path is fit for QFile, QDir and the readers, not for the eye:
// readableFileName shows it.
#pragma once

#include <QString>

// Installs the byte-exact codec as the codec of the locale (once; later calls do nothing). Call
// at start-up, before any path is decoded.
void useByteExactFileNames();

// The path as a user should read it: the bytes that are not UTF-8 decoded as GB18030 (a superset
// of GBK, the recorders' code page); bytes that are not GB18030 either are shown as \xNN.
QString readableFileName(const QString& path);
