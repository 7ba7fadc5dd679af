// Text put into the scripts and pages the player writes: JavaScript string literals and HTML.
#pragma once

#include <QString>

// The text of a JavaScript string literal holding s, without the quotes around it. It can stand
// between single or double quotes, in a script run in the page or inline in the page's HTML:
// backslashes, both quote characters, line ends (also U+2028 and U+2029), other control
// characters and '<' (so that no "</script>" or "<!--" can appear) are written as escapes.
QString jsStringText(const QString& s);

// s between single quotes, escaped as above.
QString jsString(const QString& s);

// The text the map shows as a marker's label: the page sets labels as HTML, so a name is
// written with HTML's escapes and shows exactly as it is, whatever characters it holds.
QString markerLabelText(const QString& name);

// The arguments of an API point constructor for a "longitude,latitude" text: the text itself when
// it is two decimal numbers (optionally signed, with spaces around the comma), nothing for an
// empty text, and otherwise the whole text as one string literal, which makes no point but can
// run no code.
QString jsPointArguments(const QString& point);

// Whether text can stand as a JavaScript identifier (letters, digits, '_' and '$', not starting
// with a digit), such as the API namespace written before every API class.
bool isJsIdentifier(const QString& text);

// An address in an HTML attribute between double quotes: its characters with HTML's escapes.
QString htmlAttributeText(const QString& address);
