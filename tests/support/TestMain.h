// The main of a test program: makes the one application of the process as its tests need it,
// runs every test once and gives GoogleTest's result. A test file's main is one call:
//   int main(int argc, char** argv) { return testsupport::runTests(argc, argv, {Toolkit::Core}); }
#pragma once

#include "TestApplication.h"

#include <functional>

namespace testsupport {

enum class Toolkit {
    Core,     // a QCoreApplication: queued signals and the event loop, no windows
    Gui,      // a QGuiApplication: images, fonts and screens, no widgets
    Widgets,  // a QApplication: windows of widgets
};

struct TestProcess {
    TestProcess(Toolkit toolkit = Toolkit::Core, Screen screen = Screen::X, Sound sound = Sound::Machine)
        : toolkit(toolkit), screen(screen), sound(sound)
    { }

    Toolkit toolkit;
    Screen screen;                            // Gui and Widgets: where the windows go
    Sound sound;                              // what SDL's sound output finds
    bool quietCodecs = false;                 // FFmpeg reports errors only (the sample encoders talk much)
    bool quietReaders = false;                // no debug line per frame, unless QT_LOGGING_RULES says more
    bool sdlVideo = false;                    // SDL's video up for the channels' windows, quit at the end
    std::function<void()> beforeApplication;  // what must come before the application is made
    std::function<void()> withApplication;    // what the tests need of the application once made
};

int runTests(int argc, char** argv, const TestProcess& process);

}  // namespace testsupport
