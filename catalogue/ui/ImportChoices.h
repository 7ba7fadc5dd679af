// What the import remembers between runs and what it tells the user: the last folder and
// choices kept in the settings file, whether a folder can be searched, and the texts of the
// messages for a folder that cannot be searched and for a search that found nothing.
#pragma once

#include "catalogue/SearchCondition.h"

#include <QString>

// The choices of the last import kept in the INI file, or a condition with an empty path when
// nothing is remembered.
SearchCondition rememberedImport(const QString& iniPath);
// Keeps the choices of an import in the INI file (group "Import"; the other keys stay).
void rememberImport(const QString& iniPath, const SearchCondition& condition);

// Whether the path names a folder that exists and whose entries can be read.
bool canSearchFolder(const QString& path);

// "The folder ... does not exist or cannot be read." in the language in use.
QString folderErrorText(const QString& path);
// Which folder and which dates a search that found nothing looked at, in the language in use.
QString nothingFoundText(const SearchCondition& condition);
// The title of the import's messages: the import dialog's own title.
QString importTitle();
