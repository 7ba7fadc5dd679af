// Small helpers the dialogs share: a folder picker and a seconds-to-clock formatter.
#pragma once

#include <QString>

// Shows a folder picker with no owner or title, offering folders only, opened at the folder
// passed in (see folderBrowseStart). On OK stores the chosen folder's path in folder and returns
// true; on cancel returns false and leaves folder unchanged.
bool browseForFolder(QString& folder);

// The folder the picker opens at for a folder text (native or '/' separators): the folder itself
// when it exists, else its nearest existing parent below the root, else the home folder (also
// for an empty text, and for a relative one that names no folder).
QString folderBrowseStart(const QString& folder);

// "%d:%02d:%02d" of hours, minutes and seconds: 3725 gives "1:02:05". A negative count gives
// the same clock with a leading minus sign.
QString formatSeconds(int seconds);
