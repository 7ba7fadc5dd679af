// The main window's snapshot: the selected channel's picture, read back at the size it was
// decoded at, saved where and how the user says (PNG offered first, under a name that tells the
// vehicle, the channel and the moment).
#include "app/QMainFrame.h"

#include "app/SnapshotFiles.h"
#include "base/QUiLanguage.h"
#include "playback/QVideoPanel.h"
#include "playback/QVideoWidget.h"
#include "reader/QFileReader.h"
#include "widgets/MessageBoxes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

QString snapshotText(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), "FORM_MAIN");
}

// The channel's picture. The drawing thread writes it into a folder this process makes for the
// occasion (its own name, readable by this user alone), from which it is read and removed at
// once: no file of a known name is ever written outside the place the user picks.
QImage pictureOf(QVideoWidget* channel)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QString path = folder.filePath(QStringLiteral("snapshot.bmp"));
    if (!channel->saveSnapshot(path))
        return {};
    return QImage(path);
}

// The name in the dialog's name field takes the suffix of the format chosen.
void followFilter(QFileDialog* dialog, const QString& filter)
{
    const QString format = snapshotFormat(QString(), filter);
    dialog->setDefaultSuffix(format);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (field && !field->text().isEmpty())
        field->setText(QFileInfo(field->text()).completeBaseName() + QLatin1Char('.') + format);
}

}  // namespace

void QMainFrame::onClick_Capture()
{
    QVideoWidget* current = ui.widVideoPanel->currentWidget.load();
    if (!current)
        return;
    const QImage picture = pictureOf(current);
    if (picture.isNull())
        return;
    const QVideoPanel::Moment moment = ui.widVideoPanel->playbackMoment();
    const QString vehicle = current->reader() ? current->reader()->name() : QString();
    saveSnapshotAs(picture,
                   snapshotFileName(vehicle, current->index(),
                                    moment.open ? moment.dateTime : QDateTime::currentDateTime()));
}

// Asks where the snapshot goes, in the folder the last one went to, and writes it there. The
// dialog has already asked before an existing file is replaced; a cancelled dialog writes
// nothing anywhere.
void QMainFrame::saveSnapshotAs(const QImage& picture, const QString& offeredName)
{
    const QStringList filters = snapshotFilters();
    QFileDialog dialog(this, snapshotText("MESSAGE_SAVEFILE", "Save File"), snapshotFolder(importMemoryFile));
    dialog.setObjectName(QStringLiteral("snapshotDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.constFirst());
    dialog.setDefaultSuffix(snapshotFormat(offeredName, QString()));
    dialog.selectFile(offeredName);
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& filter) { followFilter(&dialog, filter); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString format = snapshotFormat(chosen, dialog.selectedNameFilter());
    const QString target = withSnapshotSuffix(chosen, format);
    QString error;
    if (!writeSnapshot(picture, target, format, &error)) {
        showMessage(this, QMessageBox::Warning, dialog.windowTitle(),
                    snapshotText("MESSAGE_SNAPSHOT_FAILED", "The snapshot could not be saved to %1: %2")
                        .arg(QDir::toNativeSeparators(target), error),
                    "snapshotFailed");
        return;
    }
    rememberSnapshotFolder(importMemoryFile, target);
}
