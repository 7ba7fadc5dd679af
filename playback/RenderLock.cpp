// The process-wide SDL video lock and the SDL video start.
#include "playback/RenderLock.h"

#include <SDL.h>

#include <cstdlib>

namespace {
bool ended = false;     // guarded by renderLock
bool glLoaded = false;  // guarded by renderLock: the GL library loaded by ensureSdlVideo

void endDrawing()
{
    std::lock_guard<std::mutex> guard(renderLock());
    ended = true;
}
}  // namespace

std::mutex& renderLock()
{
    static std::mutex lock;
    return lock;
}

bool ensureSdlVideo()
{
    std::lock_guard<std::mutex> guard(renderLock());
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // The GL library stays loaded from the first playback on. Each channel window would otherwise
    // load it again when it is made (and unload it with the last one): slow, and in between SDL
    // has read nothing of the window, which another X client may destroy meanwhile.
    if (!glLoaded)
        glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    return true;
}

void releaseSdlVideo()
{
    std::lock_guard<std::mutex> guard(renderLock());
    // SDL keeps what it knows of the loaded GL library in its video device, which SDL_Quit frees
    // without unloading the library: the load is undone here, or that record is lost.
    if (glLoaded)
        SDL_GL_UnloadLibrary();
    glLoaded = false;
}

bool drawingEnded()
{
    return ended;
}

void endDrawingAtExit(DrawingStage stage)
{
    static std::once_flag windowMade;
    static std::once_flag pictureDrawn;
    std::call_once(stage == DrawingStage::WindowMade ? windowMade : pictureDrawn,
                   [] { std::atexit(endDrawing); });
}
