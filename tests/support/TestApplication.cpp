// One application per test or benchmark process.
#include "TestApplication.h"

#include <QApplication>
#include <QLoggingCategory>

#include <SDL.h>

namespace testsupport {

// Sets the environment for screen and sound, then creates the QApplication, because Qt chooses its
// platform while that object is constructed. The static initializer runs once, so the arguments of
// later calls have no effect.
QApplication* application(const char* name, Screen screen, Sound sound)
{
    // QApplication keeps using argc and argv after construction, so both are static and the name
    // passed first must stay valid too.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QApplication* app = [screen, sound] {
        prepareScreen(screen);
        prepareSound(sound);
        auto* created = new QApplication(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        if (screen == Screen::X)
            SDL_Init(SDL_INIT_VIDEO);
        return created;
    }();
    return app;
}

void prepareScreen(Screen screen)
{
    if (screen == Screen::Offscreen) {
        // The offscreen platform's window ids are not X windows: SDL must not draw into them.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("SDL_VIDEODRIVER", "dummy");
    } else if (screen == Screen::Memory) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

void prepareSound(Sound sound)
{
    // Machine matches neither branch, so an SDL_AUDIODRIVER set outside the process stays in
    // force.
    if (sound == Sound::None)
        qputenv("SDL_AUDIODRIVER", "vexa-no-sound-device");
    else if (sound == Sound::Dummy)
        qputenv("SDL_AUDIODRIVER", "dummy");
}

}  // namespace testsupport
