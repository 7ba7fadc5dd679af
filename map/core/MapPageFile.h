// Saving a generated map page.
#pragma once

#include <QString>

// Writes the page as UTF-8 to fileName (relative names from the working directory), replacing
// what was there. The page may hold the provider access key, so only its owner may read the
// file. False when the file cannot be written; the caller decides whether that matters.
bool saveMapPage(const QString& fileName, const QString& page);
