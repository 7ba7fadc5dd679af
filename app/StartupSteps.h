// The start-up steps of the player that concern its host system: the Qt platform, the font and
// SDL.
#pragma once

#include <QFont>

// On Linux the player draws video with SDL into X11 child windows, so Qt runs on xcb unless the
// user has chosen a platform (QT_QPA_PLATFORM). Call before the application object exists.
void chooseQtPlatform();

// The application font: Consolas, 11 points, falling back to a common monospaced font where
// Consolas is not installed.
QFont playerFont();

// Initialises SDL video and audio (failures are left to the parts that need them), without SDL's
// signal handlers, and sets the render hints the channel windows are drawn with.
void initSdl();

// Ends SDL when the player quits.
void quitSdl();
