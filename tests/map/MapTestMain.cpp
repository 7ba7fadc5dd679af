// main() of the map tests on the X display: the browser engine's set-up before the application
// object, the player's resources, SDL video for the channel windows, and no sound device.
#include "map/BrowserEngine.h"
#include "resources/PlayerResources.h"

#include <QApplication>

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
    prepareBrowserEngine();
    QApplication app(argc, argv);
    initPlayerResources();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    SDL_Quit();
    return result;
}
