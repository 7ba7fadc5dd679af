// Qt's own texts (the buttons and labels of its file dialogs and message boxes, the names of keys)
// in the language of the player's texts, from Qt's translation files (Debian's
// qttranslations5-l10n, in Qt's translations folder).
#pragma once

#include <QLocale>

// Installs Qt's translation for the locale's language, replacing the one installed before; for
// English, or a language Qt has no file for, Qt's own English stays. True when a file was loaded.
bool installQtTranslations(const QLocale& locale);
