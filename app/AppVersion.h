// The program's version text, as the build stamps it into the player.
#pragma once

#include <QString>

// "%d.%d.%d.%d" of the version the build stamped (major, minor, build, revision);
// "0.0.0.0" when none was stamped or it cannot be read.
QString appVersionText();

// The same for a given stamped text such as "6.0.0.1": up to four dot-separated numbers, each
// 0 to 65535, missing parts counting as 0. Anything else gives "0.0.0.0".
QString versionTextFrom(const QString& stamped);

// The versions of Qt, FFmpeg and SDL the running player uses, in one line:
// "Qt 5.15.8, FFmpeg 5.1.6, SDL 2.26.5".
QString libraryVersionsText();
