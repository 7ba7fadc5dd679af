// The process-wide SDL video lock and the SDL video start.
#include "playback/RenderLock.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
std::atomic<bool> ended{false};  // set once at exit; drawing threads read it with renderLock held
bool glLoaded = false;           // guarded by renderLock: the GL library loaded by ensureSdlVideo

// How long the exit waits for a drawing under way to finish.
constexpr std::chrono::milliseconds kEndWait{2000};
constexpr std::chrono::milliseconds kEndPoll{1};
// The exit code when the drawing could not be stopped: the one Qt ends with when it loses the X
// server.
constexpr int kDrawingStuckExitCode = 1;

// No drawing starts any more; one under way is waited for, for a bounded time. The thread that
// ends the process may be a drawing thread itself: when the X server goes away, Xlib ends the
// process from inside the GL driver's call that found the connection broken, with renderLock held
// by that very thread (or by another drawing thread stuck the same way). Waiting for the lock
// there would never end, and letting the libraries' clean-up run under a thread still inside the
// driver crashes: the process ends at once instead (nothing is left to save: the settings are
// saved when the window closes, and a card is only read). try_lock returns at once when the lock
// is held, by this thread too (pthread_mutex_trylock).
void endDrawing()
{
    ended = true;
    const auto deadline = std::chrono::steady_clock::now() + kEndWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (renderLock().try_lock()) {
            renderLock().unlock();
            return;
        }
        std::this_thread::sleep_for(kEndPoll);
    }
    std::_Exit(kDrawingStuckExitCode);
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
