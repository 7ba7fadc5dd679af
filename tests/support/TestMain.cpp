// The application of a test program, made before its tests run.
#include "TestMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <SDL.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <memory>

namespace testsupport {

namespace {

// Qt keeps the reference to argc for the application's whole life, so it has to name a variable
// that outlives the application; runTests passes its own parameter.
std::unique_ptr<QCoreApplication> makeApplication(Toolkit toolkit, int& argc, char** argv)
{
    switch (toolkit) {
    case Toolkit::Core:
        return std::make_unique<QCoreApplication>(argc, argv);
    case Toolkit::Gui:
        return std::make_unique<QGuiApplication>(argc, argv);
    case Toolkit::Widgets:
        break;
    }
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace

int runTests(int argc, char** argv, const TestProcess& process)
{
    // The platform plugin is chosen while a QGuiApplication is constructed, so the screen has to
    // be ready before that; a core application opens no windows and skips the step.
    if (process.toolkit != Toolkit::Core)
        prepareScreen(process.screen);
    prepareSound(process.sound);
    if (process.quietCodecs)
        av_log_set_level(AV_LOG_ERROR);
    if (process.beforeApplication)
        process.beforeApplication();
    const std::unique_ptr<QCoreApplication> app = makeApplication(process.toolkit, argc, argv);
    if (process.quietReaders && qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    if (process.withApplication)
        process.withApplication();
    if (process.sdlVideo)
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // SDL is shut down while the application still exists: app is destroyed only when this
    // function returns.
    if (process.sdlVideo)
        SDL_Quit();
    return result;
}

}  // namespace testsupport
