// Small helpers the dialogs share: a folder picker and a seconds-to-clock formatter.
#pragma once

#include <QString>

// Shows a folder picker with no owner, title or starting folder, offering folders only. On OK
// stores the chosen folder's path in folder and returns true; on cancel returns false and leaves
// folder unchanged.
bool browseForFolder(QString& folder);

// "%d:%02d:%02d" of hours, minutes and seconds: 3725 gives "1:02:05". A negative count gives
// the same clock with a leading minus sign.
QString formatSeconds(int seconds);
