// Registers resources.qrc, which the build compiles into this library.
#include "resources/PlayerResources.h"

#include <QtCore/qglobal.h>

void initPlayerResources()
{
    Q_INIT_RESOURCE(resources);
}
