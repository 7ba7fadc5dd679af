// Qt's translation files, loaded into one translator of the application.
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator>& installedTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

bool installQtTranslations(const QLocale& locale)
{
    std::unique_ptr<QTranslator>& installed = installedTranslator();
    // The earlier translator goes first, so a change from German to English, or a failed load,
    // leaves none installed.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // Qt's built-in texts are already English; false means no translator is in use.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return false;
    auto translator = std::make_unique<QTranslator>();
    // For de_DE this tries qtbase_de_DE.qm, then qtbase_de.qm.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // The application does not own an installed translator, so the static pointer keeps it alive.
    installed = std::move(translator);
    return true;
}
