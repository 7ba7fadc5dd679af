// The process-wide SDL video lock and the SDL video start.
#include "playback/RenderLock.h"

#include <SDL.h>

std::mutex& renderLock()
{
    static std::mutex lock;
    return lock;
}

bool ensureSdlVideo()
{
    std::lock_guard<std::mutex> guard(renderLock());
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
