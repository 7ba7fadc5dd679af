// A folder dragged from a file manager onto the main window is imported whole.
#include "app/QMainFrame.h"

#include "app/CatalogueController.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// The one local folder a drag carries, or an empty text.
QString droppedFolder(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString();
}

}  // namespace

void QMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFolder(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void QMainFrame::dropEvent(QDropEvent* event)
{
    const QString folder = droppedFolder(event->mimeData());
    if (folder.isEmpty())
        return;
    event->acceptProposedAction();
    // The search's modal dialog runs after the drop has ended, not inside the desktop's drag.
    QMetaObject::invokeMethod(
        this, [this, folder] { catalogue_->importCard(folder); }, Qt::QueuedConnection);
}
