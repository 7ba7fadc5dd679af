// The application of the tests and benchmarks that show a video panel: on the X display (xcb
// unless QT_QPA_PLATFORM says otherwise), quiet as the player runs (no diagnostic line per frame
// from the readers), with SDL's video up.
#pragma once

class QApplication;

// Made once per process with the given program name; later calls give the same application.
QApplication* panelApplication(const char* name);
