// Text as the program writes it out (documents, printed lines). Names read from recordings and
// cards may hold bytes that are not UTF-8, which the byte-exact codec (platform/FileNames.h)
// keeps as lone surrogates; UTF-8 has no form for those, so they are written as U+FFFD, the
// replacement character, and the output stays valid UTF-8.
#pragma once

#include <QByteArray>
#include <QString>

// The text with every unpaired surrogate replaced by U+FFFD.
QString withReplacementCharacters(const QString& text);
// The text in UTF-8, unpaired surrogates written as U+FFFD.
QByteArray utf8Text(const QString& text);
