// Web addresses read strictly with QUrl.
#include "base/WebAddress.h"

#include <QUrl>

namespace {

void say(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

}  // namespace

bool isWebAddress(const QString& text, QString* why)
{
    // Tested first because QUrl has no error text for an empty address.
    if (text.isEmpty()) {
        say(why, QStringLiteral("empty"));
        return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        say(why, QStringLiteral("not an address: %1").arg(url.errorString()));
        return false;
    }
    const QString scheme = url.scheme().toLower();
    // A relative address such as "tiles/a.png" is valid to QUrl but has an empty scheme, so it
    // stops here.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        say(why, QStringLiteral("not an http or https address"));
        return false;
    }
    // "http:/x" gets this far: its scheme fits, yet it names no host.
    if (url.host().isEmpty()) {
        say(why, QStringLiteral("no host"));
        return false;
    }
    return true;
}

bool isTileAddressTemplate(const QString& text, QString* why)
{
    // Strict parsing refuses braces, so a copy is checked with sample values filled in:
    // "/{z}/{x}/{y}.png" becomes "/16/54831/26796.png". A placeholder outside these five keeps its
    // braces and is refused.
    QString sample = text;
    sample.replace(QLatin1String("{z}"), QLatin1String("16"))
        .replace(QLatin1String("{x}"), QLatin1String("54831"))
        .replace(QLatin1String("{y}"), QLatin1String("26796"))
        .replace(QLatin1String("{s}"), QLatin1String("a"))
        .replace(QLatin1String("{r}"), QLatin1String("@2x"));
    return isWebAddress(sample, why);
}
