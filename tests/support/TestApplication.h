// The one application of a test or benchmark process, made on first use with the program name
// given; later calls give the same application. Quiet as the player runs (no diagnostic line per
// frame from the readers).
#pragma once

class QApplication;

namespace testsupport {

enum class Screen {
    X,          // on the X display (xcb unless QT_QPA_PLATFORM says otherwise), SDL's video up
    Offscreen,  // no X windows even when a display is there: the channels stay dark and decode
    Memory,     // pictures drawn in memory only (Qt's offscreen platform), SDL left as it is
};

enum class Sound {
    Machine,  // whatever sound card this machine has (or the driver SDL_AUDIODRIVER names)
    None,     // video alone, as on a machine without a sound card
    Dummy,    // SDL's dummy driver: a sound card that plays into nothing
};

QApplication* application(const char* name, Screen screen = Screen::X, Sound sound = Sound::Machine);

// What an application of the process needs before it is made: the platform of its windows (xcb
// unless QT_QPA_PLATFORM names another) and SDL's drivers.
void prepareScreen(Screen screen);
void prepareSound(Sound sound);

}  // namespace testsupport
