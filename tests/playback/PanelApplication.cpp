// One application per test or benchmark process.
#include "PanelApplication.h"

#include <QApplication>
#include <QLoggingCategory>

#include <SDL.h>

QApplication* panelApplication(const char* name)
{
    // Static, since QApplication refers to argc and argv for its whole life.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    // Initialised on the first call only, so a name passed later is ignored.
    static QApplication* app = [] {
        // Must precede the constructor, which loads the platform plugin.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "xcb");
        auto* created = new QApplication(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        SDL_Init(SDL_INIT_VIDEO);
        return created;
    }();
    return app;
}
