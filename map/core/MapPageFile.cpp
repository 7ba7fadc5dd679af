// Saving a generated map page with owner-only permissions.
#include "map/core/MapPageFile.h"

#include <QFile>

bool saveMapPage(const QString& fileName, const QString& page)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Narrowed while the file is still empty, before any page text goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = page.toUtf8();
    // A failed write returns -1, which no size equals.
    return file.write(bytes) == bytes.size();
}
