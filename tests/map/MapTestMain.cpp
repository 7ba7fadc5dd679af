// main() of the map tests on the X display: the browser engine's set-up before the application
// object, the player's resources, SDL video for the channel windows, and no sound device.
#include "map/BrowserEngine.h"
#include "resources/PlayerResources.h"

#include <QApplication>
#include <QLoggingCategory>

#include <SDL.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("SDL_AUDIODRIVER", "dummy");
    av_log_set_level(AV_LOG_ERROR);
#ifdef VEXA_MAP_NO_ENGINE
    // As on a machine without the engine's web process.
    qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
#endif
    prepareBrowserEngine();
    QApplication app(argc, argv);
    // The readers write a line per frame; as in the player, only when asked for.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    initPlayerResources();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    SDL_Quit();
    return result;
}
