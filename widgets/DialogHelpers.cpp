// The folder picker and the clock formatter used by the import and conversion dialogs.
#include "widgets/DialogHelpers.h"

#include <QDir>
#include <QFileDialog>

bool browseForFolder(QString& folder)
{
    QFileDialog dialog;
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
