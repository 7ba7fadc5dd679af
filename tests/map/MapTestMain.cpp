// main() of the map tests on the X display: the browser engine's set-up before the application
// object, the player's resources, SDL video for the channel windows, and no sound device.
#include "map/BrowserEngine.h"
#include "resources/PlayerResources.h"
#include "support/TestMain.h"

#include <QByteArray>
#include <QtGlobal>

int main(int argc, char** argv)
{
#ifdef VEXA_MAP_NO_ENGINE
    // As on a machine without the engine's web process.
    qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
#endif
    testsupport::TestProcess process{testsupport::Toolkit::Widgets, testsupport::Screen::X,
                                     testsupport::Sound::Dummy};
    process.quietCodecs = true;
    // The readers write a line per frame; as in the player, only when asked for.
    process.quietReaders = true;
    process.sdlVideo = true;
    process.beforeApplication = prepareBrowserEngine;
    process.withApplication = initPlayerResources;
    return testsupport::runTests(argc, argv, process);
}
