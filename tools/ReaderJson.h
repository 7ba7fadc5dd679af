// Helpers shared by the vexa subcommands that open recordings (info, frames, repair): option
// parsing, JSON text and the description of an open reader.
#pragma once

#include <QByteArray>
#include <QString>

class QFileReader;

namespace readerjson {

// A JSON string literal (quotes included) of text.
QByteArray quoted(const QString& text);
// The reader's class name without its "QFileReader" prefix, e.g. "V502".
QString formatName(const QFileReader& reader);
// The one-object description printed by `vexa info`.
QByteArray describe(const QFileReader& reader);
// Parses a whole decimal int; false when text is not one.
bool parseInt(const char* text, int& value);
// Debug output of the readers goes to stderr only when asked for.
void quietReaderLog();

}  // namespace readerjson
