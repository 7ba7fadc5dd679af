// The player's command line: `VexaPlayerV6 [FOLDER]` opens FOLDER as if it had been chosen in the
// import dialog with "all time" ticked.
#pragma once

#include "catalogue/SearchCondition.h"

#include <QStringList>

// Fills the import of the folder named on the command line (the first argument after the program
// that is not an option), with the dialog's default window for today; false when none is named.
bool importFromArguments(const QStringList& arguments, SearchCondition* condition);
