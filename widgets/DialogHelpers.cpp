// The folder picker and the clock formatter used by the import and conversion dialogs.
#include "widgets/DialogHelpers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString folderBrowseStart(const QString& folder)
{
    const QString text = QDir::fromNativeSeparators(folder.trimmed());
    if (text.isEmpty())
        return QDir::homePath();
    if (QFileInfo(text).isDir())
        return QDir::cleanPath(QFileInfo(text).absoluteFilePath());
    if (QDir::isRelativePath(text))
        return QDir::homePath();
    // A folder taken away since (a card pulled out) starts the picker at the nearest folder left
    // on its path; with nothing left but the root, at home.
    QString candidate = QFileInfo(QDir::cleanPath(text)).path();
    while (QFileInfo(candidate).path() != candidate) {
        if (QFileInfo(candidate).isDir())
            return candidate;
        candidate = QFileInfo(candidate).path();
    }
    return QDir::homePath();
}

bool browseForFolder(QString& folder)
{
    QFileDialog dialog;
    dialog.setDirectory(folderBrowseStart(folder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    folder = QDir::toNativeSeparators(chosen.first());
    return true;
}

QString formatSeconds(int seconds)
{
    // 64 bits so that the magnitude of the most negative int fits.
    const qint64 magnitude = seconds < 0 ? -qint64(seconds) : qint64(seconds);
    return QString::asprintf("%s%lld:%02lld:%02lld", seconds < 0 ? "-" : "", magnitude / 3600,
                             (magnitude % 3600) / 60, magnitude % 60);
}
