// The folder the import starts at.
#include "platform/CardLocation.h"

#include <QDir>
#include <QFileInfo>

// Lists the platform's mount folders and returns the first that is a directory, or the home folder
// when none is.
QString defaultCardFolder()
{
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    QStringList candidates;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a name the first candidate would be /media/ itself, ahead of /run/media.
    if (!user.isEmpty())
        candidates << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    candidates << QStringLiteral("/media");
#elif defined(Q_OS_MACOS)
    candidates << QStringLiteral("/Volumes");
#endif
    for (const QString& folder : candidates) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}
