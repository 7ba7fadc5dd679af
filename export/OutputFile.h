// The files an export writes are its own: each is created new, never through a link and never
// over a file that is there already, unless the user chose to replace existing files; then an
// existing regular file is removed first, while a link or anything else is still refused. A
// file the export removes again (one that holds nothing playable) is always one it created.
#pragma once

#include <QString>

// Creates the file for writing (O_CREAT | O_EXCL | O_NOFOLLOW). Returns its descriptor, or -1
// with the reason in why ("FILE: exists already", "FILE: No space left on device", ...).
int createOutputFile(const QString& path, bool replace, QString* why);

// The system's text of an error number ("No space left on device").
QString systemReason(int errorNumber);
