// The user's interface language taken from the locale the process runs in.
#include "platform/UiLanguageId.h"

#include <QStringList>

QLocale::Language userInterfaceLanguage()
{
    const QLocale locale;
    const QStringList preferred = locale.uiLanguages();
    if (preferred.isEmpty())
        return locale.language();
    const QLocale first(preferred.first());
    // An entry Qt does not know gives the C locale; the locale's own language is better then.
    return first.language() == QLocale::C ? locale.language() : first.language();
}
