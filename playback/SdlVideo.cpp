// The SDL video start and the GL library the channels draw with.
#include "playback/SdlVideo.h"

#include <SDL.h>

namespace {
bool glLoaded = false;  // GUI thread: the GL library loaded by ensureSdlVideo
}  // namespace

bool ensureSdlVideo()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // The GL library stays loaded from the first playback on. Each channel window would otherwise
    // load it again when it is made (and unload it with the last one), which is slow.
    if (!glLoaded)
        glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    return true;
}

void releaseSdlVideo()
{
    // SDL keeps what it knows of the loaded GL library in its video device, which SDL_Quit frees
    // without unloading the library: the load is undone here, or that record is lost.
    if (glLoaded)
        SDL_GL_UnloadLibrary();
    glLoaded = false;
}
