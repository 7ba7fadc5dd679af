// Where the player finds the files it reads at run time (the language files, and the map's
// pictures and page) and where its settings file lives.
//
// A player run from its build folder, or copied whole to a stick, keeps everything beside its
// executable. An installed player (cmake --install) has its executable in PREFIX/bin and the
// run-time files in PREFIX/share/VexaPlayerV6; it cannot count on writing beside itself, so its
// settings live in the user's configuration folder. A writable settings file beside the
// executable always keeps precedence.
#pragma once

#include <QString>

// The folder, below the install prefix, of the run-time files.
extern const char* const kInstalledDataFolder;  // "share/VexaPlayerV6"

// Whether the executable in appDir is an installed one: appDir is a "bin" folder beside which
// the prefix holds the run-time files.
bool isInstalledLayout(const QString& appDir);

// The folder that holds the run-time files of the player whose executable is in appDir: appDir
// itself, or PREFIX/share/VexaPlayerV6 for an installed player.
QString runtimeFolderFor(const QString& appDir);
// The same for this process.
QString runtimeFolder();

// The settings file of the player whose executable is in appDir: "vexa.ini" beside it when that
// file can be written, or can be made there by a player that is not installed; otherwise
// "vexa.ini" in the user's configuration folder (QStandardPaths::AppConfigLocation).
QString settingsFilePathFor(const QString& appDir);
