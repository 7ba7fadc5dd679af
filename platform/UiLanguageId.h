// The language of the user's interface, as the host system reports it. The player picks its
// language file from it on a first start.
#pragma once

#include <QLocale>

// The language of the first entry of the user's preferred interface languages (the LANGUAGE
// and LANG variables on Linux). Follows QLocale::setDefault, so a process can choose another one.
QLocale::Language userInterfaceLanguage();
