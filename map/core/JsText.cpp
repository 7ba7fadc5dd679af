// Escaping of text for JavaScript string literals and for the HTML of marker labels.
#include "map/core/JsText.h"

#include <QRegularExpression>

namespace {

QString unicodeEscape(ushort code)
{
    return QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
}

}  // namespace

QString jsStringText(const QString& s)
{
    QString out;
    out.reserve(s.size() + 8);
    for (const QChar c : s) {
        const ushort code = c.unicode();
        switch (code) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '<':
            out += unicodeEscape(code);
            break;
        // Older JavaScript engines take these two as line ends, which would break off the literal.
        case 0x2028:
        case 0x2029:
            out += unicodeEscape(code);
            break;
        default:
            if (code < 0x20 || code == 0x7F)
                out += unicodeEscape(code);
            else
                out += c;
        }
    }
    return out;
}

QString jsString(const QString& s)
{
    return QLatin1Char('\'') + jsStringText(s) + QLatin1Char('\'');
}

QString markerLabelText(const QString& name)
{
    return name.toHtmlEscaped();
}

QString jsPointArguments(const QString& point)
{
    static const QRegularExpression numbers(
        QStringLiteral("^ *[-+]?[0-9]+(\\.[0-9]+)? *, *[-+]?[0-9]+(\\.[0-9]+)? *$"));
    // "12.5,-3" is returned unchanged and so becomes two arguments; "1e5,2" does not match, as
    // exponents are not accepted, and becomes one quoted string.
    if (point.isEmpty() || numbers.match(point).hasMatch())
        return point;
    return jsString(point);
}

bool isJsIdentifier(const QString& text)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    return identifier.match(text).hasMatch();
}

QString htmlAttributeText(const QString& address)
{
    return address.toHtmlEscaped();
}
