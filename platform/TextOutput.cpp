// Valid UTF-8 out of text that may hold lone surrogates.
#include "platform/TextOutput.h"

QString withReplacementCharacters(const QString& text)
{
    QString out = text;
    const int size = out.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < size && out.at(i + 1).isLowSurrogate()) {
            ++i;  // a pair: one character outside the basic plane
            continue;
        }
        if (c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QByteArray utf8Text(const QString& text)
{
    return withReplacementCharacters(text).toUtf8();
}
