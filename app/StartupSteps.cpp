// Start-up steps that talk to the host system: Qt platform choice, font, SDL and its hints.
#include "app/StartupSteps.h"

#include "playback/SdlVideo.h"

#include <QStringList>
#include <QtGlobal>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace {

const char* const kFontFamily = "Consolas";
constexpr int kFontPoints = 11;

struct SdlHint {
    const char* name;
    const char* value;
};

// In the order they are set. A driver this platform lacks is skipped by SDL, which then picks
// the best one it has.
const SdlHint kSdlHints[] = {
    {"SDL_FRAMEBUFFER_ACCELERATION", "1"},   {"SDL_RENDER_DRIVER", "direct3d"},
    {"SDL_RENDER_DIRECT3D_THREADSAFE", "1"}, {"SDL_RENDER_SCALE_QUALITY", "1"},
    {"SDL_WINDOWS_ENABLE_MESSAGELOOP", "0"},
};

}  // namespace

void chooseQtPlatform()
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
#endif
}

QFont playerFont()
{
    QFont::insertSubstitutions(QString::fromLatin1(kFontFamily),
                               {QStringLiteral("Inconsolata"), QStringLiteral("DejaVu Sans Mono"),
                                QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono")});
    QFont font(QString::fromLatin1(kFontFamily), kFontPoints);
    font.setStyleHint(QFont::Monospace);
    return font;
}

void initSdl()
{
    // SDL's own SIGINT and SIGTERM handlers would only queue a quit event that nothing reads;
    // the player handles those signals itself (TerminationSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // One subsystem at a time: a machine without sound must still get SDL video.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    for (const SdlHint& hint : kSdlHints)
        SDL_SetHint(hint.name, hint.value);
}

void quitSdl()
{
    releaseSdlVideo();
    SDL_Quit();
}
