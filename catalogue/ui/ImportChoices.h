// What the import remembers between runs and what it tells the user: the last folder and
// choices kept in the settings file, the cards imported lately, the card, day and row shown when
// the player was closed, whether a folder can be searched, and the texts of the messages for a
// folder that cannot be searched and for a search that found nothing.
#pragma once

#include "catalogue/SearchCondition.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The choices of the last import kept in the INI file, or a condition with an empty path when
// nothing is remembered.
SearchCondition rememberedImport(const QString& iniPath);
// Keeps the choices of an import in the INI file (group "Import"; the other keys stay).
void rememberImport(const QString& iniPath, const SearchCondition& condition);

// The folders imported lately, the latest first (at most kRecentCards; group "Recent").
constexpr int kRecentCards = 8;
QStringList recentCards(const QString& iniPath);
// Puts the folder first in the list of recent cards (once; the oldest drops out).
void rememberRecentCard(const QString& iniPath, const QString& folder);

// What the player showed when it was closed: the card with the choices it was imported with,
// the day, the tab of the lists and the row (group "LastCard").
struct LastCard {
    SearchCondition condition;  // empty path: nothing to reopen
    QDate day;
    int tab = 0;
    int row = -1;
};
LastCard rememberedLastCard(const QString& iniPath);
void rememberLastCard(const QString& iniPath, const LastCard& card);

// Whether the path names a folder that exists and whose entries can be read.
bool canSearchFolder(const QString& path);

// "The folder ... does not exist or cannot be read." in the language in use.
QString folderErrorText(const QString& path);
// Which folder and which dates a search that found nothing looked at, and, when the folder holds
// recordings of other days, the first and last of them (invalid dates: none), in the language in
// use.
QString nothingFoundText(const SearchCondition& condition, const QDate& firstHeld = QDate(),
                         const QDate& lastHeld = QDate());
// The title of the import's messages: the import dialog's own title.
QString importTitle();
